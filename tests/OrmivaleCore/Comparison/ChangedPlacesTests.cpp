/*
 * Checks the searches that name the items behind a folder's size or behind its change between two
 * scans. Results are paths of child positions from the node searched, and namesAt turns them into
 * names for comparison. The largest-items search is also held against a plain merge over random
 * trees, since its pruning may save work but not alter the answer or its order. The change
 * searches run on Comparison values, which scan two item trees and compare them. Children stand
 * largest first in a built tree, whatever order the items were written in, and many positions
 * below depend on that.
 */
#include "OrmivaleCore/Comparison/ScanChanges.hpp"
#include "OrmivaleCore/Search/LargestItemsSearch.hpp"

#include "OrmivaleCore/Search/TreeFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace ormivale {
namespace {

using fixture::Item;
using fixture::makeTree;
using fixture::numbered;
using fixture::rootOf;

// Each path is followed from the root, one child position per level; an empty path names the root
// itself. Positions are not checked, so the paths must come from a search of this same tree.
std::vector<std::string> namesAt(const FileNode& root, const std::vector<std::vector<int>>& paths) {
    std::vector<std::string> names;
    for (const auto& path : paths) {
        FileNode node = root;
        for (const int position : path) node = node.children()[static_cast<size_t>(position)];
        names.push_back(node.name());
    }
    return names;
}

// The sizes are 3000 for the package, 1500 for docs, 1000 for c and 0 for zero. With limit 10 the
// search visits the package, docs, c, a and b, which makes 5, and ends before the empty file. With
// limit 2 it visits the package, docs and c, so a folder counts as visited although it is not an
// answer.
TEST(LargestItems, BestFirstWithPackagesAsOneItem) {
    std::vector<Item> packaged;
    for (int i = 0; i < 3000; ++i) packaged.push_back(Item::file(numbered("part", i), 1));
    const auto tree = makeTree(Item::folder(
        "root", {Item::folder("Big.photoslibrary", packaged), Item::folder("docs", {Item::file("a", 1000), Item::file("b", 500)}),
                 Item::file("c", 1000), Item::file("zero", 0)}));
    const FileNode root = rootOf(tree);
    const struct {
        int limit;
        std::vector<std::string> names;
        int visited;
    } cases[] = {
        {10, {"Big.photoslibrary", "c", "a", "b"}, 5}, // c was queued before a: equal files go in queueing order
        {2, {"Big.photoslibrary", "c"}, 3},
        {0, {}, 0},
    };
    for (const auto& c : cases) {
        const LargestItemsSearch search = LargestItemsSearch::run(root, c.limit);
        EXPECT_EQ(namesAt(root, search.paths), c.names) << c.limit;
        EXPECT_EQ(search.visitedCount, c.visited) << c.limit;
        EXPECT_EQ(largestItems(root, c.limit), search.paths);
    }
    // A package or a file given as the start is its own single answer, written as an empty path.
    // The empty file below has no answer at all.
    EXPECT_EQ(largestItems(root.children()[0], 5), std::vector<std::vector<int>>{{}});
    EXPECT_EQ(largestItems(root.children()[2], 5), std::vector<std::vector<int>>{{}});
    EXPECT_TRUE(largestItems(root.children()[3], 5).empty());
}

// Folder f comes out first and queues its sibling y and then its child g, both of 100 bytes. The
// file y must win that tie, although x deeper down is just as large.
TEST(LargestItems, AFileGoesBeforeAFolderOfTheSameSize) {
    const auto tree = makeTree(Item::folder("root", {Item::folder("f", {Item::folder("g", {Item::file("x", 100)})}),
                                                     Item::file("y", 100)}));
    const FileNode root = rootOf(tree);
    EXPECT_EQ(largestItems(root, 5), (std::vector<std::vector<int>>{{1}, {0, 0, 0}}));
}

// The best-first merge written out plainly, opening every folder it reaches: what the search
// must answer, in the same order, however it prunes.
std::vector<std::vector<int>> largestItemsUnpruned(const FileNode& node, int limit) {
    // Items of zero bytes are not answers, so a start of that size has none.
    if (limit <= 0 || node.size() < 1) return {};
    const auto isFolder = [](const FileNode& item) { return item.isDirectory() && !item.packageKind(); };
    if (!isFolder(node)) return {{}};
    // Each candidate remembers its folder and position, so that its next sibling can be queued
    // when it is taken. The order number records when it was queued and settles ties.
    struct Candidate {
        FileNode item;
        FileNode folder;
        std::vector<int> folderPath;
        int index;
        int order;
    };
    // The standard heap keeps at its front the item that no other comes before, so this must
    // return true when a is to be taken after b. The larger size goes first, and at equal size a
    // file goes before a folder.
    const auto takenLater = [&](const Candidate& a, const Candidate& b) {
        if (a.item.size() != b.item.size()) return a.item.size() < b.item.size();
        if (isFolder(a.item) != isFolder(b.item)) return isFolder(a.item);
        // Equal files leave in the order they were queued, equal folders in the reverse order: of
        // folders numbered 3 and 5, number 5 is opened first.
        return isFolder(a.item) ? a.order < b.order : a.order > b.order;
    };
    std::vector<Candidate> queue;
    int queued = 0;
    const auto enqueue = [&](const FileNode& folder, std::vector<int> folderPath, int index) {
        queue.push_back({folder.children()[static_cast<size_t>(index)], folder, std::move(folderPath), index, queued++});
        std::push_heap(queue.begin(), queue.end(), takenLater);
    };
    // Only the first child is queued. As children stand largest first, no sibling can be larger
    // than the one before it, so each may wait until that one is taken.
    if (!node.children().empty()) enqueue(node, {}, 0);
    std::vector<std::vector<int>> paths;
    while (paths.size() < static_cast<size_t>(limit) && !queue.empty()) {
        std::pop_heap(queue.begin(), queue.end(), takenLater);
        // A copy, because the entry is removed next and enqueue may move the vector's storage.
        const Candidate c = queue.back();
        queue.pop_back();
        // The front is the largest candidate left, so once it is empty nothing after it can be an
        // answer.
        if (c.item.size() < 1) break;
        // The sibling must be queued before the children of this folder, as it then gets the lower
        // order number. This is what puts c ahead of a when both hold 1000 bytes.
        if (c.index + 1 < static_cast<int>(c.folder.children().size())) enqueue(c.folder, c.folderPath, c.index + 1);
        std::vector<int> path = c.folderPath;
        path.push_back(c.index);
        if (!isFolder(c.item)) {
            paths.push_back(std::move(path));
        } else if (!c.item.children().empty()) {
            // Position 0 exists only because the condition above has ruled out a folder without
            // children.
            enqueue(c.item, std::move(path), 0);
        }
    }
    return paths;
}

// Few distinct sizes, so that equal files and folders of the size of a file are common.
Item randomFolder(std::mt19937& random, const std::string& name, int depth) {
    std::vector<Item> children;
    // Zero to six children, so empty folders occur too, the root among them.
    const int count = static_cast<int>(random() % 7);
    for (int i = 0; i < count; ++i) {
        // The .app ending turns some of the folders into packages, which count as one item and are
        // not opened.
        const std::string childName = numbered(random() % 9 == 0 ? "bundle" : "item", i) + (random() % 9 == 0 ? ".app" : "");
        // The root has depth 0, so folders reach depth 5 at most and the ones there hold only
        // files. Without this bound the recursion would have no fixed limit.
        if (depth < 5 && random() % 3 == 0) {
            children.push_back(randomFolder(random, childName, depth + 1));
        } else {
            // Six possible sizes from 0 to 50, zero included, so that items without an answer are
            // tried as well.
            children.push_back(Item::file(childName, static_cast<int64_t>(random() % 6) * 10));
        }
    }
    return Item::folder(name, std::move(children));
}

TEST(LargestItems, PruningNeverChangesTheAnswer) {
    // The fixed seed gives the same trees in every run, so a failing round number can be
    // reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        const auto tree = makeTree(randomFolder(random, "root", 0));
        const FileNode root = rootOf(tree);
        // The small limits leave the most room for pruning, while 50 often asks for more items
        // than a tree holds.
        for (const int limit : {1, 2, 3, 5, 50}) {
            ASSERT_EQ(largestItems(root, limit), largestItemsUnpruned(root, limit)) << "round " << round << " limit " << limit;
            // The first child may be a folder, a package or a file, so this also tries starts
            // other than a root folder.
            if (!root.children().empty()) {
                const FileNode first = root.children()[0];
                ASSERT_EQ(largestItems(first, limit), largestItemsUnpruned(first, limit)) << "round " << round;
            }
        }
    }
}

