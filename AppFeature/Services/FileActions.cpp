#include "AppFeature/Services/FileActions.hpp"

#include "AppFeature/Services/FileOpener.hpp"
#include "AppFeature/Services/FilePanels.hpp"
#include "AppFeature/Services/FolderOpener.hpp"
#include "AppFeature/Services/MainThread.hpp"
#include "Architecture/Dependencies/Unimplemented.hpp"
#include "Architecture/Effects/CurrentEffect.hpp"
#include "OrmivaleCore/FileKinds/KindLookup.hpp"
#include "OrmivaleCore/FileKinds/MimeDatabase.hpp"
#include "OrmivaleCore/Trash/Trash.hpp"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <sys/stat.h>
#include <thread>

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
// and any that could start it (the folder would come back to this very window). The entries are
// read and the application started on a thread that nothing joins: an entry on a hung network
// mount could hold it for good, and quitting stops every effect and waits for them. So this waits
// for the thread only until the effect is stopped, and then leaves it, starting nothing: none then.
std::optional<Expected<Done, FolderOpener::Failure>> openFolder(const URL& folder) {
    struct Outcome {
        std::mutex mutex;
        std::condition_variable_any ended;
        std::optional<Expected<Done, FolderOpener::Failure>> result;
        std::stop_source abandoned;
    };
    auto outcome = std::make_shared<Outcome>();
    std::thread([outcome, path = folder.path(), url = folder.absoluteString()] {
        auto result = FolderOpener::open(FolderOpener::Places::current(), path, url, outcome->abandoned.get_token());
        std::lock_guard lock(outcome->mutex);
        outcome->result.emplace(std::move(result));
        outcome->ended.notify_all();
    }).detach();
    std::unique_lock lock(outcome->mutex);
    outcome->ended.wait(lock, currentEffectStopToken(), [&] { return outcome->result.has_value(); });
    if (outcome->result) return std::move(*outcome->result);
    outcome->abandoned.request_stop();
    return std::nullopt;
}

// The error of Open (or, `showing`, of Show in File Manager) when the folder did not open.
OpenError folderNotOpened(const URL& url, const FolderOpener::Failure& failure, bool showing) {
    using Reason = FolderOpener::Failure::Reason;
    switch (failure.reason) {
    case Reason::noApplication: break;
    case Reason::needsTerminal:
        return OpenError{url, OpenError::Reason::folderAppNeedsTerminal, failure.application, showing};
    case Reason::didNotStart:
        return OpenError{url, OpenError::Reason::folderAppDidNotStart, failure.application, showing};
    case Reason::choiceStartsOrmivale:
        return OpenError{url, OpenError::Reason::folderAppStartsOrmivale, failure.application, showing};
    case Reason::unreadableCommand:
        return OpenError{url, OpenError::Reason::folderAppCommandUnreadable, failure.application, showing};
    case Reason::nothingOpensFolders: return OpenError{url, OpenError::Reason::nothingOpensFolders, {}, showing};
    }
    return OpenError{url, showing ? OpenError::Reason::noFileManager : OpenError::Reason::noFolderApp};
}

// The item's type by its name's extension, and the types it is a kind of; none when the name
// does not tell.
std::vector<std::string> typesByName(const URL& url) {
    const std::string extension = url.pathExtension();
    if (extension.empty()) return {};
    const auto type = MimeDatabase::shared().typeForExtension(lowercasedExtension(extension));
    if (!type) return {};
    std::vector<std::string> types;
    for (const auto each : MimeDatabase::shared().typeAndAncestors(*type)) types.emplace_back(each);
    return types;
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
            const auto opened = openFolder(url);
            if (!opened) return Unexpected{OpenError{url, OpenError::Reason::stopped}};
            if (!*opened) return Unexpected{folderNotOpened(url, opened->error(), false)};
            return Done{};
        }
        // The desktop's opener is waited for, as its status is the only word of a failure; the
        // window goes on meanwhile, as this runs in an effect.
        const auto opened = FileOpener::open(url.absoluteString(), FolderOpener::Places::current().programFolders,
                                             currentEffectStopToken());
        if (opened) return Done{};
        switch (opened.error()) {
        case FileOpener::Failure::noOpener: break;
        case FileOpener::Failure::stopped: return Unexpected{OpenError{url, OpenError::Reason::stopped}};
        case FileOpener::Failure::gone: return Unexpected{OpenError{url}};
        case FileOpener::Failure::noApplication: return Unexpected{OpenError{url, OpenError::Reason::noAppForKind}};
        case FileOpener::Failure::didNotStart:
            // Most desktops' openers end so also when nothing is set for the file: the
            // associations tell which, when the name tells the file's type.
            if (const auto types = typesByName(url);
                !types.empty() && !FolderOpener::anyApplicationOpens(FolderOpener::Places::current(), types))
                return Unexpected{OpenError{url, OpenError::Reason::noAppForKind}};
            return Unexpected{OpenError{url, OpenError::Reason::appDidNotStart}};
        }
        // Without it, whichever launcher the toolkit knows; it only says whether that started.
        if (!onMainThread([&] { return QDesktopServices::openUrl(FilePanels::desktopURL(url)); }))
            return Unexpected{OpenError{url}};
        return Done{};
    };
    actions.reveal = [](const URL& url) -> Expected<Done, OpenError> {
        if (showInFileManager(url)) return Done{};
        const auto opened = openFolder(url.deletingLastPathComponent().withDirectoryFlag(true));
        if (!opened) return Unexpected{OpenError{url, OpenError::Reason::stopped, {}, true}};
        if (!*opened) return Unexpected{folderNotOpened(url, opened->error(), true)};
        return Done{};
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
