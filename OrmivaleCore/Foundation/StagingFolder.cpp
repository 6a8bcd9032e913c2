#include "OrmivaleCore/Foundation/StagingFolder.hpp"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace ormivale {
namespace {

// A save's own folder beside the file it replaces: this prefix and six characters of mkdtemp.
constexpr std::string_view stagingPrefix = ".ormivale-saving-";

bool isStagingName(std::string_view name) {
    return name.size() == stagingPrefix.size() + 6 && name.starts_with(stagingPrefix);
}

std::optional<uid_t>& shownOwner() {
    static std::optional<uid_t> owner;
    return owner;
}

// The status of the folder open as `descriptor`, with the owner the file system shows.
bool stagingStatus(int descriptor, struct stat& status) {
    if (::fstat(descriptor, &status) != 0) return false;
    if (shownOwner()) status.st_uid = *shownOwner();
    return true;
}

// The names in the open folder `folder`; the folder's own descriptor stays as it is.
std::vector<std::string> entriesOf(int folder) {
    std::vector<std::string> names;
    const int listing = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listing < 0) return names;
    DIR* directory = ::fdopendir(listing);
    if (directory == nullptr) {
        ::close(listing);
        return names;
    }
    ::rewinddir(directory);
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(directory);
    return names;
}

// The mark a save sets on its staging folder: the name of the file it makes there. Setting an
// attribute takes write access to the folder, which a folder of mode 0700 gives to its owner
// alone: a folder someone else renamed to a staging name carries no mark the owner did not set.
constexpr const char* stagingMark = "user.ormivale.saving";

// Whether the folder open as `staging`, with `status`, looks exactly like what a save that was
// stopped leaves: the user's own and empty (a save stopped before it marked its folder), or
// private (0700, with the set-group-ID bit a group's folder passes on to its folders) and holding
// only the one file a save makes, a regular file of one link, named as the mark says or, where
// the folder carries no mark (a file system without attributes, or a save stopped before it
// marked), of the name no person gives a file. Its file's name, or "" when it holds none.
std::optional<std::string> stoppedSaveFile(int staging, const struct stat& status) {
    if (status.st_uid != ::geteuid()) return std::nullopt;
    const std::vector<std::string> names = entriesOf(staging);
    // Removing an empty folder loses nothing, whatever its mode.
    if (names.empty()) return std::string();
    const mode_t mode = status.st_mode & 07777;
    if (names.size() > 1 || (mode != 0700 && mode != (S_ISGID | 0700))) return std::nullopt;
    char mark[NAME_MAX + 1];
    const ssize_t markLength = ::fgetxattr(staging, stagingMark, mark, sizeof mark);
    if (markLength < 0 && errno != ENOTSUP && errno != ENODATA) return std::nullopt;
    const std::string_view expected =
        markLength >= 0 ? std::string_view(mark, size_t(markLength)) : std::string_view(StagingFolder::fileName);
    if (names[0] != expected) return std::nullopt;
    struct stat file {};
    if (::fstatat(staging, names[0].c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(file.st_mode) ||
        file.st_nlink != 1) {
        return std::nullopt;
    }
    return names[0];
}

// Whether `name` in the folder open as `folder` still names the folder open as `opened`.
bool namesOpenedFolder(int folder, const std::string& name, int opened) {
    struct stat openedStatus {}, named {};
    return ::fstat(opened, &openedStatus) == 0 &&
           ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           openedStatus.st_dev == named.st_dev && openedStatus.st_ino == named.st_ino;
}

// A name for a staging folder, from the system's randomness, or from the clock where the system
// gives none.
std::string newStagingName() {
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    size_t filled = 0;
    while (filled < sizeof random) {
        const ssize_t got = ::getrandom(random + filled, sizeof random - filled, GRND_NONBLOCK);
        if (got > 0) {
            filled += size_t(got);
        } else if (errno != EINTR) {
            // A step of a linear congruential generator per letter.
            auto state = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
            for (unsigned char& byte : random) {
                state = state * 6364136223846793005u + 1442695040888963407u;
                byte = static_cast<unsigned char>(state >> 56);
            }
            break;
        }
    }
    std::string name(stagingPrefix);
    for (const unsigned char byte : random) name += letters[byte % letters.size()];
    return name;
}

} // namespace