// Two scans and their comparison. Members are initialised in the order they are declared, so the
// trees must stay above changes, whose initialiser reads both roots.
struct Comparison {
    std::shared_ptr<const FileTree> older;
    std::shared_ptr<const FileTree> newer;
    ScanChanges changes;
    Comparison(Item before, Item after)
        : older(makeTree(std::move(before))), newer(makeTree(std::move(after))), changes(rootOf(older), rootOf(newer)) {}
    // The newer root, because paths and places are positions in the newer tree.
    FileNode root() const { return rootOf(newer); }
};

Item changesBefore() {
    return Item::folder("root", {Item::folder("deep", {Item::folder("x", {Item::file("grows", 1000), Item::file("shrinks", 500)})}),
                                 Item::folder("Thing.xcodeproj", {Item::file("bin", 100)}),
                                 Item::folder("locked", {Item::file("in", 5)})});
}

// Against changesBefore, grows gains 10, shrinks loses 100 and the package gains 25. The folder
// fresh is new with 60 bytes, and locked can no longer be read.
Item changesAfter() {
    return Item::folder(
        "root", {Item::folder("deep", {Item::folder("x", {Item::file("grows", 1010), Item::file("shrinks", 400)})}),
                 Item::folder("fresh", {Item::file("1", 10), Item::file("2", 20), Item::file("3", 30)}),
                 Item::folder("Thing.xcodeproj", {Item::file("bin", 125)}),
                 Item::folder("locked", {}, FileRecordKind::unreadableFolder)});
}

