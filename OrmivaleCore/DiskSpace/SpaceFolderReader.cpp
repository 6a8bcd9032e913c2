#include "OrmivaleCore/DiskSpace/SpaceFolderReader.hpp"

#include "OrmivaleCore/Scanning/DirectoryReading.hpp"
#include "OrmivaleCore/Scanning/FolderListing.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace ormivale {

namespace {

constexpr unsigned entryFacts = STATX_TYPE | STATX_NLINK | STATX_INO | STATX_BLOCKS | STATX_MNT_ID;

// What one directory entry is to the measurement.
struct SpaceEntry {
    enum class Kind { file, folder, unmeasured, skipped, unreadableFolder };
    Kind kind = Kind::skipped;
    FileSpace file;
    int64_t unmeasuredSize = 0;
};

// Examines `name` in `folder` (AT_FDCWD for a path) without following a final link, opening a
// long path's parent piece by piece.
int statxNoFollow(int folder, std::string_view name, unsigned mask, struct statx* facts) {
    const std::string text(name);
    if (::statx(folder, text.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, facts) == 0) return 0;
    if (errno != ENAMETOOLONG || folder != AT_FDCWD) return -1;
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos || slash + 1 == text.size()) return -1;
    const int parent = slash == 0 ? ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                  : openFolderInPieces(std::string_view(text).substr(0, slash));
    if (parent < 0 || parent == AT_FDCWD) return -1;
    const FileDescriptor closer(parent);
    return ::statx(parent, text.c_str() + slash + 1, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, facts);
}

int openFileNoFollow(int folder, std::string_view name) {
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const std::string text(name);
    const int fd = ::openat(folder, text.c_str(), flags);
    if (fd >= 0 || errno != ENAMETOOLONG || folder != AT_FDCWD) return fd;
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos || slash == 0) return -1;
    const int parent = openFolderInPieces(std::string_view(text).substr(0, slash));
    if (parent < 0 || parent == AT_FDCWD) return -1;
    const FileDescriptor closer(parent);
    return ::openat(parent, text.c_str() + slash + 1, flags);
}

bool isMountRootBelow(const struct statx& facts, uint64_t folderMount) {
    if ((facts.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (facts.stx_attributes & STATX_ATTR_MOUNT_ROOT)) return true;
    return folderMount != 0 && (facts.stx_mask & STATX_MNT_ID) && facts.stx_mnt_id != folderMount;
}

// The facts of a file that is not a folder: its space, unmeasured when its own blocks cannot be
// told, skipped when the file system gives no allocation.
SpaceEntry fileEntry(int folder, std::string_view name, const struct statx& facts, BlockSharing sharing) {
    SpaceEntry entry;
    if (!(facts.stx_mask & STATX_BLOCKS)) return entry;
    const int64_t allocated = int64_t(facts.stx_blocks) * 512;
    FileSpace file;
    file.device = makedev(facts.stx_dev_major, facts.stx_dev_minor);
    file.fileID = facts.stx_ino;
    file.linkCount = (facts.stx_mask & STATX_NLINK) ? int64_t(facts.stx_nlink) : 1;
    file.allocatedSize = allocated;
    file.privateSize = allocated;

    const bool isRegular = (facts.stx_mask & STATX_TYPE) && S_ISREG(facts.stx_mode);
    if (sharing == BlockSharing::unmeasurable) {
        // Without a way to tell its own blocks, a file with nothing allocated says nothing.
        if (allocated == 0) return entry;
        entry.kind = SpaceEntry::Kind::unmeasured;
        entry.unmeasuredSize = allocated;
        return entry;
    }
    if (sharing == BlockSharing::extents && isRegular && allocated > 0) {
        const int fd = openFileNoFollow(folder, name);
        std::optional<int64_t> shared;
        if (fd >= 0) {
            shared = sharedExtentBytes(fd);
            ::close(fd);
        }
        if (!shared) {
            entry.kind = SpaceEntry::Kind::unmeasured;
            entry.unmeasuredSize = allocated;
            return entry;
        }
        file.privateSize = allocated - std::min(*shared, allocated);
        file.mayShareBlocks = *shared > 0;
    }
    entry.kind = SpaceEntry::Kind::file;
    entry.file = file;
    return entry;
}

SpaceEntry readEntry(int folder, uint64_t folderMount, const char* name, uint8_t directoryType, BlockSharing sharing) {
    struct statx facts {};
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, entryFacts, &facts) != 0) {
        // Gone since the listing, or not examinable: a folder we cannot look into is unreadable.
        SpaceEntry entry;
        if (directoryType == DT_DIR && errno != ENOENT) entry.kind = SpaceEntry::Kind::unreadableFolder;
        return entry;
    }
    const bool isDirectory = (facts.stx_mask & STATX_TYPE) ? S_ISDIR(facts.stx_mode) : directoryType == DT_DIR;
    // Another mount's files are not freed by deleting this item, whether a folder or a single
    // file is mounted there (a mount point cannot be deleted at all).
    if (isMountRootBelow(facts, folderMount)) {
        SpaceEntry entry;
        entry.kind = SpaceEntry::Kind::skipped;
        return entry;
    }
    if (isDirectory) {
        SpaceEntry entry;
        entry.kind = SpaceEntry::Kind::folder;
        return entry;
    }
    return fileEntry(folder, name, facts, sharing);
}

