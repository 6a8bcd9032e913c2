/*
 * Lays out small trees whose sizes make the rectangles easy to work out, and compares the geometry
 * with them. A tree is made from nested items, a TreemapGeometry is built from its root and a
 * bounds rectangle, and the results are read back in two ways: by walks over cells, folders and
 * leaves, and by questions about a point or a path of child positions. The walks take the root
 * again, so a test passes the one the geometry was built from.
 */
#include "OrmivaleCore/Search/ItemSet.hpp"
#include "OrmivaleCore/Treemap/TreemapGeometry.hpp"
#include "OrmivaleCore/Treemap/TreemapLayout.hpp"

#include "OrmivaleCore/Search/TreeFixture.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ormivale {
namespace {

using fixture::Item;
using fixture::makeTree;
using fixture::rootOf;

struct Cell {
    std::string name; // the item's name, or "+" and the first grouped position
    Rect frame;
    bool isHighlighted = false;
};

// Collects the cells in the order the geometry reports them. A cell is either an item or a group
// of smaller items, so where itemNode gives null, smallerItemsCell can be dereferenced. A group
// named +4 starts at child position 4; the number is not a count.
std::vector<Cell> cellsOf(const TreemapGeometry& geometry, const FileNode& root) {
    std::vector<Cell> cells;
    geometry.forEachCell(root, [&](const TreemapCell& cell, const Rect& frame) {
        if (const FileNode* node = cell.itemNode()) {
            cells.push_back({node->name(), frame});
        } else {
            cells.push_back({fixture::numbered("+", cell.smallerItemsCell()->from), frame});
        }
    });
    return cells;
}

void expectNear(const Rect& actual, const Rect& expected, const std::string& label, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.minX(), expected.minX(), tolerance) << label;
    EXPECT_NEAR(actual.minY(), expected.minY(), tolerance) << label;
    EXPECT_NEAR(actual.width(), expected.width(), tolerance) << label;
    EXPECT_NEAR(actual.height(), expected.height(), tolerance) << label;
}

// A root whose only child is folder "f" filling the bounds, so that "f" lies at level 1.
Item inOneFolder(std::vector<Item> children) { return Item::folder("root", {Item::folder("f", std::move(children))}); }

