/*
 * Adds up how much space an item takes and how much removing it would free. Files with one link
 * and unshared blocks go straight into the sums; hard-linked files wait in a map and block-sharing
 * files in a list, and both survive merging with other tallies. The final settlement handles links
 * before clones, because a file whose links were all seen may still join the clone list. It works
 * on a copy, so the tally itself stays unchanged.
 */
#include "OrmivaleCore/DiskSpace/SpaceTally.hpp"

#include <algorithm>
#include <unordered_map>

namespace ormivale {

void SpaceTally::add(const FileSpace& file) {
    ++fileCount;
    if (file.linkCount < 2) {
        addOnce(file);
        return;
    }
    // The first link met creates the entry with a count of 0 and later links find it, so two links
    // to one inode leave one entry with `seen` at 2.
    auto& entry = linked.try_emplace(FileKey{file.device, file.fileID}, Linked{file, 0}).first->second;
    ++entry.seen;
}

void SpaceTally::addUnmeasured(int64_t size) {
    ++unmeasuredFileCount;
    unmeasuredSize += size;
}

void SpaceTally::addOnce(const FileSpace& file) {
    if (file.mayShareBlocks) {
        clones.push_back(file);
        return;
    }
    allocatedSize += file.allocatedSize;
    freedSize += file.privateSize;
    keptBySnapshotsSize += std::max<int64_t>(0, file.allocatedSize - file.privateSize);
}

void SpaceTally::merge(const SpaceTally& other) {
    allocatedSize += other.allocatedSize;
    freedSize += other.freedSize;
    keptBySnapshotsSize += other.keptBySnapshotsSize;
    unreadableFolderCount += other.unreadableFolderCount;
    unmeasuredFileCount += other.unmeasuredFileCount;
    unmeasuredSize += other.unmeasuredSize;
    fileCount += other.fileCount;
    itemCount += other.itemCount;
    for (const auto& [key, entry] : other.linked) {
        // A new key brings its count along; for a known key only the count is added, so links met
        // in different folders still add up.
        auto [found, inserted] = linked.try_emplace(key, entry);
        if (!inserted) found->second.seen += entry.seen;
    }
    clones.insert(clones.end(), other.clones.begin(), other.clones.end());
}

SpaceBack SpaceTally::spaceBack(const std::optional<std::vector<HiddenSpace::Snapshot>>& snapshots) const {
    SpaceTally settled = *this;
    int64_t hardLinks = 0;
    for (const auto& [key, entry] : linked) {
        const FileSpace& file = entry.file;
        if (entry.seen < file.linkCount) {
            // Some links lie outside, so nothing is freed and each link seen carries a share,
            // rounded up: 4096 bytes over 3 links give 1366, or 2732 for two links seen.
            const int64_t share = (file.allocatedSize + file.linkCount - 1) / file.linkCount;
            settled.allocatedSize += entry.seen * share;
            hardLinks += entry.seen * share;
        } else {
            settled.addOnce(file);
        }
    }

    // Unread snapshots give false, but an empty list gives true, so without snapshots the shared
    // remainder counts as freed.
    const bool allPurgeable = snapshots && std::all_of(snapshots->begin(), snapshots->end(),
                                                       [](const HiddenSpace::Snapshot& s) { return s.isPurgeable; });
    SpaceBack result;
    int64_t freed = settled.freedSize;
    if (allPurgeable) {
        freed += settled.keptBySnapshotsSize;
        result.keptBySnapshotsSize = 0;
        result.inLocalSnapshotsSize = snapshots->empty() ? 0 : settled.keptBySnapshotsSize;
    } else {
        result.keptBySnapshotsSize = settled.keptBySnapshotsSize;
        result.inLocalSnapshotsSize = 0;
    }

    int64_t allocated = settled.allocatedSize;
    struct Family {
        int64_t count = 0;
        int64_t members = 0;
        std::vector<int64_t> shared;
    };
    std::vector<uint64_t> familyOrder;
    std::unordered_map<uint64_t, Family> families;
    for (const FileSpace& clone : settled.clones) {
        allocated += clone.allocatedSize;
        freed += clone.privateSize;
        const int64_t shared = std::max<int64_t>(0, clone.allocatedSize - clone.privateSize);
        if (clone.cloneCount < 2) {
            result.sharedWithClonesSize += shared;
            continue;
        }
        auto [found, inserted] = families.try_emplace(clone.cloneID, Family{clone.cloneCount, 0, {}});
        if (inserted) familyOrder.push_back(clone.cloneID);
        ++found->second.members;
        found->second.shared.push_back(shared);
    }
    for (const uint64_t id : familyOrder) {
        const Family& family = families[id];
        int64_t total = 0;
        for (const int64_t part : family.shared) total += part;
        if (family.members < family.count) {
            result.sharedWithClonesSize += total;
            continue;
        }
        // The family lies wholly inside, so its shared blocks count once, taken as the largest
        // part: parts of 100 and 80 give 80 counted again and 100 freed or shared inside.
        const int64_t largest = family.shared.empty() ? 0 : *std::max_element(family.shared.begin(), family.shared.end());
        result.countedAgainSize += total - largest;
        if (allPurgeable) freed += largest;
        else result.sharedInsideSize += largest;
    }

    result.allocatedSize = allocated;
    result.freedSize = freed;
    result.keptByHardLinksSize = hardLinks;
    result.unreadableFolderCount = unreadableFolderCount;
    result.unmeasuredFileCount = unmeasuredFileCount;
    result.unmeasuredSize = unmeasuredSize;
    result.itemCount = itemCount;
    result.snapshots = snapshots;
    return result;
}

} // namespace ormivale
