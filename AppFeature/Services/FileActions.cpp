#include "AppFeature/Services/FileActions.hpp"

#include "AppFeature/Services/FilePanels.hpp"
#include "AppFeature/Services/MainThread.hpp"
#include "Architecture/Dependencies/Unimplemented.hpp"
#include "OrmivaleCore/Trash/Trash.hpp"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>

namespace ormivale {

namespace {

void putOnClipboard(const QString& text) {
    onMainThread([&] {
        if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(text, QClipboard::Clipboard);
    });
}

// Plain text of the exact bytes: a path whose names are not UTF-8 is pasted as the same path.
void putBytesOnClipboard(const std::string& bytes) {
    onMainThread([&] {
        auto* clipboard = QGuiApplication::clipboard();
        if (!clipboard) return;
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/plain"), QByteArray::fromStdString(bytes));
        clipboard->setMimeData(data, QClipboard::Clipboard);
    });
}

bool exists(const URL& url) {
    struct stat status{};
    return ::lstat(url.path().c_str(), &status) == 0;
}

// Asks the desktop's file manager to show the item selected; false when none answers.
bool showInFileManager(const URL& url) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QString::fromLatin1(QByteArray::fromStdString(url.absoluteString()))} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

FileActions FileActions::liveValue() {
    FileActions actions;
    actions.copyPath = [](const URL& url) { putBytesOnClipboard(url.path()); };
    actions.copyText = [](const std::string& text) { putOnClipboard(QString::fromStdString(text)); };
    actions.moveToTrash = [](const URL& url, const TrashExpectation& expected) -> Expected<Done, ServiceError> {
        auto trashed = Trash::live().moveToTrash(url.path(), std::chrono::system_clock::now(), expected);
        if (!trashed) return Unexpected{trashed.error()};
        return Done{};
    };
    actions.open = [](const URL& url) -> Expected<Done, OpenError> {
        // The desktop opener answers yes even for an item that is gone, and then shows its own
        // error: check first, so the user sees ours.
        if (!exists(url)) return Unexpected{OpenError{url}};
        const bool opened =
            onMainThread([&] { return QDesktopServices::openUrl(FilePanels::desktopURL(url)); });
        if (!opened) return Unexpected{OpenError{url}};
        return Done{};
    };
    actions.reveal = [](const URL& url) {
        if (showInFileManager(url)) return;
        onMainThread([&] {
            QDesktopServices::openUrl(FilePanels::desktopURL(url.deletingLastPathComponent().withDirectoryFlag(true)));
        });
    };
    return actions;
}

FileActions FileActions::testValue() {
    return FileActions{
        unimplementedFunction<void(const URL&)>("FileActions", "copyPath"),
        unimplementedFunction<void(const std::string&)>("FileActions", "copyText"),
        unimplementedFunction<Expected<Done, ServiceError>(const URL&, const TrashExpectation&)>(
            "FileActions", "moveToTrash",
            Expected<Done, ServiceError>(Unexpected{ServiceError::unimplemented("FileActions", "moveToTrash")})),
        [](const URL& url) -> Expected<Done, OpenError> {
            reportUnimplemented("FileActions", "open");
            return Unexpected{OpenError{url}};
        },
        unimplementedFunction<void(const URL&)>("FileActions", "reveal"),
    };
}

} // namespace ormivale