TEST(TreemapGeometry, FreeSpaceSplitsTheBounds) {
    // Root and free space share the width by size, the larger on the left: 100 against 300 gives
    // the root 400 × 100 / 400 = 100 points. In the sliver row free space would be 0.04 points
    // wide and gets no frame, yet the root is not stretched over it. freeSpace still reports the
    // bytes where no cell is drawn, and reports a negative amount as 0.
    const struct {
        const char* label;
        int64_t rootSize;
        int64_t freeSpace;
        Rect bounds;
        Rect rootFrame;
        std::optional<Rect> freeFrame;
        int64_t storedFree;
    } cases[] = {
        {"free space larger goes first", 100, 300, Rect(0, 0, 400, 100), Rect(300, 0, 100, 100), Rect(0, 0, 300, 100), 300},
        {"root larger goes first", 300, 100, Rect(0, 0, 400, 100), Rect(0, 0, 300, 100), Rect(300, 0, 100, 100), 100},
        {"a tie keeps the root first", 200, 200, Rect(0, 0, 400, 100), Rect(0, 0, 200, 100), Rect(200, 0, 200, 100), 200},
        {"an empty root takes everything", 0, 300, Rect(0, 0, 400, 100), Rect(0, 0, 400, 100), std::nullopt, 300},
        {"a sliver of free space is not a cell", 100000, 10, Rect(0, 0, 400, 100), Rect(0, 0, 399.96000399960006, 100),
         std::nullopt, 10},
        {"negative free space is none", 100, -5, Rect(0, 0, 400, 100), Rect(0, 0, 400, 100), std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const auto tree = makeTree(Item::folder("root", {Item::file("a", c.rootSize)}));
        const TreemapGeometry geometry(rootOf(tree), c.bounds, std::nullopt, TreemapStyle::readable, c.freeSpace);
        expectNear(geometry.frames({})[0], c.rootFrame, c.label, 1e-6);
        EXPECT_EQ(geometry.freeSpaceFrame().has_value(), c.freeFrame.has_value()) << c.label;
        if (c.freeFrame && geometry.freeSpaceFrame()) expectNear(*geometry.freeSpaceFrame(), *c.freeFrame, c.label);
        EXPECT_EQ(geometry.freeSpace(), c.storedFree) << c.label;
        EXPECT_EQ(geometry.bounds(), c.bounds) << c.label;
    }
}

TEST(TreemapGeometry, GroupsSmallChildrenIntoOneCell) {
    const auto tree = makeTree(inOneFolder({Item::file("a", 900), Item::file("b", 80), Item::file("c", 10),
                                            Item::file("d", 5), Item::file("e", 3), Item::file("g", 2)}));
    // The header takes 16 points and the other sides 1, which leaves 98 × 83 = 8134 square points
    // for 1000 bytes, or 8.134 a byte. The file a gets 98 × 0.9 = 88.2 of the width. At 5 × 8.134
    // = 40.7, d is over the least area of 36; e at 24.4 and g at 16.3 are under it and share the
    // cell that starts at position 4.
    const FileNode root = rootOf(tree);
    const TreemapGeometry geometry(root, Rect(0, 0, 100, 100), std::nullopt, TreemapStyle::readable);
    const std::vector<Cell> cells = cellsOf(geometry, root);
    const std::vector<Cell> expected = {
        {"a", Rect(1, 16, 88.2, 83)},          {"b", Rect(89.2, 16, 9.8, 66.4)},
        {"c", Rect(89.2, 82.4, 9.8, 8.3)},      {"d", Rect(89.2, 90.7, 4.9, 8.3)},
        {"+4", Rect(94.1, 90.7, 4.9, 8.3)},
    };
    ASSERT_EQ(cells.size(), expected.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i].name, expected[i].name);
        expectNear(cells[i].frame, expected[i].frame, expected[i].name, 1e-9);
    }
    // The root is level 0, the folder 1 and its cells 2. The root, f, a, b, c, d and the group
    // make 7.
    EXPECT_EQ(geometry.depth(), 2);
    EXPECT_EQ(geometry.count(), 7);
}

TEST(TreemapGeometry, SmallerItemsCellTakesTheLargestKindOfItsChildren) {
    // The grouping example at ten times the bytes, with the grouped bytes split between kinds.
    const auto tree = makeTree(inOneFolder({Item::file("a", 9000), Item::file("b", 800), Item::file("c", 100),
                                            Item::file("d", 50), Item::file("v0", 12, FileKind::video),
                                            Item::file("v1", 12, FileKind::video), Item::file("a0", 9, FileKind::audio),
                                            Item::file("a1", 9, FileKind::audio), Item::file("a2", 9, FileKind::audio)}));
    const FileNode root = rootOf(tree);
    const TreemapGeometry geometry(root, Rect(0, 0, 100, 100), std::nullopt, TreemapStyle::readable);
    std::optional<TreemapCell::SmallerItems> group;
    geometry.forEachCell(root, [&](const TreemapCell& cell, const Rect&) {
        if (const auto* smaller = cell.smallerItemsCell()) group = *smaller;
    });
    ASSERT_TRUE(group);
    EXPECT_EQ(group->from, 4);
    EXPECT_EQ(group->in.name(), "f");
    // The kind goes by summed bytes. The group's first and largest file is a video of 12 bytes,
    // against 9 for an audio file, but three audio files outweigh two videos.
    EXPECT_EQ(group->kind, FileKind::audio); // 27 bytes of audio beat 24 of video
}

