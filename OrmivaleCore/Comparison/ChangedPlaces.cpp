/*
 * Finds the few places below a folder that explain most of its change. It first sums the churn to
 * turn the share into a byte threshold, then walks the tree depth first with an explicit stack,
 * skipping children too small to reach that threshold. Each finished item tells its folder how
 * much of its change is accounted for, and it becomes a place itself when a large part is left and
 * nothing below it was recorded. The older sizes and removals it reads are those filled in by the
 * constructor.
 */
#include "OrmivaleCore/Comparison/ScanChanges.hpp"

#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"

#include <algorithm>
#include <cmath>

namespace ormivale {

namespace {

// Kinds other than file and folder count as plain folders here too. A package does not, so it is
// weighed as one item and never opened.
bool isPlainFolder(const FileNode& node) {
    return node.tree()->records().kinds[node.id()] != FileRecords::Kind::file && !node.packageKind();
}

int64_t magnitude(int64_t value) { return value < 0 ? -value : value; }

} // namespace

int64_t ScanChanges::changedBytes(const FileNode& node) const {
    if (!describes(node)) return 0;
    const int64_t previous = previousSizes_[node.id()];
    if (previous == unknownMarker) return 0;
    if (previous == addedMarker) return node.size();
    return node.size() - previous;
}

bool ScanChanges::mayHoldChanges(const FileNode& node) const {
    if (!describes(node)) return false;
    if (holdsChanges(node)) return true;
    const int64_t previous = previousSizes_[node.id()];
    if (previous == unknownMarker) return false;
    if (previous == addedMarker) return node.size() > 0;
    // A folder that only lost items is not in changedFolders_, so its size difference has to
    // reveal it.
    return node.size() != previous;
}

// Growth and loss do not cancel here: a folder that gained a 30-byte file and lost another of 30
// bytes has a net change of 0 but a churn of 60.
int64_t ScanChanges::churn(const FileNode& folder) const {
    if (!describes(folder)) return 0;
    int64_t total = 0;
    std::vector<FileNode> stack{folder};
    while (!stack.empty()) {
        const FileNode current = std::move(stack.back());
        stack.pop_back();
        if (const auto removal = removals_.find(current.id()); removal != removals_.end()) total += removal->second.bytes;
        for (const FileNode& child : current.children()) {
            const int64_t previous = previousSizes_[child.id()];
            if (previous == unknownMarker) continue;
            if (previous == addedMarker) {
                // A new child counts whole and is not opened, since everything inside it is new as
                // well.
                total += child.size();
            } else if (!isPlainFolder(child)) {
                total += magnitude(child.size() - previous);
            } else if (mayHoldChanges(child)) {
                stack.push_back(child);
            }
        }
    }
    return total;
}

ScanChanges::ChangedPlacesSearch ScanChanges::changedPlacesSearch(const FileNode& under, int limit, double share,
                                                                  int64_t minimumBytes) const {
    ChangedPlacesSearch result;
    if (limit <= 0 || !describes(under) || !isPlainFolder(under) || !mayHoldChanges(under)) return result;
    const int64_t total = churn(under);
    if (total <= 0) return result;
    // With a share of 0.25, a churn of 1000 and a minimum of 100 this is max(100, 250, 1) = 250.
    // The floor of 1 keeps items with no change from ever being recorded.
    const int64_t threshold =
        std::max({minimumBytes, static_cast<int64_t>(std::ceil(share * static_cast<double>(total))), int64_t(1)});

    struct Recorded {
        ChangedPlace place;
        int order;
    };
    std::vector<Recorded> recorded;
    // An item on the current walk. `sum` gathers what its finished children accounted for, and
    // `holds` tells whether a place was recorded anywhere below it.
    struct Visit {
        FileNode item;
        int64_t change; // b
        int64_t sum;
        bool holds;
        size_t next;
        size_t count; // children to go through; 0 when the item is not opened
    };
    std::vector<Visit> stack;
    // Child indices from the searched folder to the top of the stack, so between steps it is one
    // shorter than the stack.
    std::vector<int> path;
    // Files, packages and folders without changes get a count of 0, so they are finished on the
    // next turn of the loop.
    auto visit = [&](const FileNode& item) {
        size_t count = 0;
        if (isPlainFolder(item) && mayHoldChanges(item)) {
            ++result.openedCount;
            count = item.children().size();
        }
        stack.push_back({item, changedBytes(item), 0, false, 0, count});
    };
    visit(under);
    int64_t accounted = 0;
    bool holds = false;
    while (!stack.empty()) {
        Visit& top = stack.back();
        if (top.next < top.count) {
            const size_t i = top.next++;
            const FileNode child = top.item.children()[i];
            const int64_t previous = previousSizes_[child.id()];
            // An item's own change cannot exceed the larger of its two sizes. A file cut from 900
            // to 10 bytes still reaches 900, while the negative markers leave just the current
            // size.
            const int64_t reach = previous >= 0 ? std::max(child.size(), previous) : child.size();
            if (reach < threshold) continue;
            path.push_back(static_cast<int>(i));
            // The push may move the stack's storage, so `top` must not be used after this call.
            visit(child);
            continue;
        }
        // The item is done: work out what it gives back to its folder.
        const Visit done = std::move(top);
        stack.pop_back();
        if (stack.empty()) break; // the searched folder itself is never a place
        if (magnitude(done.change - done.sum) < threshold) {
            // The places below explain enough. With a threshold of 100, a change of 500 and a sum
            // of 450 leave 50, so only 450 is passed up.
            accounted = done.sum;
            holds = done.holds;
        } else if (done.holds) {
            // A place below is recorded but much is left over. The whole change is passed up as
            // accounted for, so the remainder is not charged again to a folder above.
            accounted = done.change;
            holds = true;
        } else {
            const bool isNew = previousSizes_[done.item.id()] == addedMarker;
            // Nothing below stood out: ten files grown by 30 each stay under a threshold of 100,
            // but their folder's 300 does not. The path is copied before its last index is dropped
            // below.
            recorded.push_back({ChangedPlace{path, done.change, isNew}, static_cast<int>(recorded.size())});
            accounted = done.change;
            holds = true;
        }
        path.pop_back();
        stack.back().sum += accounted;
        stack.back().holds = stack.back().holds || holds;
    }

    // Places of equal magnitude keep the order in which they were finished. The limit applies only
    // after sorting, so it drops the smallest.
    std::stable_sort(recorded.begin(), recorded.end(), [](const Recorded& a, const Recorded& b) {
        return magnitude(a.place.bytes) > magnitude(b.place.bytes);
    });
    for (size_t i = 0; i < recorded.size() && i < static_cast<size_t>(limit); ++i) {
        result.places.push_back(std::move(recorded[i].place));
    }
    return result;
}

std::vector<ScanChanges::ChangedPlace> ScanChanges::changedPlaces(const FileNode& under, int limit, double share,
                                                                  int64_t minimumBytes) const {
    return changedPlacesSearch(under, limit, share, minimumBytes).places;
}

} // namespace ormivale
