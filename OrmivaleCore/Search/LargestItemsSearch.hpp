#pragma once

#include <vector>

namespace ormivale {

class FileNode;

// The largest files at or below a node, found best first without walking the whole tree: a
// package counts as one item and is never opened; files of size 0 are never listed.
struct LargestItemsSearch {
    // Index paths from the node, largest first; equal sizes in the order they were found.
    std::vector<std::vector<int>> paths;
    // Candidates taken from the queue with a size of at least 1.
    int visitedCount = 0;

    static LargestItemsSearch run(const FileNode& node, int limit);
};

// The paths of `LargestItemsSearch::run`.
std::vector<std::vector<int>> largestItems(const FileNode& node, int limit);

} // namespace ormivale
