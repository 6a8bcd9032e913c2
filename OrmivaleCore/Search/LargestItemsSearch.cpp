#include "OrmivaleCore/Search/LargestItemsSearch.hpp"

#include "OrmivaleCore/FileKinds/PackageKinds.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"

#include <algorithm>
#include <queue>

namespace ormivale {

namespace {

// The index paths of the folders entered, as a tree of steps: a candidate names its folder's
// path by one entry instead of a copy, so a deep chain costs its depth once, not per candidate.
struct PathStep {
    int parent; // -1 for the searched node itself
    int index;
};
constexpr int searchedNode = -1;

std::vector<int> indexPath(const std::vector<PathStep>& steps, int folderPath, int index) {
    std::vector<int> path{index};
    for (int entry = folderPath; entry != searchedNode; entry = steps[static_cast<size_t>(entry)].parent) {
        path.push_back(steps[static_cast<size_t>(entry)].index);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// Plain ids rather than nodes: a search of a large folder queues hundreds of thousands of
// candidates, and copying a node's shared tree for each would cost more than the search.
struct Candidate {
    uint32_t item;
    uint32_t folder;
    int folderPath; // an entry of the steps, or searchedNode
    int index;
    int order;
    int64_t size;
    bool isFolder;
};

// Greater is taken first: larger size; at equal size a file or package before a folder; two
// folders by later order; two non-folders by earlier order.
struct TakenLater {
    bool operator()(const Candidate& a, const Candidate& b) const {
        if (a.size != b.size) return a.size < b.size;
        if (a.isFolder != b.isFolder) return a.isFolder;
        if (a.isFolder) return a.order < b.order;
        return a.order > b.order;
    }
};

// A folder that is not a package: its items are candidates of their own.
bool isFolderCandidate(const FileRecords& records, const FileRecords::Names& names, uint32_t id) {
    return records.kinds[id] != FileRecords::Kind::file &&
           !PackageKinds::kindOfExtension(names.bytes(names.extensionRange(id)));
}

} // namespace

LargestItemsSearch LargestItemsSearch::run(const FileNode& node, int limit) {
    LargestItemsSearch result;
    if (limit <= 0 || node.size() < 1) return result;
    const FileRecords& records = node.tree()->records();
    const auto names = records.names();
    if (!isFolderCandidate(records, names, node.id())) {
        result.paths.push_back({});
        result.visitedCount = 1;
        return result;
    }
    std::priority_queue<Candidate, std::vector<Candidate>, TakenLater> queue;
    std::vector<PathStep> steps;
    int queued = 0;
    auto enqueue = [&](uint32_t folder, const FileRecords::Folder& listing, int folderPath, int index) {
        const uint32_t item = records.order[listing.firstChild + static_cast<uint32_t>(index)];
        queue.push({item, folder, folderPath, index, queued++, records.sizes[item],
                    isFolderCandidate(records, names, item)});
    };
    if (const auto listing = records.folder(node.id()); listing.childCount > 0)
        enqueue(node.id(), listing, searchedNode, 0);
    while (result.paths.size() < static_cast<size_t>(limit) && !queue.empty()) {
        const Candidate candidate = queue.top();
        queue.pop();
        if (candidate.size < 1) break;
        ++result.visitedCount;
        const auto siblings = records.folder(candidate.folder);
        if (static_cast<uint32_t>(candidate.index) + 1 < siblings.childCount) {
            enqueue(candidate.folder, siblings, candidate.folderPath, candidate.index + 1);
        }
        if (!candidate.isFolder) {
            result.paths.push_back(indexPath(steps, candidate.folderPath, candidate.index));
        } else if (const auto listing = records.folder(candidate.item); listing.childCount > 0) {
            steps.push_back({candidate.folderPath, candidate.index});
            enqueue(candidate.item, listing, static_cast<int>(steps.size() - 1), 0);
        }
    }
    return result;
}

std::vector<std::vector<int>> largestItems(const FileNode& node, int limit) { return LargestItemsSearch::run(node, limit).paths; }

} // namespace ormivale