// Ranking ignores the sign and counts a new file with its full size: 100, 30, 25, 20, 10 and 10.
// The file lost from view in the unreadable folder does not appear.
TEST(LargestChanges, RankedBySizeOfChange) {
    const Comparison comparison(changesBefore(), changesAfter());
    const FileNode root = comparison.root();
    const struct {
        int limit;
        std::vector<std::string> names;
    } cases[] = {
        {10, {"shrinks", "3", "Thing.xcodeproj", "2", "grows", "1"}},
        {5, {"shrinks", "3", "Thing.xcodeproj", "2", "grows"}}, // "grows" was met before "1"
        {1, {"shrinks"}},
        {0, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(namesAt(root, comparison.changes.largestChanges(root, c.limit)), c.names) << c.limit;
    }
    const FileNode package = root.children()[1];
    // The package was written third but holds 125 bytes against 60 in fresh, so it stands second.
    // The check guards the position used above.
    ASSERT_EQ(package.name(), "Thing.xcodeproj");
    EXPECT_EQ(comparison.changes.largestChanges(package, 5), std::vector<std::vector<int>>{{}});
    // A tree built again from the same items is a different tree, which this comparison does not
    // describe.
    EXPECT_TRUE(comparison.changes.largestChanges(rootOf(makeTree(changesAfter())), 5).empty());
    // An unchanged folder is never entered.
    const Comparison same(changesBefore(), changesBefore());
    const auto search = same.changes.largestChangesSearch(same.root(), 5);
    EXPECT_TRUE(search.paths.empty());
    EXPECT_EQ(search.openedCount, 0);
}

constexpr int64_t MB = 1000000;

// Each case asks for at most 3 places, with a threshold of a tenth of the churn but at least 1 MB.
// A place is the deepest item that explains the change: three new files of 2 MB are named instead
// of their folder. A removed file has no node in the newer tree, so its folder carries the loss.
// Growth and shrinkage that cancel out in a folder are still found inside it.
TEST(ChangedPlaces, ThePlacesThatExplainTheChange) {
    std::vector<Item> many;
    // Together 10 MB, but each file is far below the 1 MB minimum, so only their folder can be a
    // place.
    for (int i = 0; i < 10000; ++i) many.push_back(Item::file(numbered("f", i), 1000));
    const struct {
        const char* label;
        Item before;
        Item after;
        std::vector<std::string> names;
        std::vector<int64_t> bytes;
        std::vector<bool> isNew;
    } cases[] = {
        {"one grown file",
         Item::folder("root", {Item::folder("a", {Item::file("big", 10 * MB), Item::file("other", 30 * MB)})}),
         Item::folder("root", {Item::folder("a", {Item::file("big", 15 * MB), Item::file("other", 30 * MB)})}),
         {"big"}, {5 * MB}, {false}},
        {"a new folder of many small files is one place",
         Item::folder("root", {Item::file("keep", 50 * MB)}),
         Item::folder("root", {Item::file("keep", 50 * MB), Item::folder("new", many)}),
         {"new"}, {10 * MB}, {true}},
        {"three new files of 2 MB each",
         Item::folder("root", {Item::folder("a", {Item::file("keep", 1)})}),
         Item::folder("root", {Item::folder("a", {Item::file("keep", 1), Item::file("n1", 2 * MB), Item::file("n2", 2 * MB),
                                                  Item::file("n3", 2 * MB)})}),
         {"n1", "n2", "n3"}, {2 * MB, 2 * MB, 2 * MB}, {true, true, true}},
        {"a folder that lost files",
         Item::folder("root", {Item::folder("a", {Item::file("keep", 1), Item::file("gone", 5 * MB)}), Item::file("z", 20 * MB)}),
         Item::folder("root", {Item::folder("a", {Item::file("keep", 1)}), Item::file("z", 20 * MB)}),
         {"a"}, {-5 * MB}, {false}},
        {"growth beside shrinkage",
         Item::folder("root", {Item::folder("a", {Item::file("up", 3 * MB), Item::file("down", 5 * MB)})}),
         Item::folder("root", {Item::folder("a", {Item::file("up", 5 * MB), Item::file("down", 3 * MB)})}),
         {"up", "down"}, {2 * MB, -2 * MB}, {false, false}},
        {"a package is one place",
         Item::folder("root", {Item::folder("Tool.fcpbundle", {Item::file("bin", MB), Item::file("lib", MB)})}),
         Item::folder("root", {Item::folder("Tool.fcpbundle", {Item::file("bin", 4 * MB), Item::file("lib", 2 * MB)})}),
         {"Tool.fcpbundle"}, {4 * MB}, {false}},
        {"nothing changed", Item::folder("root", {Item::file("a", MB)}), Item::folder("root", {Item::file("a", MB)}), {}, {}, {}},
    };
    for (const auto& c : cases) {
        const Comparison comparison(c.before, c.after);
        const FileNode root = comparison.root();
        const auto places = comparison.changes.changedPlaces(root, 3, 0.1, MB);
        std::vector<std::vector<int>> paths;
        std::vector<int64_t> bytes;
        std::vector<bool> isNew;
        for (const auto& place : places) {
            // An empty path would mean the searched root, which is not an answer to where in it
            // something changed.
            EXPECT_FALSE(place.path.empty());
            paths.push_back(place.path);
            bytes.push_back(place.bytes);
            isNew.push_back(place.isNew);
        }
        EXPECT_EQ(namesAt(root, paths), c.names) << c.label;
        EXPECT_EQ(bytes, c.bytes) << c.label;
        EXPECT_EQ(isNew, c.isNew) << c.label;
    }
}

TEST(ChangedPlaces, ThresholdFollowsShareAndMinimum) {
    // A churn of 50 MB makes the threshold 5 MB: a 4 MB growth is no place of its own, a 46 MB one is.
    const Comparison large(Item::folder("root", {Item::folder("a", {Item::file("huge", 100 * MB), Item::file("mid", 10 * MB)})}),
                           Item::folder("root", {Item::folder("a", {Item::file("huge", 146 * MB), Item::file("mid", 14 * MB)})}));
    // The files grow by 46 MB and 4 MB, so the churn is 50 MB and a tenth of it is 5 MB, above the
    // minimum.
    const auto places = large.changes.changedPlaces(large.root(), 3, 0.1, MB);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].bytes, 46 * MB);
    // A churn of 3 MB leaves the 1 MB minimum in charge: a 1 MB change is a place.
    const Comparison small(Item::folder("root", {Item::folder("a", {Item::file("x", 10 * MB), Item::file("y", 10 * MB)})}),
                           Item::folder("root", {Item::folder("a", {Item::file("x", 12 * MB), Item::file("y", 11 * MB)})}));
    // A tenth of 3 MB is only 0.3 MB, so the minimum decides. The change of exactly 1 MB counts,
    // so the threshold itself is included.
    EXPECT_EQ(small.changes.changedPlaces(small.root(), 3, 0.1, MB).size(), 2u);
    // The files of a new folder are never visited: only the root and the folder are opened.
    std::vector<Item> many;
    for (int i = 0; i < 10000; ++i) many.push_back(Item::file(numbered("f", i), 1000));
    const Comparison added(Item::folder("root", {}), Item::folder("root", {Item::folder("new", many)}));
    const auto search = added.changes.changedPlacesSearch(added.root(), 3, 0.1, MB);
    EXPECT_EQ(search.openedCount, 2);
    ASSERT_EQ(search.places.size(), 1u);
    // Position 0 is the new folder, the root's only child.
    EXPECT_EQ(search.places[0].path, std::vector<int>{0});
}

