#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormivale {

// Space on the scanned file system's pool that no folder of the scan shows: the pool's other
// file systems, the scanned file system's snapshots and its reserved blocks. Only what the system can tell is given;
// nothing is estimated.
struct HiddenSpace {
    // Another file system of the same pool.
    struct Part {
        std::string name;
        int64_t size = 0; // bytes it uses, always above 0
        bool operator==(const Part&) const = default;
    };

    struct Snapshot {
        std::string name;
        bool isPurgeable = false; // the system removes it on its own when it needs the room

        bool operator==(const Snapshot&) const = default;
    };

    std::vector<Part> volumes;        // largest first
    std::vector<Snapshot> snapshots;  // in the order the system lists them
    // Free blocks the file system keeps for the superuser (statvfs's free minus available, as
    // ext2, ext3 and ext4 reserve them): counted as used, shown by no folder.
    std::optional<int64_t> reservedSize;
    // The space in use that the parts above are parts of, when the volume's own capacities do not
    // hold them: a ZFS dataset's capacities count only that dataset, while its pool's other
    // datasets and its snapshots take space from the pool. None: the volume's capacities hold it.
    std::optional<int64_t> usedSize;

    // From a ZFS pool's file systems ("name<TAB>bytes used by the dataset itself<TAB>bytes used
    // with its children and snapshots" per line, as `zfs list -H -p -o name,usedbydataset,used`
    // prints them; the last column may be missing) and, optionally, the scanned file system's
    // snapshot list. The pool's own line gives `usedSize`. None when the scanned file system is
    // not in the list.
    static std::optional<HiddenSpace> fromZFS(std::string_view datasets, const std::optional<std::string>& snapshots,
                                              std::string_view scannedDataset);
    // Snapshots from `zfs list -H -o name -t snapshot` output ("pool/data@name" per line);
    // none when a line is not a snapshot name. ZFS never removes snapshots by itself, so none
    // is purgeable.
    static std::optional<std::vector<Snapshot>> snapshotsFromZFS(std::string_view list);

    bool operator==(const HiddenSpace&) const = default;
};

} // namespace ormivale
