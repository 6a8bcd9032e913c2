#include "OrmivaleCore/Foundation/FileWriting.hpp"

#include "OrmivaleCore/Foundation/POSIXError.hpp"
#include "OrmivaleCore/Text/DisplayName.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace ormivale {

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        if (written == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool makePrivateFolders(const std::string& folder) {
    if (folder.empty()) {
        errno = ENOENT;
        return false;
    }
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string prefix = folder.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) return false;
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

namespace {

// The same limit the kernel sets on links followed in one lookup.
constexpr int linkLimit = 40;

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    const size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1));
}

FileReplacementError systemError(int code) { return {code, POSIXError{code}.description()}; }

// Whether a save may take the place of an entry of this type.
bool isReplaceable(mode_t mode) { return S_ISREG(mode) || S_ISLNK(mode); }

FileReplacementError refusal(const std::string& destination, mode_t mode, bool throughLink) {
    const char* kind = S_ISDIR(mode)                     ? "a folder"
                       : S_ISFIFO(mode)                  ? "a named pipe"
                       : S_ISCHR(mode) || S_ISBLK(mode)  ? "a device"
                       : S_ISSOCK(mode)                  ? "a socket"
                                                         : "something other than a file";
    const std::string name = "\u201C" + displayName(nameOf(destination)) + "\u201D";
    const std::string what = throughLink ? name + " is a link to " + std::string(kind) + ", not to a file"
                                         : name + " is " + std::string(kind) + ", not a file";
    return {0, what + ", so Ormivale didn\u2019t replace it. Choose another name."};
}

// The target of the link at `path`, as a path from the same place `path` is taken from.
Expected<std::string, FileReplacementError> linkTarget(const std::string& path) {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return Unexpected{systemError(errno)};
    if (size_t(length) >= buffer.size()) return Unexpected{systemError(ENAMETOOLONG)};
    std::string target(buffer.data(), size_t(length));
    if (target.starts_with('/')) return target;
    const std::string folder = folderOf(path);
    return (folder == "/" ? std::string() : folder) + "/" + target;
}

void flushFolder(const std::string& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

} // namespace

Expected<std::string, FileReplacementError> fileToReplace(const std::string& destination) {
    std::string path = destination;
    for (int followed = 0; followed <= linkLimit; ++followed) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            if (errno != ENOENT && errno != ENOTDIR) return Unexpected{systemError(errno)};
            // Nothing at the end of the links: the name itself gets the new file.
            return destination;
        }
        if (S_ISREG(status.st_mode)) return path;
        if (!S_ISLNK(status.st_mode)) return Unexpected{refusal(destination, status.st_mode, followed > 0)};
        auto target = linkTarget(path);
        if (!target) return Unexpected{target.error()};
        path = std::move(*target);
    }
    return Unexpected{systemError(ELOOP)};
}

Expected<Done, FileReplacementError> moveIntoPlace(const std::string& staged, const std::string& target,
                                                   const std::string& destination) {
    // Each turn looks at the name and moves only over what it saw; another program making
    // something there in between sends it round again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat status {};
        if (::lstat(target.c_str(), &status) == 0) {
            // A link is only a name: replacing it never writes to what it leads to.
            if (!isReplaceable(status.st_mode)) return Unexpected{refusal(destination, status.st_mode, target != destination)};
            if (::rename(staged.c_str(), target.c_str()) != 0) return Unexpected{systemError(errno)};
            return Done{};
        }
        if (errno != ENOENT) return Unexpected{systemError(errno)};
        if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return Done{};
        if (errno == EEXIST) continue;
        // A file system that cannot move without replacing: the name was free a moment ago.
        if (errno != EINVAL && errno != ENOSYS) return Unexpected{systemError(errno)};
        if (::rename(staged.c_str(), target.c_str()) != 0) return Unexpected{systemError(errno)};
        return Done{};
    }
    return Unexpected{systemError(EEXIST)};
}

Expected<Done, FileReplacementError> writeFileReplacing(const std::string& destination, std::string_view bytes) {
    auto target = fileToReplace(destination);
    if (!target) return Unexpected{target.error()};
    const std::string folder = folderOf(*target);
    std::string staging = (folder == "/" ? std::string() : folder) + "/.ormivale-saving-XXXXXX";
    if (::mkdtemp(staging.data()) == nullptr) return Unexpected{systemError(errno)};
    const std::string staged = staging + "/" + nameOf(*target);
    const auto finish = [&](Expected<Done, FileReplacementError> result) {
        ::unlink(staged.c_str());
        ::rmdir(staging.c_str());
        return result;
    };

    const int descriptor = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) return finish(Unexpected{systemError(errno)});
    struct stat replaced {};
    if (::stat(target->c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) ::fchmod(descriptor, replaced.st_mode & 07777);
    // The bytes must be on the disk before they take the name, or a power loss could leave an
    // empty file where the previous one was.
    if (!writeAll(descriptor, bytes) || ::fsync(descriptor) != 0) {
        const int code = errno;
        ::close(descriptor);
        return finish(Unexpected{systemError(code)});
    }
    if (::close(descriptor) != 0) return finish(Unexpected{systemError(errno)});
    auto moved = moveIntoPlace(staged, *target, destination);
    if (moved) flushFolder(folder);
    return finish(std::move(moved));
}

} // namespace ormivale
