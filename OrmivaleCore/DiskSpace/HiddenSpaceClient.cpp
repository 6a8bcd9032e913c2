/*
 * Finds the mount holding a folder and asks its file system what it holds outside the folders. On
 * ZFS the dataset and snapshot lists come from ZFSPool and are parsed by HiddenSpace; elsewhere
 * statvfs gives the reserved blocks alone. live wraps readLive for injection, while
 * snapshotsOfVolume is called directly and answers only about snapshots.
 */
#include "OrmivaleCore/DiskSpace/HiddenSpaceClient.hpp"

#include "OrmivaleCore/DiskSpace/ZFSPool.hpp"
#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"
#include "OrmivaleCore/Volumes/MountTable.hpp"

#include <array>

#include <sys/statvfs.h>

namespace ormivale {

namespace {

// File systems that have no snapshots of their own.
constexpr std::array snapshotlessTypes{"ext2",  "ext3",  "ext4",    "xfs",     "vfat", "msdos",   "exfat", "ntfs",
                                       "ntfs3", "f2fs",  "jfs",     "reiserfs", "tmpfs", "ramfs", "hfsplus", "udf",
                                       "iso9660", "squashfs", "minix", "fuseblk"};

} // namespace

std::optional<HiddenSpace> HiddenSpaceClient::readLive(const URL& folder) {
    const auto mount = MountTable::mountHolding(folder.standardized().path());
    if (!mount) return std::nullopt;
    if (mount->fileSystemType != "zfs") {
        // Other file systems tell only of the blocks they keep back for the superuser.
        struct statvfs info {};
        // Without a reserve there is nothing to tell, so the result is none rather than a zero.
        // The test also keeps the unsigned subtraction below from wrapping.
        if (::statvfs(mount->mountPoint.c_str(), &info) != 0 || info.f_bfree <= info.f_bavail) return std::nullopt;
        HiddenSpace space;
        // Block counts are in units of f_frsize; f_bsize stands in when that is 0. With 1000 free,
        // 800 available and 4096-byte units, 819200 bytes are reserved.
        space.reservedSize = int64_t(info.f_bfree - info.f_bavail) * int64_t(info.f_frsize ? info.f_frsize : info.f_bsize);
        return space;
    }
    if (!ZFSPool::isDatasetName(mount->source)) return std::nullopt;
    const auto datasets = ZFSPool::datasets(ZFSPool::poolOf(mount->source));
    if (!datasets) return std::nullopt;
    // The snapshot list may be none here: the datasets still give a result, with no snapshots in
    // it.
    return HiddenSpace::fromZFS(*datasets, ZFSPool::snapshots(mount->source), mount->source);
}

std::optional<std::vector<HiddenSpace::Snapshot>> HiddenSpaceClient::snapshotsOfVolume(std::string_view path) {
    const auto mount = MountTable::mountHolding(path);
    if (!mount) return std::nullopt;
    if (mount->fileSystemType == "zfs") {
        const auto list = ZFSPool::snapshots(mount->source);
        if (!list) return std::nullopt;
        return HiddenSpace::snapshotsFromZFS(*list);
    }
    // An empty list says that there are no snapshots. A type missing from the table, such as
    // btrfs, falls through to none, meaning unknown, so add a type only if it cannot have
    // snapshots.
    for (const char* type : snapshotlessTypes) {
        if (mount->fileSystemType == type) return std::vector<HiddenSpace::Snapshot>{};
    }
    return std::nullopt;
}

HiddenSpaceClient HiddenSpaceClient::live(AppEdition edition) {
    // Decided once, when the client is made: the confined closure never reaches the mount table or
    // ZFSPool.
    if (edition.isSandboxed) return HiddenSpaceClient{[](const URL&) -> std::optional<HiddenSpace> { return std::nullopt; }};
    return HiddenSpaceClient{[](const URL& folder) { return readLive(folder); }};
}

HiddenSpaceClient HiddenSpaceClient::unimplemented() {
    return HiddenSpaceClient{[](const URL&) -> std::optional<HiddenSpace> {
        reportUnimplemented("HiddenSpaceClient", "read");
        return std::nullopt;
    }};
}

} // namespace ormivale
