#include "OrmivaleCore/Foundation/StagingFolder.hpp"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ormivale {
namespace {

// A save's own folder beside the file it replaces: this prefix and six random letters.
constexpr std::string_view stagingPrefix = ".ormivale-saving-";

bool isStagingName(std::string_view name) {
    return name.size() == stagingPrefix.size() + 6 && name.starts_with(stagingPrefix);
}

std::function<void(struct stat&)>& shownStatus() {
    static std::function<void(struct stat&)> show;
    return show;
}

// The owner and mode the file system shows; which entry it is stays as the system says.
struct stat asShown(struct stat status) {
    if (const auto& show = shownStatus()) {
        const dev_t device = status.st_dev;
        const ino_t inode = status.st_ino;
        show(status);
        status.st_dev = device;
        status.st_ino = inode;
    }
    return status;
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
// alone; still, a folder of the user's may carry a mark someone set while they could write in
// it, so a mark only ever confirms the one name a save writes.
constexpr const char* stagingMark = "user.ormivale.saving";

// Whether `name` in the folder open as `folder` still names the entry of `device` and `inode`.
// Linux removes entries only by name: between this look and a removal someone who may rename
// entries in `folder` can still put another entry at the name.
bool namesEntry(int folder, const std::string& name, dev_t device, ino_t inode) {
    struct stat named {};
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == device &&
           named.st_ino == inode;
}

// Whether a folder that shows `folder` could be one the user made, judged by the file the user
// made with mode 0600, which shows `file`: of the owner the file system gives what the user makes
// and, where the file system keeps the modes it is given, one nobody else may write in.
bool isShapedAsMade(const struct stat& folder, const struct stat& file) {
    const bool modesKept = (file.st_mode & 077) == 0;
    return folder.st_uid == file.st_uid && (!modesKept || (folder.st_mode & 022) == 0);
}

// `count` letters from the system's randomness, or from the clock where the system gives none.
std::string randomLetters(size_t count) {
    static constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::vector<unsigned char> random(count);
    size_t filled = 0;
    while (filled < count) {
        const ssize_t got = ::getrandom(random.data() + filled, count - filled, GRND_NONBLOCK);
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
    std::string made;
    for (const unsigned char byte : random) made += letters[byte % letters.size()];
    return made;
}

// What names a process in the name of a file beside a destination: the boot, the process
// namespace, the process id and the process's start, in ticks since the boot. A process of the
// same boot and namespace whose id names no process, or one that started at another moment, has
// ended; of another boot or namespace (another machine sharing the disk, a container) a sweep
// cannot tell, and leaves it.
struct ProcessKey {
    std::string boot, space, process, start;
    bool operator==(const ProcessKey&) const = default;
};

// The first line of the small file at `path`, or none (errno set).
std::optional<std::string> firstLine(const std::string& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) return std::nullopt;
    std::string text;
    char buffer[1024];
    ssize_t got = 0;
    while ((got = ::read(file.get(), buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        text.append(buffer, size_t(got));
        if (text.find('\n') != std::string::npos) break;
    }
    return text.substr(0, text.find('\n'));
}

// The start of the process whose folder in /proc is `folder`, or none (errno set).
std::optional<std::string> processStart(const std::string& folder) {
    const auto read = firstLine(folder + "/stat");
    if (!read) return std::nullopt;
    const std::string& line = *read;
    // The command name, in parentheses, may hold spaces and parentheses of its own.
    size_t at = line.rfind(')');
    // The start is the 22nd field; the one after the name is the 3rd.
    for (int field = 3; field <= 22 && at != std::string::npos; ++field) at = line.find(' ', at + 1);
    if (at == std::string::npos) {
        errno = EIO;
        return std::nullopt;
    }
    const size_t end = line.find(' ', at + 1);
    return line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// Read anew each time: a process forked from this one has a key of its own.
std::optional<ProcessKey> thisProcessKey() {
    auto boot = firstLine("/proc/sys/kernel/random/boot_id");
    struct stat space {};
    const auto start = processStart("/proc/self");
    if (!boot || ::stat("/proc/self/ns/pid", &space) != 0 || !start) return std::nullopt;
    std::erase(*boot, '-');
    return ProcessKey{boot->substr(0, 12), std::to_string(space.st_ino), std::to_string(::getpid()), *start};
}

// The name of a new file beside a destination.
std::string besideName() {
    const auto key = thisProcessKey();
    const std::string process = key ? key->boot + "-" + key->space + "-" + key->process + "-" + key->start : "0-0-0-0";
    return StagingFolder::fileName + "-" + process + "-" + randomLetters(6);
}

// The process key in the name of a file beside a destination, if `name` is one.
std::optional<ProcessKey> besideKey(std::string_view name) {
    const std::string prefix = StagingFolder::fileName + "-";
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    std::array<std::string, 5> parts;
    for (size_t index = 0; index < parts.size(); ++index) {
        const size_t dash = name.find('-');
        if ((dash == std::string_view::npos) != (index + 1 == parts.size())) return std::nullopt;
        parts[index] = std::string(name.substr(0, dash));
        if (parts[index].empty()) return std::nullopt;
        name.remove_prefix(dash == std::string_view::npos ? name.size() : dash + 1);
    }
    return ProcessKey{parts[0], parts[1], parts[2], parts[3]};
}

// Whether the process that `key` names has ended, for a process whose own key is `own`; false
// where that cannot be told.
bool hasEnded(const ProcessKey& key, const std::optional<ProcessKey>& own) {
    if (!own || key.boot != own->boot || key.space != own->space || key == *own) return false;
    if (key.process.find_first_not_of("0123456789") != std::string::npos) return false;
    const auto start = processStart("/proc/" + key.process);
    if (start) return *start != key.start;
    return errno == ENOENT;
}

} // namespace

const std::string StagingFolder::fileName = ".ormivale-unfinished-save";

bool statusAsShown(int folder, const std::string& name, struct stat& status) {
    const int read = name.empty() ? ::fstat(folder, &status) : ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW);
    if (read != 0) return false;
    status = asShown(status);
    return true;
}

void setShownStatusForTesting(std::function<void(struct stat&)> show) { shownStatus() = std::move(show); }

Expected<StagingFolder, int> StagingFolder::make(int parent, const std::function<void(Step)>& reached) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = std::string(stagingPrefix) + randomLetters(6);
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
            // The file system shows the folder just made as another user's and keeps the user out
            // (a pass-through that shows one owner and checks it), or someone put a folder the
            // user may not open at its name: the file goes beside the destination.
            if (errno == EACCES || errno == EPERM) return makeBeside(parent, name);
            // Left empty, in the shape of the save's, for a later save's sweep.
            return Unexpected{errno};
        }
        if (reached) reached(Step::opened);
        StagingFolder staging(parent, name, std::move(opened));
        // Whoever may rename entries here could have put another folder at the name before it
        // was opened. One that someone else holds, however briefly, is not the one just made, and
        // the save never waits for it; neither is one with anything in it. Either stays as it is.
        // A file system without locks has no sweeps either: its sweeps cannot lock a folder.
        int locked = 0;
        while ((locked = ::flock(staging.folder_.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
        if ((locked != 0 && errno == EWOULDBLOCK) || !entriesOf(staging.folder_.get()).empty()) {
            staging.folderName_.clear();
            continue;
        }
        // Another save's sweep may have taken the folder for a stale one before the lock: then
        // it is gone, and another is made. A folder moved away is still there to save in.
        if (::fstat(staging.folder_.get(), &staging.folderShown_) != 0 || staging.folderShown_.st_nlink == 0) {
            staging.folderName_.clear();
            continue;
        }
        // Private from the start: nobody else may open it while it is written.
        FileDescriptor file(::openat(staging.folder_.get(), fileName.c_str(),
                                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file) {
            const int code = errno;
            // Something was put in it since it was seen empty, or the user may not write in it:
            // not the folder just made.
            if (code == EEXIST || code == EACCES || code == EPERM) {
                staging.folderName_.clear();
                if (code == EEXIST) continue;
                return makeBeside(parent, name);
            }
            return Unexpected{code};
        }
        if (::fstat(file.get(), &staging.fileShown_) != 0) return Unexpected{errno};
        staging.stagedName_ = fileName;
        staging.file_ = std::move(file);
        staging.fileStaged_ = true;
        staging.folderShown_ = asShown(staging.folderShown_);
        staging.fileShown_ = asShown(staging.fileShown_);
        // A folder of another owner than the file the user just made in it, or one others may
        // write in where the file system keeps modes, was put at the name by someone else, who
        // could replace the file in it: the file goes, and the folder stays as it is.
        if (!isShapedAsMade(staging.folderShown_, staging.fileShown_)) {
            staging.folderName_.clear();
            continue;
        }
        staging.folderShapeKnown_ = true;
        // The mark comes once the folder is locked, so that no sweep takes it for a stopped
        // save's before it is. A folder that takes no mark (a file system without attributes,
        // or with no room left for them) is still saved in: the file's own name tells a sweep.
        if (::fsetxattr(staging.folder_.get(), stagingMark, fileName.data(), fileName.size(), 0) != 0) {}
        return staging;
    }
    return Unexpected{EAGAIN};
}

Expected<StagingFolder, int> StagingFolder::makeBeside(int parent, const std::string& unopened) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        StagingFolder staging(parent, {}, FileDescriptor());
        staging.stagedName_ = besideName();
        staging.file_ = FileDescriptor(::openat(parent, staging.stagedName_.c_str(),
                                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!staging.file_) {
            if (errno == EEXIST) continue;
            return Unexpected{errno};
        }
        staging.fileStaged_ = true;
        if (::fstat(staging.file_.get(), &staging.fileShown_) != 0) return Unexpected{errno};
        staging.fileShown_ = asShown(staging.fileShown_);
        // The folder that could not be opened goes when it shows as one the user made; it is
        // empty, or it stays (a folder is removed only when empty). Another user's put at its
        // name stays as it is.
        const FileDescriptor folder(::openat(parent, unopened.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat status {};
        if (folder && ::fstat(folder.get(), &status) == 0 && isShapedAsMade(asShown(status), staging.fileShown_)) {
            staging.folderShown_ = asShown(status);
            staging.folderShapeKnown_ = true;
            if (namesEntry(parent, unopened, status.st_dev, status.st_ino)) ::unlinkat(parent, unopened.c_str(), AT_REMOVEDIR);
        }
        return staging;
    }
    return Unexpected{EAGAIN};
}

StagingFolder::StagingFolder(int parent, std::string folderName, FileDescriptor folder)
    : parent_(parent), folderName_(std::move(folderName)), folder_(std::move(folder)) {}

StagingFolder::StagingFolder(StagingFolder&& other) noexcept
    : parent_(other.parent_), folderName_(std::exchange(other.folderName_, {})), folder_(std::move(other.folder_)),
      stagedName_(std::move(other.stagedName_)), file_(std::move(other.file_)), folderShown_(other.folderShown_),
      fileShown_(other.fileShown_), folderShapeKnown_(other.folderShapeKnown_),
      fileStaged_(std::exchange(other.fileStaged_, false)) {}

StagingFolder::~StagingFolder() {
    // Each goes only while its name still names what the save made: whoever may rename entries
    // in its folder could have put something else there.
    if (fileStaged_ && namesEntry(folder(), stagedName_, fileShown_.st_dev, fileShown_.st_ino)) {
        ::unlinkat(folder(), stagedName_.c_str(), 0);
    }
    if (folder_ && !folderName_.empty() && namesEntry(parent_, folderName_, folderShown_.st_dev, folderShown_.st_ino)) {
        ::unlinkat(parent_, folderName_.c_str(), AT_REMOVEDIR);
    }
    // The lock goes last, with the descriptor, when nothing of the folder is left.
}

void StagingFolder::removeStoppedSaves(int listing) const {
    const auto own = thisProcessKey();
    for (const std::string& name : entriesOf(listing)) {
        if (isStagingName(name) && folderShapeKnown_) {
            const FileDescriptor staging(::openat(listing, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat status {};
            if (!staging || !statusAsShown(staging.get(), {}, status)) continue;
            if (folder_ && status.st_dev == folderShown_.st_dev && status.st_ino == folderShown_.st_ino) continue;
            const auto shapedAsOurs = [this](const struct stat& shown) {
                return shown.st_uid == folderShown_.st_uid && (shown.st_mode & 07777) == (folderShown_.st_mode & 07777);
            };
            if (!shapedAsOurs(status) || ::flock(staging.get(), LOCK_EX | LOCK_NB) != 0) continue;
            if (!statusAsShown(staging.get(), {}, status) || !shapedAsOurs(status) || status.st_nlink == 0) continue;
            const std::vector<std::string> names = entriesOf(staging.get());
            if (!names.empty()) {
                if (names.size() != 1 || names[0] != fileName) continue;
                char mark[NAME_MAX + 1];
                const ssize_t markLength = ::fgetxattr(staging.get(), stagingMark, mark, sizeof mark);
                if (markLength < 0 && errno != ENOTSUP && errno != ENODATA) continue;
                if (markLength >= 0 && std::string_view(mark, size_t(markLength)) != fileName) continue;
                struct stat file {};
                if (!statusAsShown(staging.get(), fileName, file) || !S_ISREG(file.st_mode) || file.st_nlink != 1 ||
                    file.st_uid != fileShown_.st_uid) {
                    continue;
                }
                if (::unlinkat(staging.get(), fileName.c_str(), 0) != 0) continue;
            }
            if (namesEntry(listing, name, status.st_dev, status.st_ino)) ::unlinkat(listing, name.c_str(), AT_REMOVEDIR);
        } else if (const auto key = besideKey(name); key && hasEnded(*key, own)) {
            struct stat file {};
            if (!statusAsShown(listing, name, file) || !S_ISREG(file.st_mode) || file.st_nlink != 1 ||
                file.st_uid != fileShown_.st_uid) {
                continue;
            }
            if (namesEntry(listing, name, file.st_dev, file.st_ino)) ::unlinkat(listing, name.c_str(), 0);
        }
    }
}

} // namespace ormivale
