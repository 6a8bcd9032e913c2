#include "AppFeature/Services/FilePanels.hpp"

#include <QApplication>
#include <QFile>
#include <QFileDialog>

namespace ormivale {

namespace {

std::optional<URL> run(QFileDialog& dialog, bool isDirectory) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return FilePanels::fileURL(dialog.selectedFiles().constFirst(), isDirectory);
}

} // namespace

std::optional<URL> FilePanels::fileURL(const QString& path, bool isDirectory) {
    if (path.isEmpty()) return std::nullopt;
    const QByteArray bytes = QFile::encodeName(path);
    return URL::fileURL(std::string_view(bytes.constData(), size_t(bytes.size())), isDirectory);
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
    if (!options.title.isEmpty()) dialog.setWindowTitle(options.title);
    return run(dialog, false);
}

std::optional<URL> FilePanels::chooseFile(const QString& nameFilter, const QString& title) {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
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
    if (startingAt) dialog.setDirectory(qtPath(*startingAt));
    if (!acceptLabel.isEmpty()) dialog.setLabelText(QFileDialog::Accept, acceptLabel);
    dialog.setWindowTitle(message.isEmpty() ? QStringLiteral("Scan Folder") : message);
    return run(dialog, true);
}

} // namespace ormivale
