/*
 * Turns one folder on disk into a `FolderListing`, and copies chosen items of a listing into a new
 * one. A path is opened to a descriptor, the directory's entries are read from it, and each is
 * examined relative to that same descriptor and appended. Names lie back to back and an item
 * stores only its name's end, so bytes, ends and `byteCount` have to be extended together and in
 * item order. Errors travel in `errno` until they become a `POSIXError`, so cleanup on the way
 * must not disturb it. Paths too long for one system call are walked in pieces, each opened
 * relative to the one before.
 */
#include "OrmivaleCore/Scanning/FolderListing.hpp"

#include "OrmivaleCore/Foundation/UTF8.hpp"
#include "OrmivaleCore/Scanning/DirectoryReading.hpp"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ormivale {
namespace {

// `O_NOFOLLOW` is left out because it depends on the component: the last one refuses links, while
// the pieces before it may pass through them.
constexpr int openFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// The limit includes the terminating null, so the longest path one call takes is 4,095 bytes;
// hence the tests with `<` and `>=`.
constexpr size_t pathLimit = PATH_MAX; // 4,096 on Linux

void appendEntry(int folder, uint64_t folderMount, const char* name, uint8_t directoryType, FolderListing& listing) {
    FolderListing::Item item;
    struct statx status {};
    constexpr unsigned wanted = STATX_TYPE | STATX_NLINK | STATX_BLOCKS | STATX_BTIME | STATX_MTIME | STATX_MNT_ID;
    // A symbolic link is examined as itself and so becomes a file record, and looking at an
    // automount point does not trigger its mount.
    if (statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, wanted, &status) == 0) {
        // `stx_mask` tells which fields were really filled in; without a type there, the directory
        // entry's own type decides.
        const bool isDirectory = (status.stx_mask & STATX_TYPE) ? S_ISDIR(status.stx_mode) : directoryType == DT_DIR;
        if (status.stx_mask & STATX_BTIME) item.creationTime = clampedSeconds(status.stx_btime.tv_sec);
        if (status.stx_mask & STATX_MTIME) item.modificationTime = clampedSeconds(status.stx_mtime.tv_sec);
        // A mount root or an automount trigger by its flag, or a mount id other than the
        // folder's own. Device numbers are no guide: btrfs subvolumes have their own and are
        // read like folders. A file can be a mount root too (a bind mount of one file): its
        // space belongs to the other file system, as a mounted folder's does.
        constexpr uint64_t mountFlags = STATX_ATTR_MOUNT_ROOT | STATX_ATTR_AUTOMOUNT;
        // An attribute bit means something only where `stx_attributes_mask` says it is supported.
        const bool mountRoot = (status.stx_attributes & status.stx_attributes_mask & mountFlags) != 0;
        // A `folderMount` of 0 means unknown and skips the comparison; otherwise each entry with a
        // mount id would look like a mount point.
        const bool otherMount = folderMount != 0 && (status.stx_mask & STATX_MNT_ID) && status.stx_mnt_id != folderMount;
        if (mountRoot || otherMount) {
            item.kind = FileRecordKind::mountPoint;
        } else if (isDirectory) {
            item.kind = FileRecordKind::folder;
        } else {
            item.kind = FileRecordKind::file;
            if (status.stx_mask & STATX_BLOCKS) {
                // `stx_blocks` counts units of 512 bytes whatever the file system's block size: 8
                // blocks are 4,096 bytes, which two hard links share as 2,048 each.
                const int64_t allocated = static_cast<int64_t>(status.stx_blocks) * 512;
                const uint64_t links = (status.stx_mask & STATX_NLINK) ? status.stx_nlink : 1;
                item.allocatedSize = allocationShare(allocated, links);
            }
        }
    } else {
        // Kept with what the folder's own listing says of it: its name and, where the file
        // system gives it, whether it is a folder.
        item.kind = directoryType == DT_DIR ? FileRecordKind::folder : FileRecordKind::file;
    }
    const size_t length = std::strlen(name);
    listing.nameBytes.insert(listing.nameBytes.end(), name, name + length);
    // Taken after the bytes are inserted: the names "a" and "bcd" give the ends 1 and 4.
    item.nameEnd = listing.nameBytes.size();
    listing.byteCount += item.allocatedSize;
    listing.items.push_back(item);
}

