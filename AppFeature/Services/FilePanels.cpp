#include "AppFeature/Services/FilePanels.hpp"

#include <QApplication>
#include <QFile>
#include <QFileDialog>

namespace ormivale {

namespace {

// The chosen item by its URL: a panel of the desktop names an item that is not UTF-8 by its
// escaped bytes, which its decoded file name would lose.
std::optional<URL> run(QFileDialog& dialog, bool isDirectory) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) return std::nullopt;
    return FilePanels::fileURL(dialog.selectedUrls().constFirst(), isDirectory);
}

} // namespace

std::optional<URL> FilePanels::fileURL(const QUrl& url, bool isDirectory) {
    if (!url.isLocalFile()) return std::nullopt;
    // Escapes that are not UTF-8 stay escaped in a QUrl; the encoded form gives them back.
    const auto parsed = URL::fromFileURLString(url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded().toStdString());
    if (!parsed || parsed->path().find('\0') != std::string::npos) return std::nullopt;
    return parsed->withDirectoryFlag(isDirectory);
}

QUrl FilePanels::desktopURL(const URL& url) {
    return QUrl::fromEncoded(QByteArray::fromStdString(url.absoluteString()), QUrl::StrictMode);
}

QString FilePanels::qtPath(const URL& url) {
    return QFile::decodeName(QByteArray(url.path().data(), qsizetype(url.path().size())));
}

std::optional<URL> FilePanels::chooseSaveLocation(const Save& options) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!options.mimeTypes.isEmpty()) dialog.setMimeTypeFilters(options.mimeTypes);
    else dialog.setNameFilter(options.nameFilter);
    dialog.setDefaultSuffix(options.defaultSuffix);
    dialog.selectFile(options.suggestedName);
    return run(dialog, false);
}

std::optional<URL> FilePanels::chooseFile(const QString& nameFilter) {
    QFileDialog dialog(QApplication::activeWindow());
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
    if (startingAt) dialog.setDirectoryUrl(desktopURL(*startingAt));
    if (!acceptLabel.isEmpty()) dialog.setLabelText(QFileDialog::Accept, acceptLabel);
    if (!message.isEmpty()) dialog.setWindowTitle(message);
    return run(dialog, true);
}

} // namespace ormivale
