#include "OrmivaleCore/Trash/Trash.hpp"

#include "OrmivaleCore/Foundation/FileWriting.hpp"
#include "OrmivaleCore/Foundation/POSIXError.hpp"
#include "OrmivaleCore/Text/DisplayName.hpp"
#include "OrmivaleCore/Home/UserFolders.hpp"
#include "OrmivaleCore/Scanning/DirectoryReading.hpp"
#include "OrmivaleCore/Scanning/FolderListing.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace ormivale {

namespace {

constexpr std::string_view infoExtension = ".trashinfo";
constexpr size_t nameLimit = 255;

// Where a rename can go: the same file system and the same mount.
struct RenamePlace {
    dev_t device = 0;
    std::optional<uint64_t> mountID;
    bool operator==(const RenamePlace&) const = default;
};

std::optional<RenamePlace> placeOf(int directory, const char* name, int flags) {
    struct statx status{};
    if (::statx(directory, name, flags | AT_NO_AUTOMOUNT, STATX_MNT_ID, &status) != 0) return std::nullopt;
    RenamePlace place{makedev(status.stx_dev_major, status.stx_dev_minor), std::nullopt};
    if (status.stx_mask & STATX_MNT_ID) place.mountID = status.stx_mnt_id;
    return place;
}

std::string containingFolder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

std::string pathInFolder(const std::string& folder, std::string_view name) {
    return folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name);
}

// The place of the nearest folder of `path` that exists.
std::optional<RenamePlace> placeOfNearestExisting(std::string path) {
    for (;;) {
        if (auto place = placeOf(AT_FDCWD, path.c_str(), 0)) return place;
        if (errno != ENOENT || path == "/") return std::nullopt;
        path = containingFolder(path);
    }
}

// A folder below `parent` that must be a real folder of this user: made when missing, never
// reached through a link.
FileDescriptor ownFolder(int parent, const char* name, uid_t user) {
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return FileDescriptor();
    FileDescriptor folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        // A link meets O_DIRECTORY before O_NOFOLLOW: say what really stopped us.
        struct stat status{};
        if (errno == ENOTDIR && ::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
            errno = ELOOP;
        return folder;
    }
    struct stat status{};
    if (::fstat(folder.get(), &status) != 0 || status.st_uid != user) {
        errno = EACCES;
        return FileDescriptor();
    }
    return folder;
}

