/*
 * Checks what a set of found items changes in a drawn treemap: which cells are highlighted, which
 * folder frames are outlined and which frames are reported as matches. The helper draw runs the
 * cell walk, the match walk and the leaf walk over one geometry and gathers their results.
 * Expected frames are read from that same geometry, so the cases rest on the tree's shape and the
 * view's size, not on written coordinates.
 */
#include "OrmivaleCore/Search/ItemSearch.hpp"
#include "OrmivaleCore/Treemap/TreemapGeometry.hpp"

#include "OrmivaleCore/Search/TreeFixture.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using fixture::Item;
using fixture::makeTree;
using fixture::rootOf;

// f holds the grouping example (its smaller-items cell starts at "e"); h holds one child too
// small to draw and no smaller-items cell.
Item highlightTree() {
    // The sizes add up to 100000 in f and 99400 in h, so f is child 0 and h is child 1 both as
    // listed and by size. The index paths {0} and {1} in the tests rely on this.
    return Item::folder(
        "root", {Item::folder("f", {Item::file("a", 90000), Item::file("b", 8000), Item::file("c", 1000),
                                    Item::file("d", 500), Item::file("e", 300), Item::file("g", 200)}),
                 Item::folder("h", {Item::file("box", 99000), Item::file("tiny", 400)})});
}

// Each text searched for here occurs in just one name of the tree. A new item whose name contains
// "a", "f" or "g" could add matches and upset the expected lists.
ItemSet setOf(const FileNode& root, const char* query) {
    ItemFilter filter;
    filter.name = NameQuery(query);
    return ItemSearch::search(filter, root)->items;
}

struct Drawn {
    std::vector<std::string> highlighted; // cell names, "+" for a smaller-items cell
    std::vector<Rect> outlined;           // returned folder frames
    std::vector<Rect> matches;            // forEachMatch frames
};

Drawn draw(const TreemapGeometry& geometry, const FileNode& zoomed, std::vector<int> at, const ItemSet& set) {
    Drawn drawn;
    drawn.outlined = geometry.forEachCell(zoomed, at, set, [&](const TreemapCell& cell, const Rect&, bool isHighlighted) {
        if (!isHighlighted) return;
        drawn.highlighted.push_back(cell.itemNode() ? cell.itemNode()->name() : "+");
    });
    geometry.forEachMatch(zoomed, at, set, [&](const Rect& frame) { drawn.matches.push_back(frame); });
    // The leaf walk agrees with the cell walk.
    std::vector<std::string> leaves;
    const auto outlined = geometry.forEachLeaf(zoomed, at, set, [&](const FileNode& node, const Rect&, bool isHighlighted) {
        if (isHighlighted) leaves.push_back(node.name());
    });
    EXPECT_EQ(outlined, drawn.outlined);
    std::vector<std::string> cellsWithoutGroups;
    // A smaller-items cell has no node of its own, so the leaf walk cannot report it and "+" is
    // dropped before comparing.
    for (const auto& name : drawn.highlighted) {
        if (name != "+") cellsWithoutGroups.push_back(name);
    }
    EXPECT_EQ(leaves, cellsWithoutGroups);
    return drawn;
}

// The last cell of that name wins, which is enough for "+" because only f has a smaller-items
// cell. A name without a cell gives nullopt, which callers must not dereference.
std::optional<Rect> frameOf(const TreemapGeometry& geometry, const FileNode& root, const std::string& name) {
    std::optional<Rect> found;
    geometry.forEachCell(root, [&](const TreemapCell& cell, const Rect& frame) {
        const std::string cellName = cell.itemNode() ? cell.itemNode()->name() : "+";
        if (cellName == name) found = frame;
    });
    return found;
}

TEST(TreemapHighlighting, CellsFoldersAndOutlines) {
    const auto tree = makeTree(highlightTree());
    const FileNode root = rootOf(tree);
    const TreemapGeometry geometry(root, Rect(0, 0, 200, 100), std::nullopt, TreemapStyle::readable);
    const Rect f = geometry.frames(std::vector<int>{0})[1];
    const Rect h = geometry.frames(std::vector<int>{1})[1];
    ASSERT_EQ(geometry.children(std::vector<int>{0}).size(), 4u); // a to d, then the smaller items
    ASSERT_EQ(geometry.children(std::vector<int>{1}).size(), 1u); // "tiny" has no cell
    // A match is shown by the nearest thing drawn. "g" has no cell, so the "+" cell is highlighted
    // and its frame is the match; "tiny" has neither cell nor group, so its folder h is outlined
    // instead. A matched folder highlights the cells within it but yields a single match frame,
    // its own.
    const struct {
        const char* label;
        ItemSet set;
        std::vector<std::string> highlighted;
        std::vector<Rect> outlined;
        std::vector<Rect> matches;
    } cases[] = {
        {"empty set", ItemSet(), {}, {}, {}},
        {"a drawn file", setOf(root, "a"), {"a"}, {}, {*frameOf(geometry, root, "a")}},
        {"a match among the smaller items", setOf(root, "g"), {"+"}, {}, {*frameOf(geometry, root, "+")}},
        {"a match too small to draw", setOf(root, "tiny"), {}, {h}, {}},
        {"a folder and everything in it", setOf(root, "f"), {"a", "b", "c", "d", "+"}, {}, {f}},
    };
    for (const auto& c : cases) {
        const Drawn drawn = draw(geometry, root, {}, c.set);
        EXPECT_EQ(drawn.highlighted, c.highlighted) << c.label;
        EXPECT_EQ(drawn.outlined, c.outlined) << c.label;
        EXPECT_EQ(drawn.matches, c.matches) << c.label;
    }
}

TEST(TreemapHighlighting, AZoomedFolderInsideAMatch) {
    const auto tree = makeTree(highlightTree());
    const FileNode root = rootOf(tree);
    const FileNode f = root.children()[0];
    ASSERT_EQ(f.name(), "f");
    const TreemapGeometry geometry(f, Rect(0, 0, 100, 100), std::nullopt, TreemapStyle::readable);
    for (const char* query : {"f", "root"}) {
        // The path {0} places f under the search root, which is how a match on "root" above the
        // zoomed folder still reaches its cells. The match covers the whole view, so no frame is
        // reported.
        const Drawn drawn = draw(geometry, f, {0}, setOf(root, query));
        EXPECT_EQ(drawn.highlighted, (std::vector<std::string>{"a", "b", "c", "d", "e", "g"})) << query;
        EXPECT_TRUE(drawn.outlined.empty()) << query;
        EXPECT_TRUE(drawn.matches.empty()) << query;
    }
    // Zoomed elsewhere than the match: nothing shows.
    const Drawn elsewhere = draw(geometry, f, {0}, setOf(root, "tiny"));
    EXPECT_TRUE(elsewhere.highlighted.empty());
    EXPECT_TRUE(elsewhere.matches.empty());
}

} // namespace
} // namespace ormivale
