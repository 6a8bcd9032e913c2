#include "OrmivaleCore/Search/LargestItemsSearch.hpp"

#include "OrmivaleCore/FileKinds/PackageKinds.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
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

// What one search learns about the folders it meets, by folder row: whether a folder is a
// package (its name is read once) and the size of the largest file or package at or below it.
// The tables are allocated zeroed and only touched where the search reads, so a small search in
// a large tree costs little.
class FolderSearchFacts {
public:
    FolderSearchFacts(const FileRecords& records)
        : records_(records),
          names_(records.names()),
          largest_(zeroed<int64_t>(records.folders.size())),
          package_(zeroed<uint8_t>(records.folders.size())) {}

    // A folder that is not a package: its items are candidates of their own.
    bool isFolderCandidate(uint32_t id) {
        if (records_.kinds[id] == FileRecords::Kind::file) return false;
        const uint32_t row = records_.folderRows[id];
        if (row != FileRecords::none && package_[row] != unknown) return package_[row] == no;
        const auto extension = names_.extensionRange(id);
        const bool isPackage = !extension.isEmpty() && PackageKinds::kindOfExtension(names_.bytes(extension));
        if (row != FileRecords::none) package_[row] = isPackage ? yes : no;
        return !isPackage;
    }

    // Children stand largest first, so a folder's walk stops at the first child no larger than
    // the best found: only the heavy paths are read, never the whole subtree.
    int64_t largestItemSize(uint32_t folder) {
        if (const int64_t known = knownLargest(folder); known >= 0) return known;
        // An explicit stack: chains of nested folders can be far deeper than the thread's stack.
        struct Frame {
            uint32_t folder;
            uint32_t next;
            int64_t best;
        };
        std::vector<Frame> stack{{folder, 0, 0}};
        while (true) {
            Frame& frame = stack.back();
            const auto listing = records_.folder(frame.folder);
            bool descended = false;
            while (frame.next < listing.childCount) {
                const uint32_t child = records_.order[listing.firstChild + frame.next];
                const int64_t size = records_.sizes[child];
                if (size <= frame.best) break;
                ++frame.next;
                if (!isFolderCandidate(child)) {
                    frame.best = size;
                } else if (const int64_t known = knownLargest(child); known >= 0) {
                    frame.best = std::max(frame.best, known);
                } else {
                    stack.push_back({child, 0, 0});
                    descended = true;
                    break;
                }
            }
            if (descended) continue;
            const Frame finished = stack.back();
            stack.pop_back();
            if (const uint32_t row = records_.folderRows[finished.folder]; row != FileRecords::none)
                largest_[row] = finished.best + 1;
            if (stack.empty()) return finished.best;
            stack.back().best = std::max(stack.back().best, finished.best);
        }
    }

private:
    static constexpr uint8_t unknown = 0, no = 1, yes = 2;
    struct Free {
        void operator()(void* values) const { std::free(values); }
    };
    template <typename T>
    static std::unique_ptr<T[], Free> zeroed(size_t count) {
        auto* values = static_cast<T*>(std::calloc(std::max<size_t>(count, 1), sizeof(T)));
        if (!values) throw std::bad_alloc();
        return std::unique_ptr<T[], Free>(values);
    }

    const FileRecords& records_;
    FileRecords::Names names_;
    std::unique_ptr<int64_t[], Free> largest_; // the size plus one; 0 while unknown
    std::unique_ptr<uint8_t[], Free> package_;

    // -1 while unknown; 0 for a folder without entries.
    int64_t knownLargest(uint32_t folder) const {
        const uint32_t row = records_.folderRows[folder];
        return row == FileRecords::none ? 0 : largest_[row] - 1;
    }
};

// The size of the `limit`-th largest file or package below the folder, or 1 when it holds fewer
// non-empty ones: no folder whose largest item is smaller can add to the answer. A best-first
// walk in which a folder waits first under its own size (a bound on its largest item) and then,
// when that bound comes up, under its largest item.
int64_t cutOffSize(const FileRecords& records, FolderSearchFacts& facts, uint32_t folder, int limit) {
    enum class Stage : uint8_t { item, boundedFolder, folderToOpen };
    struct Entry {
        int64_t key;
        uint32_t item;
        uint32_t folder;
        uint32_t index;
        Stage stage;
        bool operator<(const Entry& other) const { return key < other.key; }
    };
    std::priority_queue<Entry> queue;
    auto queueChild = [&](uint32_t parent, uint32_t index) {
        const auto listing = records.folder(parent);
        if (index >= listing.childCount) return;
        const uint32_t item = records.order[listing.firstChild + index];
        queue.push({records.sizes[item], item, parent, index,
                    facts.isFolderCandidate(item) ? Stage::boundedFolder : Stage::item});
    };
    queueChild(folder, 0);
    int found = 0;
    while (!queue.empty()) {
        const Entry entry = queue.top();
        queue.pop();
        if (entry.key < 1) break;
        switch (entry.stage) {
        case Stage::item:
            if (++found == limit) return entry.key;
            queueChild(entry.folder, entry.index + 1);
            break;
        case Stage::boundedFolder:
            queueChild(entry.folder, entry.index + 1);
            queue.push({facts.largestItemSize(entry.item), entry.item, entry.folder, entry.index, Stage::folderToOpen});
            break;
        case Stage::folderToOpen:
            queueChild(entry.item, 0);
            break;
        }
    }
    return 1;
}

} // namespace

// The best-first merge of the folders' child lists, in which a folder is opened only when nothing
// outside it is larger. Where folders are larger than the largest files (an evenly spread tree)
// that alone opens nearly every folder, so a folder holding nothing as large as the answer's
// smallest item is taken from the queue like any other but never opened. Its items could never
// be listed, and the rest is queued and taken in the same relative order, so the answer and its
// order among equal sizes do not change.
LargestItemsSearch LargestItemsSearch::run(const FileNode& node, int limit) {
    LargestItemsSearch result;
    if (limit <= 0 || node.size() < 1) return result;
    const FileRecords& records = node.tree()->records();
    FolderSearchFacts facts(records);
    if (!facts.isFolderCandidate(node.id())) {
        result.paths.push_back({});
        result.visitedCount = 1;
        return result;
    }
    const int64_t cutOff = cutOffSize(records, facts, node.id(), limit);
    std::priority_queue<Candidate, std::vector<Candidate>, TakenLater> queue;
    std::vector<PathStep> steps;
    int queued = 0;
    auto enqueue = [&](uint32_t folder, const FileRecords::Folder& listing, int folderPath, int index) {
        const uint32_t item = records.order[listing.firstChild + static_cast<uint32_t>(index)];
        queue.push({item, folder, folderPath, index, queued++, records.sizes[item],
                    facts.isFolderCandidate(item)});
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
        } else if (const auto listing = records.folder(candidate.item);
                   listing.childCount > 0 && facts.largestItemSize(candidate.item) >= cutOff) {
            steps.push_back({candidate.folderPath, candidate.index});
            enqueue(candidate.item, listing, static_cast<int>(steps.size() - 1), 0);
        }
    }
    return result;
}

std::vector<std::vector<int>> largestItems(const FileNode& node, int limit) { return LargestItemsSearch::run(node, limit).paths; }

} // namespace ormivale
