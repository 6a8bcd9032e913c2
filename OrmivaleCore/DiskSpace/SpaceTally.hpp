#pragma once

#include "OrmivaleCore/DiskSpace/FileSpace.hpp"
#include "OrmivaleCore/DiskSpace/HiddenSpace.hpp"
#include "OrmivaleCore/DiskSpace/SpaceBack.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ormivale {

// The running sums of a space-back measurement. Most files are settled as they are met; files
// with hard links and files that share blocks are kept aside and settled at the end, when it is
// known whether all their links or clones lie inside the item.
struct SpaceTally {
    struct Linked {
        FileSpace file; // the first link met
        int64_t seen = 0;
        bool operator==(const Linked&) const = default;
    };
    using FileKey = std::pair<uint64_t, uint64_t>; // device, inode

    int64_t allocatedSize = 0;
    int64_t freedSize = 0;
    int64_t keptBySnapshotsSize = 0;
    int64_t unreadableFolderCount = 0;
    int64_t unmeasuredFileCount = 0;
    int64_t unmeasuredSize = 0;
    int64_t fileCount = 0; // files with a private size, settled or kept aside
    int64_t itemCount = 0; // directory entries met below the item (1 for a single file)
    std::map<FileKey, Linked> linked;
    std::vector<FileSpace> clones;

    // Counts one file with a private size.
    void add(const FileSpace& file);
    void addUnmeasured(int64_t allocatedSize);
    // Adds another part of the same measurement (one folder's entries).
    void merge(const SpaceTally& other);

    // Settles the files kept aside, on a copy, against the volume's snapshots (none when they
    // could not be read, which counts as a snapshot that stays).
    SpaceBack spaceBack(const std::optional<std::vector<HiddenSpace::Snapshot>>& snapshots) const;

    bool operator==(const SpaceTally&) const = default;

private:
    void addOnce(const FileSpace& file);
};

} // namespace ormivale