const std::string StagingFolder::fileName = ".ormivale-unfinished-save";

Expected<StagingFolder, int> StagingFolder::make(int parent, const std::function<void(Step)>& reached) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = newStagingName();
        if (::mkdirat(parent, name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return Unexpected{errno};
        }
        if (reached) reached(Step::made);
        FileDescriptor opened(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!opened) {
            // Nothing, or no folder, at the name: the folder was moved away or removed before it
            // could be opened, and is out of reach.
            if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) continue;
            const int code = errno;
            ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
            return Unexpected{code};
        }
        if (reached) reached(Step::opened);
        StagingFolder staging(parent, std::move(name), std::move(opened));
        // Whoever may rename entries here could have put another folder at the name before it
        // was opened. One that someone else holds, however briefly, is not the one just made, and
        // the save never waits for it; neither is one with anything in it. Either stays as it is.
        // A file system without locks has no sweeps either: its sweeps cannot lock a folder.
        int locked = 0;
        while ((locked = ::flock(staging.descriptor(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
        if ((locked != 0 && errno == EWOULDBLOCK) || !entriesOf(staging.descriptor()).empty()) {
            staging.name_.clear();
            continue;
        }
        // Another save's sweep may have taken the folder for a stale one before the lock: then
        // it is gone, and another is made. A folder moved away is still there to save in.
        struct stat status {};
        if (::fstat(staging.descriptor(), &status) != 0 || status.st_nlink == 0) {
            staging.name_.clear();
            continue;
        }
        // The mark comes once the folder is locked, so that no sweep takes it for a stopped
        // save's before it is. A folder that takes no mark (a file system without attributes,
        // or with no room left for them) is still saved in: the file's own name tells a sweep.
        if (::fsetxattr(staging.descriptor(), stagingMark, fileName.data(), fileName.size(), 0) != 0) {}
        return staging;
    }
    return Unexpected{EAGAIN};
}

StagingFolder::StagingFolder(int parent, std::string name, FileDescriptor descriptor)
    : parent_(parent), name_(std::move(name)), descriptor_(std::move(descriptor)) {}

StagingFolder::StagingFolder(StagingFolder&& other) noexcept
    : parent_(other.parent_), name_(std::exchange(other.name_, {})), descriptor_(std::move(other.descriptor_)),
      madeFile_(std::exchange(other.madeFile_, false)) {}

StagingFolder::~StagingFolder() {
    if (!descriptor_) return;
    if (madeFile_) ::unlinkat(descriptor_.get(), fileName.c_str(), 0);
    // The folder goes only while its name still names it; one moved away stays where it is.
    if (!name_.empty() && namesOpenedFolder(parent_, name_, descriptor())) {
        ::unlinkat(parent_, name_.c_str(), AT_REMOVEDIR);
    }
    // The lock goes last, with the descriptor, when nothing of the folder is left.
}

Expected<FileDescriptor, int> StagingFolder::makeFile() {
    FileDescriptor file(
        ::openat(descriptor(), fileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file) return Unexpected{errno};
    madeFile_ = true;
    return file;
}

void removeStaleStagingFolders(int folder) {
    for (const std::string& name : entriesOf(folder)) {
        if (!isStagingName(name)) continue;
        const FileDescriptor staging(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat status {};
        if (!staging || !stagingStatus(staging.get(), status) || status.st_uid != ::geteuid()) continue;
        if (::flock(staging.get(), LOCK_EX | LOCK_NB) != 0 || !stagingStatus(staging.get(), status)) continue;
        const auto file = stoppedSaveFile(staging.get(), status);
        if (!file) continue;
        if (!file->empty() && ::unlinkat(staging.get(), file->c_str(), 0) != 0) continue;
        // Whoever may rename entries here could have put another folder at the name meanwhile.
        if (namesOpenedFolder(folder, name, staging.get())) ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
}

void setShownOwnerForTesting(std::optional<uid_t> owner) { shownOwner() = owner; }

} // namespace ormivale