TEST(TreemapGeometry, TheRootIsNeverGroupedNorChained) {
    // At the root even tiny children get cells of their own, and a single child folder is
    // drawn as a folder of its own rather than merged with the root.
    const auto tree = makeTree(Item::folder("root", {Item::file("a", 100000), Item::file("b", 10), Item::file("c", 10)}));
    const FileNode root = rootOf(tree);
    const TreemapGeometry geometry(root, Rect(0, 0, 1000, 100), std::nullopt, TreemapStyle::readable);
    const std::vector<Cell> cells = cellsOf(geometry, root);
    ASSERT_EQ(cells.size(), 1u); // b and c are under a point wide: not visible, but not grouped either
    EXPECT_EQ(cells[0].name, "a");

    const auto single = makeTree(Item::folder("root", {Item::folder("only", {Item::file("x", 10), Item::file("y", 5)})}));
    const FileNode singleRoot = rootOf(single);
    const TreemapGeometry chainless(singleRoot, Rect(0, 0, 300, 300), std::nullopt, TreemapStyle::readable);
    int folders = 0;
    // The span lists the folders that share one frame and header, outermost first. A span of one
    // shows that the root was not joined to its only child, although that child fills the whole
    // bounds.
    chainless.forEachFolder(singleRoot, [&](std::span<const FileNode> nodes, const Rect& frame,
                                            const std::optional<Rect>& header, int depth) {
        ++folders;
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(nodes[0].name(), "only");
        EXPECT_EQ(frame, Rect(0, 0, 300, 300));
        EXPECT_EQ(header, Rect(0, 0, 300, 16));
        EXPECT_EQ(depth, 1);
    });
    EXPECT_EQ(folders, 1);
}

