#include "AppFeature/Services/FilePanels.hpp"

#include "AppFeature/Text/DisplayText.hpp"
#include "OrmivaleCore/Foundation/FileWriting.hpp"
#include "OrmivaleCore/Foundation/UTF8.hpp"
#include "OrmivaleCore/Home/UserFolders.hpp"
#include "OrmivaleCore/SavedScans/SavedScanList.hpp"
#include "OrmivaleCore/Text/DisplayName.hpp"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace ormivale {

namespace {

// The chosen item by its URL: a panel of the desktop names an item that is not UTF-8 by its
// escaped bytes, which its decoded file name would lose.
std::optional<URL> run(QFileDialog& dialog, bool isDirectory) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) return std::nullopt;
    return FilePanels::fileURL(dialog.selectedUrls().constFirst(), isDirectory);
}

// A save panel whose name always ends with its suffix before the panel looks for the file, and
// whose question about replacing an existing file names the file that is replaced: through a
// link, the file it leads to. (The panel alone adds the suffix only to a name without any dot:
// "Projects v1.2" would lose it; and its own question names only the name chosen.)
class SuffixedSaveDialog final : public QFileDialog {
public:
    SuffixedSaveDialog(QWidget* parent, QString suffix) : QFileDialog(parent), suffix_(std::move(suffix)) {
        setOption(QFileDialog::DontConfirmOverwrite);
    }

    void accept() override {
        const QStringList chosen = selectedFiles();
        if (!suffix_.isEmpty() && chosen.size() == 1) {
            const QFileInfo file(chosen.constFirst());
            const QString ending = QLatin1Char('.') + suffix_;
            if (!file.isDir() && !(file.fileName().size() > ending.size() && file.fileName().endsWith(ending)))
                selectFile(file.absoluteFilePath() + ending);
        }
        const QStringList files = selectedFiles();
        // A folder is entered by the panel itself.
        if (files.size() == 1 && !QFileInfo(files.constFirst()).isDir() && !mayReplace(files.constFirst())) return;
        QFileDialog::accept();
    }

private:
    // Asks before a save replaces a file; true when nothing is replaced, or when the save will
    // refuse and say why (something other than a file, another user's link or file in a shared
    // folder).
    bool mayReplace(const QString& chosen) {
        const QByteArray encoded = QFile::encodeName(chosen);
        const std::string destination(encoded.constData(), size_t(encoded.size()));
        const auto target = fileToReplace(destination);
        struct stat status {};
        if (!target || ::lstat(target->c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return true;
        const QString name = QStringLiteral("\u201C%1\u201D").arg(displayText(URL::fileURL(destination).lastPathComponent()));
        struct stat named {};
        const bool isLink = ::lstat(destination.c_str(), &named) == 0 && S_ISLNK(named.st_mode);
        // Links among the folders take the file elsewhere: the question says where it is.
        const std::string folder = target->substr(0, std::max<size_t>(target->find_last_of('/'), 1));
        const QString text =
            *target == destination ? QStringLiteral("%1 already exists. Do you want to replace it?").arg(name)
            : !isLink ? QStringLiteral("%1 already exists in \u201C%2\u201D. Do you want to replace it?")
                            .arg(name, displayText(boundedForMessage(folder)))
                      : QStringLiteral("%1 leads to the file \u201C%2\u201D. Do you want to replace that file?")
                            .arg(name, displayText(boundedForMessage(*target)));
        QMessageBox question(QMessageBox::Warning, windowTitle(), text, QMessageBox::Yes | QMessageBox::No, this);
        question.setTextFormat(Qt::PlainText);
        question.setDefaultButton(QMessageBox::No);
        return question.exec() == QMessageBox::Yes;
    }

    QString suffix_;
};

} // namespace

std::optional<URL> FilePanels::fileURL(const QUrl& url, bool isDirectory) {
    if (!url.isLocalFile()) return std::nullopt;
    // Escapes that are not UTF-8 stay escaped in a QUrl; the encoded form gives them back.
    const QByteArray encoded = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded();
    const auto parsed = URL::fromFileURLString(std::string_view(encoded.constData(), size_t(encoded.size())));
    if (!parsed || parsed->path().find('\0') != std::string::npos) return std::nullopt;
    return parsed->withDirectoryFlag(isDirectory);
}

QUrl FilePanels::desktopURL(const URL& url) {
    return QUrl::fromEncoded(QByteArray::fromStdString(url.absoluteString()), QUrl::StrictMode);
}

QString FilePanels::qtPath(const URL& url) {
    return QFile::decodeName(QByteArray(url.path().data(), qsizetype(url.path().size())));
}

std::string FilePanels::savedScansFolder(const std::vector<URL>& recordedScans, const std::string& home) {
    for (const URL& scan : recordedScans) {
        const std::string folder = scan.deletingLastPathComponent().path();
        struct stat status {};
        // The panel takes a folder by its decoded name: one that is not UTF-8 would not be found.
        if (isValidUTF8(folder) && ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
            ::access(folder.c_str(), R_OK | X_OK) == 0)
            return folder;
    }
    return home;
}

std::string FilePanels::homeFolder() { return UserFolders::live().home; }

std::string FilePanels::savedScansFolder() {
    const auto listFile = SavedScanList::defaultFilePath();
    return savedScansFolder(listFile ? SavedScanList(*listFile).files() : std::vector<URL>{}, homeFolder());
}

std::optional<URL> FilePanels::chooseSaveLocation(const Save& options, const std::string& startingIn) {
    SuffixedSaveDialog dialog(QApplication::activeWindow(), options.defaultSuffix);
    // The desktop's own panel would check for an existing file before the suffix is added.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Never where the process happened to start: that may be a folder the user cannot write ("/"
    // from the desktop), or the source tree under `make run`.
    dialog.setDirectory(QFile::decodeName(QByteArray(startingIn.data(), qsizetype(startingIn.size()))));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!options.mimeTypes.isEmpty()) dialog.setMimeTypeFilters(options.mimeTypes);
    else dialog.setNameFilter(options.nameFilter);
    dialog.setDefaultSuffix(options.defaultSuffix);
    dialog.selectFile(options.suggestedName);
    if (!options.title.isEmpty()) dialog.setWindowTitle(options.title);
    return run(dialog, false);
}

std::optional<URL> FilePanels::chooseFile(const QString& nameFilter, const QString& title, const std::string& startingIn) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.setDirectory(QFile::decodeName(QByteArray(startingIn.data(), qsizetype(startingIn.size()))));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(nameFilter);
    return run(dialog, false);
}

std::optional<URL> FilePanels::chooseFolder(const std::optional<URL>& startingAt, const QString& acceptLabel,
                                            const QString& message) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (startingAt) {
        dialog.setDirectoryUrl(desktopURL(*startingAt));
    } else {
        const std::string home = homeFolder();
        dialog.setDirectory(QFile::decodeName(QByteArray(home.data(), qsizetype(home.size()))));
    }
    if (!acceptLabel.isEmpty()) dialog.setLabelText(QFileDialog::Accept, acceptLabel);
    dialog.setWindowTitle(message.isEmpty() ? QStringLiteral("Scan Folder") : message);
    return run(dialog, true);
}

} // namespace ormivale
