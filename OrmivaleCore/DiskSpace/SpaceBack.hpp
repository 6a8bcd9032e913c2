#pragma once

#include "OrmivaleCore/DiskSpace/HiddenSpace.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ormivale {

// What deleting an item gives back, and where every other byte of its allocation goes.
struct SpaceBack {
    int64_t allocatedSize = 0;        // the measured files' allocation, hard-link shares included
    int64_t freedSize = 0;            // what deleting the item (and emptying the Trash) gives back
    int64_t inLocalSnapshotsSize = 0; // held by snapshots the system may remove, counted as freed
    int64_t countedAgainSize = 0;     // shared among clones inside the item, counted more than once
    int64_t sharedInsideSize = 0;     // shared by a clone family wholly inside, also held by snapshots
    int64_t sharedWithClonesSize = 0; // shared with files outside the item or with snapshots
    int64_t keptBySnapshotsSize = 0;  // held by snapshots that stay
    int64_t keptByHardLinksSize = 0;  // shares of hard-linked files with links outside the item
    int64_t unreadableFolderCount = 0;
    int64_t unmeasuredFileCount = 0;
    int64_t unmeasuredSize = 0;
    int64_t itemCount = 0;
    std::optional<std::vector<HiddenSpace::Snapshot>> snapshots; // none when they could not be read

    int64_t keptSize() const { return allocatedSize - freedSize; }
    bool isPartial() const { return unreadableFolderCount > 0 || unmeasuredFileCount > 0; }

    bool operator==(const SpaceBack&) const = default;
};

} // namespace ormivale