TEST(TreemapGeometry, ExactlyOneLeftoverChildIsDrawnByItself) {
    // 1,000 bytes in a 98 × 83 contents area: scale 8.134; "e" (3 bytes) falls below 36 alone.
    const struct {
        const char* label;
        std::vector<Item> children;
        std::vector<std::string> expected;
    } cases[] = {
        {"leftover drawn", {Item::file("a", 900), Item::file("b", 80), Item::file("c", 15), Item::file("e", 5)},
         {"a", "b", "c", "e"}},
    };
    for (const auto& c : cases) {
        const auto tree = makeTree(inOneFolder(c.children));
        const FileNode root = rootOf(tree);
        const TreemapGeometry geometry(root, Rect(0, 0, 100, 100), std::nullopt, TreemapStyle::readable);
        std::vector<std::string> names;
        for (const Cell& cell : cellsOf(geometry, root)) names.push_back(cell.name);
        EXPECT_EQ(names, c.expected) << c.label;
    }
    // With a single leftover child whose cell comes out under the least side, nothing is drawn
    // for it: there is no smaller-items cell to take it.
    const auto tree = makeTree(inOneFolder({Item::file("a", 99000), Item::file("thin", 400)}));
    const FileNode root = rootOf(tree);
    // The file thin gets 98 × 400 / 99400, about 0.39 points of width by 83 of height. That is an
    // area of about 33, under 36, but with no second small child there is no group, and its own
    // cell is too narrow to draw.
    const TreemapGeometry geometry(root, Rect(0, 0, 100, 100), std::nullopt, TreemapStyle::readable);
    std::vector<std::string> names;
    for (const Cell& cell : cellsOf(geometry, root)) names.push_back(cell.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a"}));
}

TEST(TreemapGeometry, AFolderFilledByOneChildFolderChainsToIt) {
    const auto tree = makeTree(Item::folder(
        "root", {Item::folder("outer", {Item::folder("inner", {Item::file("x", 600), Item::file("y", 400)})}),
                 Item::file("z", 1000)}));
    const FileNode root = rootOf(tree);
    // outer and z both hold 1000 bytes, so they take half of the 400 points apiece. inner is the
    // only child of outer, so the two are drawn as one folder.
    const TreemapGeometry geometry(root, Rect(0, 0, 400, 200), std::nullopt, TreemapStyle::readable);
    std::vector<std::vector<std::string>> reported;
    geometry.forEachFolder(root, [&](std::span<const FileNode> nodes, const Rect& frame,
                                     const std::optional<Rect>& header, int depth) {
        std::vector<std::string> names;
        for (const FileNode& node : nodes) names.push_back(node.name());
        reported.push_back(names);
        EXPECT_EQ(frame, Rect(0, 0, 200, 200));
        EXPECT_EQ(header, Rect(0, 0, 200, 16));
        EXPECT_EQ(depth, 1);
    });
    EXPECT_EQ(reported, (std::vector<std::vector<std::string>>{{"outer", "inner"}}));
    // The inner folder's cells fill the outer folder's contents frame.
    const Rect contents = TreemapStyle::readable.contentsFrame(Rect(0, 0, 200, 200));
    // The cells have to stay inside the contents of outer and add up to their area. A second
    // header or border for inner would take some of it away, and the sum would come out short.
    double area = 0;
    for (const Cell& cell : cellsOf(geometry, root)) {
        if (cell.name == "z") continue;
        EXPECT_LE(cell.frame.maxX(), contents.maxX() + 1e-9);
        EXPECT_TRUE(cell.name == "x" || cell.name == "y") << cell.name;
        EXPECT_GE(cell.frame.minX(), contents.minX() - 1e-9);
        EXPECT_GE(cell.frame.minY(), contents.minY() - 1e-9);
        area += cell.frame.width() * cell.frame.height();
    }
    EXPECT_NEAR(area, contents.width() * contents.height(), 1e-6);
    // A hit on the shared header reports the outer folder; frames along the path go through both.
    EXPECT_EQ(geometry.hit({100, 5}), (TreemapGeometry::Hit{{0}, true}));
    EXPECT_EQ(geometry.frames(std::vector<int>{0, 0}),
              (std::vector<Rect>{Rect(0, 0, 400, 200), Rect(0, 0, 200, 200), contents}));
}

TEST(TreemapGeometry, DepthLimitAndTruncation) {
    const struct {
        const char* label;
        Item root;
        std::optional<int> maxDepth;
        // The root counts too: with depth 1 the root, f and z make 3, and without a limit x and y
        // bring it to 5.
        int count;
        int depth;
        // True when the limit leaves out something that would have been visible. In the row with
        // tiny grandchildren, f has 1 byte against 10000000, too small for a cell of its own, so
        // nothing visible was cut.
        bool isTruncated;
    } cases[] = {
        {"depth 0 with visible children", Item::folder("root", {Item::file("a", 5), Item::file("b", 5)}), 0, 1, 0, true},
        {"depth 0 with nothing visible inside", Item::folder("root", {Item::file("a", 0)}), 0, 1, 0, false},
        {"depth 0 on a file", Item::file("root", 10), 0, 1, 0, false},
        {"depth 1 cuts the folder's children",
         Item::folder("root", {Item::folder("f", {Item::file("x", 5), Item::file("y", 5)}), Item::file("z", 10)}), 1, 3, 1,
         true},
        {"depth 1 with only tiny grandchildren",
         Item::folder("root", {Item::folder("f", {Item::file("x", 1)}), Item::file("z", 10000000)}), 1, 2, 1, false},
        {"no limit", Item::folder("root", {Item::folder("f", {Item::file("x", 5), Item::file("y", 5)}), Item::file("z", 10)}),
         std::nullopt, 5, 2, false},
    };
    for (const auto& c : cases) {
        const auto tree = makeTree(c.root);
        const FileNode root = rootOf(tree);
        const TreemapGeometry geometry(root, Rect(0, 0, 200, 100), c.maxDepth, TreemapStyle::readable);
        EXPECT_EQ(geometry.count(), c.count) << c.label;
        EXPECT_EQ(geometry.depth(), c.depth) << c.label;
        EXPECT_EQ(geometry.isTruncated(), c.isTruncated) << c.label;
    }
    const auto tree = makeTree(Item::folder("root", {Item::file("a", 5), Item::file("b", 5)}));
    // A folder at the depth limit is drawn as one cell, so at depth 0 the root itself is the cell
    // and its files are not reported.
    const TreemapGeometry geometry(rootOf(tree), Rect(0, 0, 200, 100), 0, TreemapStyle::readable);
    const std::vector<Cell> cells = cellsOf(geometry, rootOf(tree));
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].name, "root");
}