// Opens the last component of a long path's parent piece by piece and examines the item there.
int statxLongPath(std::string_view path, int flags, unsigned mask, struct statx* status) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const std::string name(path.substr(slash + 1));
    // With the only slash in front, the parent slice would be empty and yield `AT_FDCWD`, so the
    // root is opened directly.
    const int parent = slash == 0 ? open("/", openFlags) : openFolderInPieces(path.substr(0, slash));
    if (parent < 0 || parent == AT_FDCWD) return -1;
    const FileDescriptor closer(parent);
    // A path ending in a slash leaves no name; "." then examines the opened folder itself.
    return statx(parent, name.empty() ? "." : name.c_str(), flags, mask, status);
}

} // namespace

uint32_t clampedSeconds(int64_t seconds) {
    if (seconds <= 0) return 0;
    if (seconds > int64_t{UINT32_MAX}) return UINT32_MAX;
    return static_cast<uint32_t>(seconds);
}

int64_t allocationShare(int64_t allocatedSize, uint64_t linkCount) {
    if (linkCount <= 1 || allocatedSize <= 0) return allocatedSize;
    const uint64_t size = static_cast<uint64_t>(allocatedSize);
    // Adding the remainder separately avoids the overflow that `size + linkCount - 1` could cause.
    // 10 bytes over 3 links give 3 + 1 = 4, so the shares can sum to slightly more than the
    // allocation.
    return static_cast<int64_t>(size / linkCount + (size % linkCount != 0 ? 1 : 0));
}

// `index` must be below `items.size()`. The view points into `nameBytes` and is invalid once that
// array reallocates.
std::string_view FolderListing::nameBytesOf(size_t index) const {
    const size_t start = index == 0 ? 0 : items[index - 1].nameEnd;
    return std::string_view(reinterpret_cast<const char*>(nameBytes.data()) + start, items[index].nameEnd - start);
}

std::string FolderListing::name(size_t index) const { return decodeUTF8Replacing(nameBytesOf(index)); }

// `target` must be another listing, since the inserted bytes are a view into this one's
// `nameBytes`.
void FolderListing::appendCopy(size_t index, FolderListing& target) const {
    const std::string_view bytes = nameBytesOf(index);
    target.nameBytes.insert(target.nameBytes.end(), bytes.begin(), bytes.end());
    Item item = items[index];
    item.nameEnd = target.nameBytes.size();
    target.byteCount += item.allocatedSize;
    target.items.push_back(item);
}

FolderListing FolderListing::removing(const std::set<std::string>& names) const {
    FolderListing result;
    result.nameBytes.reserve(nameBytes.size());
    result.items.reserve(items.size());
    for (size_t index = 0; index < items.size(); ++index) {
        // The match is on the repaired name, but the copy keeps the exact bytes.
        if (names.count(name(index)) != 0) continue;
        appendCopy(index, result);
    }
    return result;
}

std::pair<std::vector<size_t>, FolderListing> FolderListing::subfolders() const {
    std::vector<size_t> offsets;
    FolderListing listing;
    for (size_t index = 0; index < items.size(); ++index) {
        if (items[index].kind != FileRecordKind::folder) continue;
        // Kinds file, folder, mount point, folder give the offsets 1 and 3, so entry i of the new
        // listing is item `offsets[i]` here.
        offsets.push_back(index);
        appendCopy(index, listing);
    }
    return {std::move(offsets), std::move(listing)};
}

int openFolder(std::string_view path) {
    if (path.size() < pathLimit && path.find('\0') == std::string_view::npos) {
        const std::string terminated(path);
        const int descriptor = open(terminated.c_str(), openFlags | O_NOFOLLOW);
        // Other errors are final; only a path the system finds too long is tried again in pieces.
        if (descriptor >= 0 || errno != ENAMETOOLONG) return descriptor;
    } else if (path.find('\0') != std::string_view::npos) {
        // A null byte inside the path would end the C string early and open a different folder.
        errno = EINVAL;
        return -1;
    }
    return openFolderInPieces(path);
}