// A volume's shared Trash folder counts only as a real sticky folder, never a link.
FileDescriptor sharedTrashOfUser(int topDirectory, uid_t user) {
    struct stat status{};
    if (::fstatat(topDirectory, ".Trash", &status, AT_SYMLINK_NOFOLLOW) != 0) return FileDescriptor();
    if (!S_ISDIR(status.st_mode) || !(status.st_mode & S_ISVTX)) return FileDescriptor();
    FileDescriptor shared(::openat(topDirectory, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!shared) return shared;
    return ownFolder(shared.get(), std::to_string(user).c_str(), user);
}

struct TrashFolder {
    FileDescriptor files;
    FileDescriptor info;
    std::string filesPath;
    std::string topDirectory; // empty for the home Trash, whose info files hold absolute paths
};

std::optional<TrashFolder> openTrashFolder(FileDescriptor trash, std::string path, std::string topDirectory, uid_t user) {
    if (!trash) return std::nullopt;
    TrashFolder folder;
    folder.files = ownFolder(trash.get(), "files", user);
    if (!folder.files) return std::nullopt;
    folder.info = ownFolder(trash.get(), "info", user);
    if (!folder.info) return std::nullopt;
    folder.filesPath = path + "/files";
    folder.topDirectory = std::move(topDirectory);
    return folder;
}

// The highest folder above `folder` (itself included) in the same place.
std::string topDirectoryOf(const std::string& folder, const RenamePlace& place) {
    std::string top = folder;
    while (top != "/") {
        const std::string up = containingFolder(top);
        const auto upPlace = placeOf(AT_FDCWD, up.c_str(), 0);
        if (!upPlace || !(*upPlace == place)) break;
        top = up;
    }
    return top;
}

ServiceError serviceFailure(std::string_view name, int code) {
    const std::string item = quotedInSentence(name);
    const std::string start = item + " couldn\u2019t be moved to the Trash";
    switch (code) {
    case ENOENT:
        return {start + " because it no longer exists.", code};
    case EACCES:
    case EPERM:
        return {start + " because you don\u2019t have permission to move it.", code};
    case ENOSPC:
        return {start + " because the disk is full.", code};
    case EDQUOT:
        return {start + " because your disk quota is full.", code};
    case EROFS:
        return {start + " because its volume is read-only.", code};
    case EXDEV:
        return {start + " because its volume has no Trash that Ormivale can use. Nothing was deleted.", code};
    case ELOOP:
        return {start + " because a folder of the Trash is a link, which Ormivale does not follow.", code};
    case EBUSY:
        return {start + " because a volume is mounted there.", code};
    case ESTALE:
        return {start + " because it changed since the scan and is no longer the item the map shows. Scan the "
                        "folder again, then try again.",
                code};
    default:
        return {start + ": " + POSIXError{code}.description() + ".", code};
    }
}

// The home Trash could not be made ready: say what is wrong with it, never with the item.
ServiceError homeTrashFailure(std::string_view name, const std::string& trash, int code) {
    struct stat status{};
    // A link that leads nowhere (or round in a loop) reads as a missing folder.
    const bool isLink = ::lstat(trash.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    if (code == ELOOP || ((code == ENOENT || code == ENOTDIR) && isLink)) return serviceFailure(name, ELOOP);
    if (code == ENOSPC || code == EDQUOT || code == EROFS) return serviceFailure(name, code);
    return {quotedInSentence(name) + " couldn\u2019t be moved to the Trash because Ormivale can\u2019t use the Trash "
                "folder \u201C" + displayName(boundedForMessage(trash)) + "\u201D: " + POSIXError{code}.description() +
                ". Nothing was moved.",
            code};
}

// The name in the Trash for the `attempt`th try: the item's own name, then with ".2", ".3", …;
// shortened so that the info file's name still fits.
std::string trashName(std::string_view name, int attempt) {
    const std::string suffix = attempt == 1 ? std::string() : "." + std::to_string(attempt);
    const size_t room = nameLimit - infoExtension.size() - suffix.size();
    size_t length = std::min(name.size(), room);
    // Cut before a character, never inside one: back over UTF-8 continuation bytes (a name that
    // is no UTF-8 steps back at most three bytes too, which still fits).
    for (int step = 0; length < name.size() && step < 3 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80;
         ++step)
        --length;
    return std::string(name.substr(0, length)) + suffix;
}

} // namespace

Trash Trash::live() {
    return Trash(Where{UserFolders::live().data, ::geteuid()});
}

std::string Trash::escapedPath(std::string_view path) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(path.size());
    for (const char character : path) {
        const auto byte = static_cast<unsigned char>(character);
        const bool keeps = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                           byte == '-' || byte == '_' || byte == '.' || byte == '~' || byte == '/';
        if (keeps) {
            escaped += character;
        } else {
            escaped += '%';
            escaped += digits[byte >> 4];
            escaped += digits[byte & 0x0F];
        }
    }
    return escaped;
}

std::string Trash::infoContents(std::string_view path, std::chrono::system_clock::time_point deletionDate) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(deletionDate);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + escapedPath(path) + "\nDeletionDate=" + date + "\n";
}