TEST(TreemapGeometry, HitTesting) {
    // Folder "f" (level 1) fills the left half with a header; "z" the right half.
    std::vector<Item> inside = {Item::file("a", 5000), Item::file("b", 4000)};
    // These 600 bytes bring f to 9600, the same as z, so the edge between them falls at x = 100.
    // At 8134 / 9600 = 0.85 square points a byte, a file of 30 bytes gets about 25, under the
    // least area, so the twenty form one group.
    for (int i = 0; i < 20; ++i) inside.push_back(Item::file(fixture::numbered("s", i), 30));
    const auto tree = makeTree(Item::folder("root", {Item::folder("f", inside), Item::file("z", 9600)}));
    const FileNode root = rootOf(tree);
    const TreemapGeometry geometry(root, Rect(0, 0, 200, 100), std::nullopt, TreemapStyle::readable);

    std::optional<Rect> groupFrame;
    geometry.forEachCell(root, [&](const TreemapCell& cell, const Rect& frame) {
        if (cell.smallerItemsCell()) groupFrame = frame;
    });
    ASSERT_TRUE(groupFrame);
    // A hit is a path and a flag that is true on a folder's own header or border. Frames include
    // their minimum edges and leave out their maximum ones, so x = 100 belongs to z and x = 200 to
    // nothing. A smaller-items cell has no path of its own: it reports its folder, with the flag
    // false.
    const struct {
        const char* label;
        Point point;
        std::optional<TreemapGeometry::Hit> hit;
    } cases[] = {
        {"header", {50, 8}, TreemapGeometry::Hit{{0}, true}},
        {"left border", {0.5, 50}, TreemapGeometry::Hit{{0}, true}},
        {"bottom border", {50, 99.5}, TreemapGeometry::Hit{{0}, true}},
        {"first cell's minimum corner", {1, 16}, TreemapGeometry::Hit{{0, 0}, false}},
        {"a file at the root", {150, 50}, TreemapGeometry::Hit{{1}, false}},
        {"the shared edge belongs to the right-hand cell", {100, 50}, TreemapGeometry::Hit{{1}, false}},
        {"smaller items", {groupFrame->midX(), groupFrame->midY()}, TreemapGeometry::Hit{{0}, false}},
        {"right edge of the bounds is outside", {200, 50}, std::nullopt},
        {"outside", {-1, 50}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(geometry.hit(c.point), c.hit) << c.label;
        EXPECT_EQ(geometry.path(c.point), c.hit ? std::optional(c.hit->path) : std::nullopt) << c.label;
    }

    const auto lone = makeTree(Item::folder("root", {}));
    const TreemapGeometry empty(rootOf(lone), Rect(0, 0, 10, 10), std::nullopt, TreemapStyle::readable);
    // An empty root still covers its bounds: the hit is the root, whose path has no steps, and not
    // a miss.
    EXPECT_EQ(empty.hit({5, 5}), (TreemapGeometry::Hit{{}, false}));
    EXPECT_EQ(empty.largestItemPath(), std::vector<int>{});
}

TEST(TreemapGeometry, PathsThroughTheLayout) {
    const auto tree = makeTree(Item::folder(
        "root", {Item::folder("f", {Item::file("a", 600), Item::file("b", 400)}), Item::file("z", 900)}));
    const FileNode root = rootOf(tree);
    const TreemapGeometry geometry(root, Rect(0, 0, 190, 100), std::nullopt, TreemapStyle::readable);
    // The path takes the largest child at each level. f, at 1000, beats z, at 900, and a leads
    // inside f, although a alone, at 600, is smaller than z.
    EXPECT_EQ(geometry.largestItemPath(), (std::vector<int>{0, 0}));
    EXPECT_EQ(geometry.frames(std::vector<int>{}).size(), 1u);
    EXPECT_EQ(geometry.frames(std::vector<int>{0, 1}).size(), 3u);
    // One frame is given for the root and one per step, up to the first step that isn't there.
    // Child 7 of f is missing, so the root and f remain; a negative step ends the list the same
    // way.
    EXPECT_EQ(geometry.frames(std::vector<int>{0, 7, 1}).size(), 2u);
    EXPECT_EQ(geometry.frames(std::vector<int>{-1}).size(), 1u);
    const auto children = geometry.children(std::vector<int>{});
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].index, 0);
    EXPECT_EQ(children[1].index, 1);
    EXPECT_EQ(children[0].frame, geometry.frames(std::vector<int>{0})[1]);
    EXPECT_EQ(geometry.children(std::vector<int>{0}).size(), 2u);
    EXPECT_TRUE(geometry.children(std::vector<int>{5}).empty());
    EXPECT_TRUE(geometry.children(std::vector<int>{1}).empty());
}