void apply(const SpaceEntry& entry, SpaceTally& tally) {
    switch (entry.kind) {
    case SpaceEntry::Kind::file:
        tally.add(entry.file);
        break;
    case SpaceEntry::Kind::unmeasured:
        tally.addUnmeasured(entry.unmeasuredSize);
        break;
    case SpaceEntry::Kind::unreadableFolder:
        ++tally.unreadableFolderCount;
        break;
    case SpaceEntry::Kind::folder:
    case SpaceEntry::Kind::skipped:
        break;
    }
}

// Folders kept open for their waiting subfolders, across every walk of the process: a quarter of
// the descriptors the process may hold, so that a wide and deep tree cannot run them out.
std::atomic<long> keptOpenCount{0};

long keptOpenLimit() {
    rlimit limits{};
    if (getrlimit(RLIMIT_NOFILE, &limits) != 0 || limits.rlim_cur == RLIM_INFINITY) return 256;
    return std::clamp<long>(long(limits.rlim_cur / 4), 4, 4096);
}

constexpr int subfolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

// An open folder needs no ancestor: letting go of it at once lets each folder close as soon as
// its last waiting subfolder is taken, however deep the chain.
ReadFolder::ReadFolder(std::shared_ptr<const ReadFolder> parent, std::string name, int descriptor)
    : parent_(descriptor >= 0 ? nullptr : std::move(parent)), name_(std::move(name)), descriptor_(descriptor) {}

ReadFolder::~ReadFolder() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        keptOpenCount.fetch_sub(1, std::memory_order_relaxed);
    }
    // Ancestors that only this folder kept go one after another, not by nested destructors.
    std::shared_ptr<const ReadFolder> ancestor = std::move(parent_);
    while (ancestor && ancestor.use_count() == 1) {
        std::shared_ptr<const ReadFolder> next = std::move(ancestor->parent_);
        ancestor = std::move(next);
    }
}

bool ReadFolder::mayKeepOpen() {
    if (keptOpenCount.fetch_add(1, std::memory_order_relaxed) < keptOpenLimit()) return true;
    keptOpenCount.fetch_sub(1, std::memory_order_relaxed);
    return false;
}

int ReadFolder::openFolderNamed(const std::string& name) const {
    if (descriptor_ >= 0) return ::openat(descriptor_, name.c_str(), subfolderFlags);
    // Closed for want of descriptors: down from the nearest open ancestor, one name at a time.
    std::vector<const std::string*> names{&name};
    const ReadFolder* folder = this;
    while (folder->descriptor_ < 0 && folder->parent_) {
        names.push_back(&folder->name_);
        folder = folder->parent_.get();
    }
    int current = folder->descriptor_ >= 0 ? ::fcntl(folder->descriptor_, F_DUPFD_CLOEXEC, 0) : openFolder(folder->name_);
    // As few calls as the path allows, each never through a link, each a piece shorter than
    // the system's path limit; name by name where the kernel cannot refuse links on the way.
    auto step = names.rbegin();
    while (step != names.rend() && current >= 0) {
        std::string piece = **step;
        for (++step; step != names.rend() && piece.size() + 1 + (*step)->size() < PATH_MAX; ++step) {
            piece.append("/").append(**step);
        }
        open_how how{};
        how.flags = subfolderFlags;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        int next = int(::syscall(SYS_openat2, current, piece.c_str(), &how, sizeof how));
        if (next < 0 && errno == ENOSYS) {
            // Without openat2, one name at a time.
            next = ::fcntl(current, F_DUPFD_CLOEXEC, 0);
            for (size_t start = 0; next >= 0 && start < piece.size();) {
                const size_t end = std::min(piece.find('/', start), piece.size());
                const int inner = ::openat(next, piece.substr(start, end - start).c_str(), subfolderFlags);
                const int saved = errno;
                ::close(next);
                errno = saved;
                next = inner;
                start = end + 1;
            }
        }
        const int saved = errno;
        ::close(current);
        errno = saved;
        current = next;
    }
    return current;
}

BlockSharing blockSharingOf(std::string_view type) {
    if (type == "btrfs" || type == "xfs" || type == "bcachefs" || type == "ocfs2" || type == "overlay")
        return BlockSharing::extents;
    if (type == "zfs") return BlockSharing::unmeasurable;
    return BlockSharing::none;
}