namespace {

// The item as it is now: its identity, and the disk space and creation time a scan would
// count for it.
struct Examined {
    TrashIdentity identity;
    int64_t countedSize = 0;
    std::optional<uint32_t> creationSeconds; // as a tree keeps them
};

TrashIdentity trashIdentityOf(const struct statx& status) {
    TrashIdentity identity;
    identity.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    identity.inode = status.stx_ino;
    identity.type = status.stx_mode & S_IFMT;
    if (status.stx_mask & STATX_BTIME)
        identity.creationTime = std::chrono::seconds(status.stx_btime.tv_sec) + std::chrono::nanoseconds(status.stx_btime.tv_nsec);
    identity.size = static_cast<int64_t>(status.stx_size);
    return identity;
}

std::optional<Examined> examine(int parent, const char* name) {
    struct statx status{};
    if (::statx(parent, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        return std::nullopt;
    Examined examined{trashIdentityOf(status), 0, std::nullopt};
    // Counted as the scanner counts a file (FolderListing).
    if (status.stx_mask & STATX_BLOCKS) {
        const uint64_t links = (status.stx_mask & STATX_NLINK) ? status.stx_nlink : 1;
        examined.countedSize = allocationShare(static_cast<int64_t>(status.stx_blocks) * 512, links);
    }
    if (status.stx_mask & STATX_BTIME) examined.creationSeconds = clampedSeconds(status.stx_btime.tv_sec);
    return examined;
}

// Whether the item is still the one the person confirmed. A folder's own size changes with its
// entries, so only other items are held to theirs.
bool isConfirmedItem(const TrashIdentity& now, const TrashIdentity& confirmed) {
    if (now.device != confirmed.device || now.inode != confirmed.inode || now.type != confirmed.type) return false;
    if (now.creationTime != confirmed.creationTime) return false;
    return now.type == S_IFDIR || now.size == confirmed.size;
}

// Whether the name still holds the item examined first: the one renamed is the one checked.
bool isSameItem(const TrashIdentity& a, const TrashIdentity& b) {
    return a.device == b.device && a.inode == b.inode && a.type == b.type;
}

// Whether the item is still what the scan saw and, when one was taken, the item confirmed.
bool meets(const Examined& item, const TrashExpectation& expected) {
    const bool isDirectory = item.identity.type == S_IFDIR;
    if (expected.isDirectory && isDirectory != *expected.isDirectory) return false;
    if (expected.countedSize && !isDirectory && item.countedSize != *expected.countedSize) return false;
    // File systems that keep no creation time cannot tell; the rest still holds.
    if (expected.creationDate && item.creationSeconds) {
        const auto seconds = std::chrono::floor<std::chrono::seconds>(expected.creationDate->time_since_epoch());
        if (*item.creationSeconds != seconds.count()) return false;
    }
    return !expected.identity || isConfirmedItem(item.identity, *expected.identity);
}

} // namespace

Expected<TrashIdentity, ServiceError> Trash::identity(const std::string& givenPath) {
    const std::string path = standardizePath(givenPath);
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (givenPath.empty() || givenPath.front() != '/') return Unexpected{serviceFailure(path, EINVAL)};
    const auto examined = examine(AT_FDCWD, path.c_str());
    if (!examined) return Unexpected{serviceFailure(name, errno)};
    return examined->identity;
}

Expected<URL, ServiceError> Trash::moveToTrash(const std::string& givenPath, std::chrono::system_clock::time_point now,
                                               const TrashExpectation& expected) const {
    const std::string path = standardizePath(givenPath);
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (givenPath.empty() || givenPath.front() != '/' || name.empty()) return Unexpected{serviceFailure(path, EINVAL)};

    // The folder holding the item, with its links resolved; the item itself is never followed.
    const auto resolvedParent = resolvingSymlinks(containingFolder(path));
    if (!resolvedParent) return Unexpected{serviceFailure(name, errno == 0 ? ENOENT : errno)};
    const FileDescriptor parent(::open(resolvedParent->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent) return Unexpected{serviceFailure(name, errno)};
    const auto item = examine(parent.get(), name.c_str());
    if (!item) return Unexpected{serviceFailure(name, errno)};
    // Checked here and again right before the rename, which is the check that counts.
    if (!meets(*item, expected)) return Unexpected{serviceFailure(name, ESTALE)};
    const auto place = placeOf(parent.get(), "", AT_EMPTY_PATH);
    if (!place) return Unexpected{serviceFailure(name, errno)};

    const std::string originalPath = pathInFolder(*resolvedParent, name);
    std::optional<TrashFolder> trash;
    const std::string homeTrash = pathInFolder(where_.dataHome, "Trash");
    if (const auto homePlace = placeOfNearestExisting(homeTrash); homePlace && *homePlace == *place) {
        if (!makePrivateFolders(homeTrash)) return Unexpected{homeTrashFailure(name, homeTrash, errno)};
        errno = 0;
        FileDescriptor folder(::open(homeTrash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        trash = openTrashFolder(std::move(folder), homeTrash, {}, where_.user);
        if (!trash) return Unexpected{homeTrashFailure(name, homeTrash, errno == 0 ? EACCES : errno)};
    } else {
        const std::string top = topDirectoryOf(*resolvedParent, *place);
        const FileDescriptor topDirectory(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!topDirectory) return Unexpected{serviceFailure(name, errno)};
        const std::string user = std::to_string(where_.user);
        if (FileDescriptor shared = sharedTrashOfUser(topDirectory.get(), where_.user))
            trash = openTrashFolder(std::move(shared), pathInFolder(top, ".Trash/" + user), top, where_.user);
        if (!trash) {
            const std::string own = ".Trash-" + user;
            trash = openTrashFolder(ownFolder(topDirectory.get(), own.c_str(), where_.user), pathInFolder(top, own),
                                    top, where_.user);
        }
        // Neither Trash folder of the volume can be had: the item is never copied elsewhere.
        if (!trash) {
            const int code = errno;
            return Unexpected{serviceFailure(name, code == EROFS || code == ENOSPC || code == EDQUOT ? code : EXDEV)};
        }
    }

    // Info files name the item relative to the volume's top folder in a volume's Trash.
    std::string recordedPath = originalPath;
    if (!trash->topDirectory.empty())
        recordedPath = trash->topDirectory == "/" ? originalPath.substr(1)
                                                  : originalPath.substr(trash->topDirectory.size() + 1);
    const std::string contents = infoContents(recordedPath, now);

    // Past this many names taken, something other than earlier trashings is in the way.
    constexpr int attemptLimit = 100000;
    for (int attempt = 1; attempt <= attemptLimit; ++attempt) {
        const std::string candidate = trashName(name, attempt);
        const std::string infoName = candidate + std::string(infoExtension);
        const int infoFD = ::openat(trash->info.get(), infoName.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (infoFD < 0) {
            if (errno == EEXIST) continue;
            return Unexpected{serviceFailure(name, errno)};
        }
        const FileDescriptor info(infoFD);
        const auto forgetInfo = [&] { ::unlinkat(trash->info.get(), infoName.c_str(), 0); };
        if (!writeAll(info.get(), contents)) {
            const int code = errno;
            forgetInfo();
            return Unexpected{serviceFailure(name, code)};
        }
        // The item may have been replaced or changed while its Trash was prepared.
        if (beforeFinalCheck_) beforeFinalCheck_();
        const auto current = examine(parent.get(), name.c_str());
        if (!current || !isSameItem(item->identity, current->identity) || !meets(*current, expected)) {
            const int code = current ? ESTALE : errno;
            forgetInfo();
            return Unexpected{serviceFailure(name, code)};
        }
        if (::renameat2(parent.get(), name.c_str(), trash->files.get(), candidate.c_str(), RENAME_NOREPLACE) == 0)
            return URL::fileURL(pathInFolder(trash->filesPath, candidate), item->identity.type == S_IFDIR);
        const int code = errno;
        forgetInfo();
        if (code != EEXIST) return Unexpected{serviceFailure(name, code)};
    }
    return Unexpected{serviceFailure(name, EEXIST)};
}

} // namespace ormivale
