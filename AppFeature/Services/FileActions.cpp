#include "AppFeature/Services/FileActions.hpp"

#include "AppFeature/Services/FilePanels.hpp"
#include "AppFeature/Services/FolderOpener.hpp"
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

#include <cerrno>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A folder, or a link to one: it opens as the folder.
bool opensAsFolder(const URL& url) {
    struct stat status{};
    return ::stat(url.path().c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Starts the desktop's application for folders on `folder`, passing over Ormivale's own entry
// (the desktop's opener would hand the folder to this very window); false when there is no
// other or it does not start.
bool openFolder(const URL& folder) {
    const auto handler = FolderOpener::folderHandler(FolderOpener::Places::current());
    if (!handler) return false;
    // Through a shell that leaves the application running on its own and ends at once, so that
    // it is no child of this process; the path's bytes reach it unchanged.
    std::vector<std::string> words{"sh", "-c", "\"$@\" </dev/null &", "sh"};
    for (auto& word : FolderOpener::commandLine(*handler, folder.path(), folder.absoluteString()))
        words.push_back(std::move(word));
    if (words.size() == 4) return false;
    std::vector<char*> arguments;
    for (auto& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    pid_t shell = 0;
    if (::posix_spawn(&shell, "/bin/sh", nullptr, nullptr, arguments.data(), environ) != 0) return false;
    int status = 0;
    while (::waitpid(shell, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
    actions.trashIdentity = [](const URL& url) { return Trash::identity(url.path()); };
    actions.open = [](const URL& url) -> Expected<Done, OpenError> {
        // The desktop opener answers yes even for an item that is gone, and then shows its own
        // error: check first, so the user sees ours.
        if (!exists(url)) return Unexpected{OpenError{url}};
        if (opensAsFolder(url)) {
            if (!openFolder(url)) return Unexpected{OpenError{url, OpenError::Reason::noFolderApp}};
            return Done{};
        }
        const bool opened =
            onMainThread([&] { return QDesktopServices::openUrl(FilePanels::desktopURL(url)); });
        if (!opened) return Unexpected{OpenError{url}};
        return Done{};
    };
    actions.reveal = [](const URL& url) -> Expected<Done, OpenError> {
        if (showInFileManager(url)) return Done{};
        if (openFolder(url.deletingLastPathComponent().withDirectoryFlag(true))) return Done{};
        return Unexpected{OpenError{url, OpenError::Reason::noFileManager}};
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
        unimplementedFunction<Expected<TrashIdentity, ServiceError>(const URL&)>(
            "FileActions", "trashIdentity",
            Expected<TrashIdentity, ServiceError>(Unexpected{ServiceError::unimplemented("FileActions", "trashIdentity")})),
        [](const URL& url) -> Expected<Done, OpenError> {
            reportUnimplemented("FileActions", "open");
            return Unexpected{OpenError{url}};
        },
        [](const URL& url) -> Expected<Done, OpenError> {
            reportUnimplemented("FileActions", "reveal");
            return Unexpected{OpenError{url, OpenError::Reason::noFileManager}};
        },
    };
}

} // namespace ormivale