std::optional<int64_t> sharedExtentBytes(int fd) {
    constexpr unsigned extentsPerCall = 256;
    std::vector<uint64_t> buffer((sizeof(fiemap) + extentsPerCall * sizeof(fiemap_extent)) / sizeof(uint64_t) + 1);
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    uint64_t start = 0;
    int64_t shared = 0;
    for (;;) {
        std::memset(map, 0, sizeof(fiemap));
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = extentsPerCall;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        const unsigned mapped = std::min(map->fm_mapped_extents, extentsPerCall);
        if (mapped == 0) break;
        for (unsigned i = 0; i < mapped; ++i) {
            const fiemap_extent& extent = map->fm_extents[i];
            if (extent.fe_flags & FIEMAP_EXTENT_SHARED) shared += int64_t(std::min<uint64_t>(extent.fe_length, INT64_MAX / 2));
        }
        const fiemap_extent& last = map->fm_extents[mapped - 1];
        if (last.fe_flags & FIEMAP_EXTENT_LAST) break;
        const uint64_t next = last.fe_logical + last.fe_length;
        if (next <= start || next >= FIEMAP_MAX_OFFSET) break;
        start = next;
    }
    return shared;
}

std::optional<FileSpace> fileSpace(std::string_view path, BlockSharing sharing) {
    struct statx facts {};
    if (statxNoFollow(AT_FDCWD, path, entryFacts, &facts) != 0) return std::nullopt;
    if ((facts.stx_mask & STATX_TYPE) && S_ISDIR(facts.stx_mode)) return std::nullopt;
    const SpaceEntry entry = fileEntry(AT_FDCWD, path, facts, sharing);
    if (entry.kind != SpaceEntry::Kind::file) return std::nullopt;
    return entry.file;
}

Expected<std::optional<SpaceRead>, SpaceBackError> readSpace(const SpaceFolder& folder,
                                                            const ProtectedLocations& skipping, bool isItem,
                                                            BlockSharing sharing, const std::stop_token& stop) {
    SpaceRead read;
    if (isItem) {
        struct statx facts {};
        if (statxNoFollow(AT_FDCWD, folder.path, STATX_TYPE, &facts) != 0)
            return Unexpected(SpaceBackError::unreadable(POSIXError::fromErrno()));
        if (!S_ISDIR(facts.stx_mode)) {
            // A file mounted over another: deleting it fails, so it frees nothing.
            if (isMountRootBelow(facts, 0)) {
                read.tally.itemCount = 1;
                return std::optional<SpaceRead>(std::move(read));
            }
            const auto file = fileSpace(folder.path, sharing);
            if (!file) return std::optional<SpaceRead>();
            read.tally.add(*file);
            read.tally.itemCount = 1;
            return std::optional<SpaceRead>(std::move(read));
        }
    }

    const int fd = folder.parent ? folder.parent->openFolderNamed(folder.path) : openFolder(folder.path);
    if (fd < 0) {
        if (isItem) return Unexpected(SpaceBackError::unreadable(POSIXError::fromErrno()));
        read.tally.unreadableFolderCount = 1;
        return std::optional<SpaceRead>(std::move(read));
    }
    // Kept open for the subfolders found below, or closed at the end of the read.
    struct Closer {
        int descriptor;
        bool isKept = false;
        ~Closer() {
            if (!isKept) ::close(descriptor);
        }
    } closer{fd};
    std::shared_ptr<const ReadFolder> place;
    const auto placeForSubfolders = [&] {
        if (!place) {
            closer.isKept = ReadFolder::mayKeepOpen();
            place = std::make_shared<const ReadFolder>(folder.parent, folder.path, closer.isKept ? fd : -1);
        }
        return place;
    };

    const uint64_t folderMount = mountIdentifier(fd);

    if (stop.stop_requested()) return Unexpected(SpaceBackError::cancelled());
    bool cancelled = false;
    const int failure = readDirectoryEntries(fd, [&](const char* name, uint8_t type) {
        if (stop.stop_requested()) {
            cancelled = true;
            return false;
        }
        ++read.tally.itemCount;
        const SpaceEntry entry = readEntry(fd, folderMount, name, type, sharing);
        if (entry.kind != SpaceEntry::Kind::folder) {
            apply(entry, read.tally);
            return true;
        }
        const auto step = skipping.descend(folder.position, name);
        if (step.isProtected) {
            ++read.tally.unreadableFolderCount;
            return true;
        }
        read.folders.push_back(SpaceFolder{name, step.node, placeForSubfolders()});
        return true;
    });
    if (cancelled) return Unexpected(SpaceBackError::cancelled());
    if (failure != 0) ++read.tally.unreadableFolderCount;
    return std::optional<SpaceRead>(std::move(read));
}

} // namespace ormivale
