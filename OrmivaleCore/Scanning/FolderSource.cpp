#include "OrmivaleCore/Scanning/FolderSource.hpp"

#include "OrmivaleCore/Scanning/ChangeHistory.hpp"
#include "OrmivaleCore/Scanning/DirectoryReading.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <linux/openat2.h>
#include <memory>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ormivale {
namespace {

int openat2WithoutLinks(int base, const char* path, bool beneath) {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | (beneath ? RESOLVE_BENEATH : 0);
    return static_cast<int>(syscall(SYS_openat2, base, path, &how, sizeof how));
}

// A path too long for one call, in pieces of fewer than PATH_MAX bytes cut at slashes, each
// opened below the previous one without following a link.
int openInPiecesWithoutLinks(const std::string& path) {
    int base = AT_FDCWD;
    size_t start = 0;
    while (true) {
        size_t pieceEnd = path.size();
        if (path.size() - start >= PATH_MAX) {
            const size_t slash = path.substr(start + 1, PATH_MAX - 1).rfind('/');
            if (slash == std::string::npos) {
                if (base != AT_FDCWD) close(base);
                errno = ENAMETOOLONG;
                return -1;
            }
            pieceEnd = start + 1 + slash;
        }
        const std::string piece = path.substr(start, pieceEnd - start);
        const int opened = openat2WithoutLinks(base, piece.c_str(), base != AT_FDCWD);
        const int openError = errno;
        if (base != AT_FDCWD) close(base);
        if (opened < 0) {
            errno = openError;
            return -1;
        }
        const size_t next = path.find_first_not_of('/', pieceEnd);
        if (next == std::string::npos) return opened;
        base = opened;
        start = next;
    }
}

Expected<FolderListing, POSIXError> listWithoutLinks(const std::string& path) {
    const int opened = openFolderWithoutLinks(path);
    if (opened < 0) {
        // A kernel older than 5.6 cannot refuse links along a path: the last component is
        // still never followed.
        if (errno == ENOSYS) return listFolder(path);
        return Unexpected(POSIXError::fromErrno());
    }
    const auto result = listOpenedFolder(opened);
    close(opened);
    return result;
}

Expected<int, POSIXError> openWithoutLinks(const std::string& path) {
    const int opened = openFolderWithoutLinks(path);
    if (opened >= 0) return opened;
    if (errno != ENOSYS) return Unexpected(POSIXError::fromErrno());
    const int plain = openFolder(path);
    if (plain < 0 || plain == AT_FDCWD) return Unexpected(POSIXError{plain == AT_FDCWD ? ENOENT : errno});
    return plain;
}

Expected<int, POSIXError> openEntryBelow(int parent, const char* name) {
    // One name, O_NOFOLLOW: a link put in place of a folder is refused, never followed.
    const int opened = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) return Unexpected(POSIXError::fromErrno());
    return opened;
}

bool canListEntryBelow(int parent, const char* name) {
    return faccessat(parent, name, R_OK | X_OK, AT_SYMLINK_NOFOLLOW) == 0;
}

// A scan keeps one descriptor open per folder whose subfolders are still being opened: allow
// the process as many as the system lets it have.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

std::string resolvedPath(const std::string& path) {
    // A folder that cannot be resolved is read as given, so that its listing reports why.
    return resolvingSymlinks(path).value_or(path);
}

} // namespace

int openFolderWithoutLinks(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        errno = path.empty() ? ENOENT : EINVAL;
        return -1;
    }
    if (path.size() < PATH_MAX) {
        const int opened = openat2WithoutLinks(AT_FDCWD, path.c_str(), false);
        if (opened >= 0 || errno != ENAMETOOLONG) return opened;
    }
    return openInPiecesWithoutLinks(path);
}

FolderSource FolderSource::disk() {
    static const ChangeRecord record = ChangeRecord::live();
    FolderSource source;
    source.list = listWithoutLinks;
    source.times = [](const std::string& path) { return itemTimes(path); };
    source.holdsFiles = true;
    source.canList = [](const std::string& path) { return access(path.c_str(), R_OK | X_OK) == 0; };
    source.changeHistoryMark = [](const std::string& path) { return ormivale::changeHistoryMark(record, path); };
    source.readingPath = resolvedPath;
    static const bool raised = (raiseDescriptorLimit(), true);
    (void)raised;
    source.descriptors = Descriptors{openWithoutLinks, openEntryBelow,
                                     [](int descriptor, uint64_t mount) { return listOpenedFolder(descriptor, mount); },
                                     mountIdentifier, canListEntryBelow};
    return source;
}

} // namespace ormivale
