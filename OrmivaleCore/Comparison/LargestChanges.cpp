/*
 * Lists the files and packages with the largest changes at or below a node, as index paths. A
 * depth-first walk feeds a heap of at most `limit` entries with the smallest on top; once it is
 * full, a newcomer must beat that entry, and folders too small to hold such a change are not
 * opened. Removed items have no position in the newer tree, so they never appear themselves.
 */
#include "OrmivaleCore/Comparison/ScanChanges.hpp"

#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"

#include <algorithm>
#include <queue>

namespace ormivale {

namespace {

struct RankedChange {
    int64_t bytes;
    int order;
    std::vector<int> path;
};

// The smallest kept change on top: fewer bytes, or at equal bytes the one admitted later.
struct SmallestOnTop {
    // The queue puts the element that orders last on top, so the comparison is reversed: fewer
    // bytes must order later.
    bool operator()(const RankedChange& a, const RankedChange& b) const {
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        return a.order < b.order;
    }
};

bool isFolderNotPackage(const FileNode& node) {
    return node.tree()->records().kinds[node.id()] == FileRecords::Kind::folder && !node.packageKind();
}

bool isFileOrPackage(const FileNode& node) {
    return node.tree()->records().kinds[node.id()] == FileRecords::Kind::file || node.packageKind().has_value();
}

} // namespace

ScanChanges::LargestChangesSearch ScanChanges::largestChangesSearch(const FileNode& under, int limit) const {
    LargestChangesSearch result;
    if (limit <= 0 || !describes(under)) return result;
    const FileRecords& records = under.tree()->records();
    auto changeSize = [&](uint32_t id) -> int64_t {
        const int64_t previous = previousSizes_[id];
        if (previous == unknownMarker) return 0;
        if (previous == addedMarker) return records.sizes[id];
        const int64_t difference = records.sizes[id] - previous;
        return difference < 0 ? -difference : difference;
    };
    if (isFileOrPackage(under)) {
        // An empty path stands for the searched node itself.
        if (changeSize(under.id()) > 0) result.paths.push_back({});
        return result;
    }
    // A new folder is let through by its marker, because the comparison records its parent in
    // changedFolders_ and not the folder itself.
    if (records.kinds[under.id()] == FileRecords::Kind::folder && change(under) != Change::added() &&
        !holdsChanges(under)) {
        return result;
    }

    std::priority_queue<RankedChange, std::vector<RankedChange>, SmallestOnTop> kept;
    int admitted = 0;
    const size_t capacity = static_cast<size_t>(limit);
    struct Open {
        FileNode folder;
        size_t next;
        size_t count;
    };
    std::vector<Open> stack;
    std::vector<int> path;
    auto open = [&](const FileNode& folder) {
        ++result.openedCount;
        stack.push_back({folder, 0, static_cast<size_t>(folder.children().size())});
    };
    open(under);
    while (!stack.empty()) {
        Open& top = stack.back();
        if (top.next >= top.count) {
            stack.pop_back();
            // The starting folder added no index, so nothing is removed when it is the one that
            // closes.
            if (!path.empty() && !stack.empty()) path.pop_back();
            continue;
        }
        // Advanced before a child is opened, because that push may move the stack and leave `top`
        // dangling.
        const size_t i = top.next++;
        const FileNode child = top.folder.children()[static_cast<int>(i)];
        const uint32_t id = child.id();
        if (isFileOrPackage(child)) {
            const int64_t size = changeSize(id);
            if (size <= 0) continue;
            if (kept.size() >= capacity) {
                // Ties go to the earlier entry. With a limit of 2 and 50 and 30 kept, another 30
                // is dropped while a 40 replaces the 30.
                if (kept.top().bytes >= size) continue;
                kept.pop();
            }
            std::vector<int> childPath = path;
            childPath.push_back(static_cast<int>(i));
            kept.push({size, admitted++, std::move(childPath)});
            continue;
        }
        // Items that are neither file, package nor folder are passed over.
        if (!isFolderNotPackage(child)) continue;
        const int64_t previous = previousSizes_[id];
        if (previous != addedMarker && !changedFolders_.contains(id)) continue;
        // The larger of the folder's two sizes bounds a change inside it, provided its size covers
        // its contents. If the smallest kept change is 500, a folder of 400 now and 450 before is
        // skipped. A marker is negative and never wins the maximum.
        if (kept.size() >= capacity && kept.top().bytes >= std::max({records.sizes[id], previous, int64_t(0)})) continue;
        path.push_back(static_cast<int>(i));
        open(child);
    }

    std::vector<RankedChange> changes;
    changes.reserve(kept.size());
    while (!kept.empty()) {
        changes.push_back(kept.top());
        kept.pop();
    }
    // Admission numbers are unique, so the order is fully determined even among equal sizes.
    std::sort(changes.begin(), changes.end(), [](const RankedChange& a, const RankedChange& b) {
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        return a.order < b.order;
    });
    for (auto& change : changes) result.paths.push_back(std::move(change.path));
    return result;
}

std::vector<std::vector<int>> ScanChanges::largestChanges(const FileNode& under, int limit) const {
    return largestChangesSearch(under, limit).paths;
}

} // namespace ormivale