TEST(ChangedPlaces, EqualChangesKeepTheOrderFound) {
    const Comparison comparison(
        Item::folder("root", {Item::folder("a", {Item::file("up", 4 * MB), Item::file("pad", 50 * MB)}),
                              Item::folder("b", {Item::file("down", 10 * MB)})}),
        Item::folder("root", {Item::folder("a", {Item::file("up", 6 * MB), Item::file("pad", 50 * MB)}),
                              Item::folder("b", {Item::file("down", 8 * MB)})}));
    // A share of 0 leaves just the 1 MB minimum. Both changes are 2 MB in size and differ only in
    // sign; folder a holds 56 MB against 8 MB in b, so it is met first and its growth leads.
    const auto places = comparison.changes.changedPlaces(comparison.root(), 3, 0, MB);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].bytes, 2 * MB);
    EXPECT_EQ(places[1].bytes, -2 * MB);
}

TEST(ChangedPlaces, NoPlacesForNonFolders) {
    const Comparison comparison(changesBefore(), changesAfter());
    const FileNode root = comparison.root();
    EXPECT_TRUE(comparison.changes.changedPlaces(root, 0, 0.1, 1).empty());
    EXPECT_TRUE(comparison.changes.changedPlaces(root.children()[1], 3, 0.1, 1).empty()); // a package
    // This leads through deep and x to the file grows, the larger of the two files there.
    EXPECT_TRUE(comparison.changes.changedPlaces(root.children()[0].children()[0].children()[0], 3, 0.1, 1).empty());
    EXPECT_TRUE(comparison.changes.changedPlaces(rootOf(makeTree(changesAfter())), 3, 0.1, 1).empty());
    // The same comparison and threshold do yield places for the root, so the empty answers above
    // come from the limit or the node asked about.
    EXPECT_FALSE(comparison.changes.changedPlaces(root, 3, 0.1, 1).empty());
}

} // namespace
} // namespace ormivale