int openFolderInPieces(std::string_view path) {
    if (path.empty()) return AT_FDCWD;
    if (path.find('\0') != std::string_view::npos) {
        errno = EINVAL;
        return -1;
    }
    int base = AT_FDCWD;
    size_t start = 0;
    while (true) {
        const size_t remaining = path.size() - start;
        size_t pieceEnd = path.size();
        if (remaining >= pathLimit) {
            // The last slash among the next PATH_MAX − 1 bytes after the piece's first byte.
            const std::string_view window = path.substr(start + 1, pathLimit - 1);
            const size_t slash = window.rfind('/');
            if (slash == std::string_view::npos) {
                if (base != AT_FDCWD) close(base);
                errno = ENAMETOOLONG;
                return -1;
            }
            pieceEnd = start + 1 + slash;
        }
        const std::string piece(path.substr(start, pieceEnd - start));
        const bool isLast = path.find_first_not_of('/', pieceEnd) == std::string_view::npos;
        // Only the final component is refused as a link: the pieces before it stand for
        // components a one-call open would have resolved as well.
        const int opened = openat(base, piece.c_str(), openFlags | (isLast ? O_NOFOLLOW : 0));
        // Saved because `close` may overwrite `errno`. The previous folder can be closed now, as
        // the new descriptor does not depend on it.
        const int openError = errno;
        if (base != AT_FDCWD) close(base);
        if (opened < 0) {
            errno = openError;
            return -1;
        }
        if (isLast) return opened;
        base = opened;
        // Skipping all slashes keeps the next piece relative; with a leading slash `openat` would
        // ignore `base` and start at the root.
        start = path.find_first_not_of('/', pieceEnd);
    }
}

Expected<FolderListing, POSIXError> listFolder(std::string_view path) {
    const int opened = openFolder(path);
    if (opened < 0 || opened == AT_FDCWD) {
        if (opened == AT_FDCWD) errno = ENOENT;
        return Unexpected(POSIXError::fromErrno());
    }
    const FileDescriptor folder(opened);
    return listOpenedFolder(folder.get());
}

Expected<FolderListing, POSIXError> listOpenedFolder(int descriptor) {
    return listOpenedFolder(descriptor, mountIdentifier(descriptor));
}

Expected<FolderListing, POSIXError> listOpenedFolder(int descriptor, uint64_t folderMount) {
    FolderListing listing;
    const int failure = readDirectoryEntries(descriptor, [&](const char* name, uint8_t type) {
        appendEntry(descriptor, folderMount, name, type, listing);
        return true;
    });
    if (failure != 0) {
        // The reader returns its error code, while `fromErrno` takes it from `errno`. The entries
        // gathered so far are dropped.
        errno = failure;
        return Unexpected(POSIXError::fromErrno());
    }
    return listing;
}

ItemTimes itemTimes(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return {};
    struct statx status {};
    constexpr int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
    constexpr unsigned mask = STATX_BTIME | STATX_MTIME;
    const std::string terminated(path);
    int result = path.size() < pathLimit ? statx(AT_FDCWD, terminated.c_str(), flags, mask, &status) : -1;
    // The size is tested first because `errno` is not set when the call above was skipped.
    if (result != 0 && (path.size() >= pathLimit || errno == ENAMETOOLONG)) {
        result = statxLongPath(path, flags, mask, &status);
    }
    if (result != 0) return {};
    ItemTimes times;
    // A time the file system does not supply stays 0, independently of the other one.
    if (status.stx_mask & STATX_BTIME) times.creation = clampedSeconds(status.stx_btime.tv_sec);
    if (status.stx_mask & STATX_MTIME) times.modification = clampedSeconds(status.stx_mtime.tv_sec);
    return times;
}

} // namespace ormivale