TEST(TreemapGeometry, FoldersAreReportedWithTheirDepth) {
    const auto tree = makeTree(Item::folder(
        "root", {Item::folder("f", {Item::folder("g", {Item::file("a", 600), Item::file("b", 500)}), Item::file("c", 500)}),
                 Item::file("z", 1600)}));
    const FileNode root = rootOf(tree);
    const TreemapGeometry geometry(root, Rect(0, 0, 400, 400), std::nullopt, TreemapStyle::readable);
    // f holds g and c, so no chain forms: f and g are reported apart, one level below the other.
    std::vector<std::pair<std::string, int>> folders;
    geometry.forEachFolder(root, [&](std::span<const FileNode> nodes, const Rect&, const std::optional<Rect>&, int depth) {
        folders.emplace_back(nodes[0].name(), depth);
    });
    EXPECT_EQ(folders, (std::vector<std::pair<std::string, int>>{{"f", 1}, {"g", 2}}));
}

TEST(TreemapGeometry, AHundredThousandNestedFoldersLayOut) {
    const auto tree = fixture::makeChain(100000, 4096);
    const FileNode root = rootOf(tree);
    // The root, 99999 folders and the leaf make 100001. Work that called itself once per level
    // could run out of stack at this depth. The folders also have to chain: a header and border
    // apiece would take 17 points of height, and 40 levels would use up the 680.
    const TreemapGeometry geometry(root, Rect(0, 0, 1040, 680), std::nullopt, TreemapStyle::readable);
    EXPECT_EQ(geometry.count(), 100001);
    EXPECT_EQ(geometry.depth(), 100000);
    const auto path = geometry.largestItemPath();
    EXPECT_EQ(path.size(), 100000u);
    EXPECT_EQ(geometry.hit({500, 300})->path.size(), 100000u);
    int folders = 0;
    geometry.forEachFolder(root, [&](std::span<const FileNode> nodes, const Rect&, const std::optional<Rect>&, int depth) {
        ++folders;
        EXPECT_EQ(nodes.size(), 99999u); // d1 and every folder chained below it
        EXPECT_EQ(depth, 1);
    });
    EXPECT_EQ(folders, 1);
    int leaves = 0;
    geometry.forEachLeaf(root, [&](const FileNode& node, const Rect&) {
        ++leaves;
        EXPECT_EQ(node.name(), "leaf");
    });
    EXPECT_EQ(leaves, 1);
}

} // namespace
} // namespace ormivale
