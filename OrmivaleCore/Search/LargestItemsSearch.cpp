#include "OrmivaleCore/Search/LargestItemsSearch.hpp"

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

struct Candidate {
    FileNode item;
    FileNode folder;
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

bool isFolderCandidate(const FileNode& node) {
    return node.tree()->records().kinds[node.id()] != FileRecords::Kind::file && !node.packageKind();
}

} // namespace

LargestItemsSearch LargestItemsSearch::run(const FileNode& node, int limit) {
    LargestItemsSearch result;
    if (limit <= 0 || node.size() < 1) return result;
    if (!isFolderCandidate(node)) {
        result.paths.push_back({});
        result.visitedCount = 1;
        return result;
    }
    std::priority_queue<Candidate, std::vector<Candidate>, TakenLater> queue;
    std::vector<PathStep> steps;
    int queued = 0;
    auto enqueue = [&](const FileNode& folder, int folderPath, int index) {
        FileNode item = folder.children()[index];
        const int64_t size = item.size();
        const bool isFolder = isFolderCandidate(item);
        queue.push({std::move(item), folder, folderPath, index, queued++, size, isFolder});
    };
    if (!node.children().empty()) enqueue(node, searchedNode, 0);
    while (result.paths.size() < static_cast<size_t>(limit) && !queue.empty()) {
        Candidate candidate = queue.top();
        queue.pop();
        if (candidate.size < 1) break;
        ++result.visitedCount;
        if (candidate.index + 1 < candidate.folder.children().size()) {
            enqueue(candidate.folder, candidate.folderPath, candidate.index + 1);
        }
        if (!candidate.isFolder) {
            result.paths.push_back(indexPath(steps, candidate.folderPath, candidate.index));
        } else if (!candidate.item.children().empty()) {
            steps.push_back({candidate.folderPath, candidate.index});
            enqueue(candidate.item, static_cast<int>(steps.size() - 1), 0);
        }
    }
    return result;
}

std::vector<std::vector<int>> largestItems(const FileNode& node, int limit) { return LargestItemsSearch::run(node, limit).paths; }

} // namespace ormivale
