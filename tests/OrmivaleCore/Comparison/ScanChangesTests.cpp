/*
 * Checks how two scans are matched item by item and what is told about each node of the newer one:
 * its change in bytes, that it is new, or that nothing can be known. Most tests build an older and
 * a newer tree, often by altering baseTree, and ask one ScanChanges for single nodes, totals and
 * changed folders. Further tests cover roots of different kinds, nodes from other trees and very
 * deep nesting.
 */
#include "OrmivaleCore/Comparison/ScanChanges.hpp"

#include "OrmivaleCore/Search/TreeFixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace ormivale {

// GoogleTest finds this through the namespace of its argument, so it has to stand in ormivale and
// not in the unnamed namespace below.
void PrintTo(const ScanChanges::Change& change, std::ostream* stream) {
    switch (change.kind) {
    case ScanChanges::Change::Case::resized: *stream << "resized(" << change.bytes << ")"; break;
    case ScanChanges::Change::Case::added: *stream << "new"; break;
    case ScanChanges::Change::Case::unknown: *stream << "unknown"; break;
    }
}

namespace {

using fixture::Item;
using fixture::makeTree;
using fixture::rootOf;
using Change = ScanChanges::Change;

// The node at a path of names from the root.
FileNode at(const FileNode& root, std::initializer_list<const char*> names) {
    // An empty list of names leaves this at the root.
    FileNode node = root;
    for (const char* name : names) {
        bool found = false;
        for (const FileNode& child : node.children()) {
            if (child.name() == name) {
                node = child;
                found = true;
                break;
            }
        }
        // A missing name fails the test but does not stop it: the search goes on from the last
        // node found.
        EXPECT_TRUE(found) << name;
    }
    return node;
}

// The root holds 2150 bytes: 300 in docs, 1500 in deep, 300 in gone and 50 in same. Tests alter
// children by their position in this list, so its order matters.
Item baseTree() {
    return Item::folder(
        "root", {Item::folder("docs", {Item::file("a.txt", 100), Item::file("b.txt", 200)}),
                 Item::folder("deep", {Item::folder("x", {Item::file("grows", 1000), Item::file("shrinks", 500)})}),
                 Item::file("gone", 300), Item::file("same", 50)});
}

TEST(ScanChanges, UnchangedScansShowNoChange) {
    const auto older = makeTree(baseTree());
    const auto newer = makeTree(baseTree());
    const ScanChanges changes(rootOf(older), rootOf(newer));
    EXPECT_EQ(changes.summary(), ScanChanges::Summary{});
    EXPECT_TRUE(changes.changedFolders().empty());
    EXPECT_TRUE(changes.removals().empty());
    // Walks the whole newer tree with its own stack, so every node is asked and not just the root.
    std::vector<FileNode> stack{rootOf(newer)};
    while (!stack.empty()) {
        const FileNode node = stack.back();
        stack.pop_back();
        EXPECT_EQ(changes.change(node), Change::resized(0)) << node.name();
        for (const FileNode& child : node.children()) stack.push_back(child);
    }
}

TEST(ScanChanges, AMutatedCopy) {
    const auto older = makeTree(baseTree());
    Item mutated = baseTree();
    // grows +10, shrinks −100, "gone" removed, a new folder with three files, docs unreadable now,
    // "same" replaced by a folder of the same name.
    mutated.children[1].children[0].children[0].size = 1010;
    mutated.children[1].children[0].children[1].size = 400;
    // Removing gone at position 2 moves same from 3 to 2, which is where it is replaced below.
    // Changing the order of these steps would hit another item.
    mutated.children.erase(mutated.children.begin() + 2);
    mutated.children[0] = Item::folder("docs", {}, FileRecordKind::unreadableFolder);
    mutated.children[2] = Item::folder("same", {Item::file("inner", 7)});
    mutated.children.push_back(Item::folder("fresh", {Item::file("1", 10), Item::file("2", 20), Item::file("3", 30)}));
    const auto newer = makeTree(mutated);
    const FileNode root = rootOf(newer);
    const ScanChanges changes(rootOf(older), root);

    // The root goes from 2150 to 1477 bytes, a change of -673, which includes the 300 bytes of
    // docs that can no longer be seen. New items do not hold changes, even a new folder with
    // files, and neither does the unreadable folder.
    const struct {
        std::initializer_list<const char*> path;
        Change change;
        bool holdsChanges;
    } cases[] = {
        {{}, Change::resized(60 + 7 + 10 - 100 - 300 - 50 - 300), true},
        {{"deep"}, Change::resized(-90), true},
        {{"deep", "x"}, Change::resized(-90), true},
        {{"deep", "x", "grows"}, Change::resized(10), false},
        {{"deep", "x", "shrinks"}, Change::resized(-100), false},
        {{"fresh"}, Change::added(), false},
        {{"fresh", "2"}, Change::added(), false},
        {{"same"}, Change::added(), false},
        {{"same", "inner"}, Change::added(), false},
        {{"docs"}, Change::unknown(), false},
    };
    for (const auto& c : cases) {
        const FileNode node = at(root, c.path);
        EXPECT_EQ(changes.change(node), c.change) << node.name();
        EXPECT_EQ(changes.holdsChanges(node), c.holdsChanges) << node.name();
    }
    EXPECT_EQ(changes.previousSize(at(root, {"deep", "x", "grows"})), 1000);
    EXPECT_EQ(changes.previousSize(at(root, {"fresh"})), std::nullopt);
    EXPECT_EQ(changes.previousSize(at(root, {"docs"})), std::nullopt);

    // One file grew by 10 and one shrank by 100. The new files are the three in fresh and inner,
    // 67 bytes in all; the removed ones are gone and the old file same, 350 bytes. The files of
    // docs are not counted as removed, since an unreadable folder may still hold them.
    const ScanChanges::Summary expected{1, 10, 1, 100, 4, 67, 2, 350};
    EXPECT_EQ(changes.summary(), expected);
    EXPECT_EQ(changes.removed(root), (ScanChanges::Removal{350, 2})); // "gone" and the file "same"
    // These 300 bytes close the gap between the totals and the root: 10 - 100 + 67 - 350 gives
    // -373, and taking off 300 gives -673.
    EXPECT_EQ(changes.unknownChildren().at(root.id()), (ScanChanges::UnknownChildren{300, 0, 1}));
    // Removals alone do not mark a folder changed; the new folder marks the root.
    EXPECT_EQ(changes.changedFolders().size(), 3u);
}

TEST(ScanChanges, RemovalAloneDoesNotMarkTheFolderChanged) {
    Item mutated = baseTree();
    // Position 2 is the file gone with its 300 bytes.
    mutated.children.erase(mutated.children.begin() + 2);
    const ScanChanges changes(rootOf(makeTree(baseTree())), rootOf(makeTree(mutated)));
    EXPECT_TRUE(changes.changedFolders().empty());
    EXPECT_EQ(changes.summary().removedFileCount, 1);
    EXPECT_EQ(changes.summary().removedBytes, 300);
}

TEST(ScanChanges, NamesMatchByExactBytes) {
    const auto older = makeTree(Item::folder("root", {Item::file("Café", 10), Item::file("Readme", 20)}));
    // The bytes CC 81 are a combining accent after a plain e, so the name looks like the older one
    // but is stored differently. Letter case counts too, and sizes are equal so that only the
    // names can tell the files apart.
    const auto newer = makeTree(Item::folder("root", {Item::file("Cafe\xCC\x81", 10), Item::file("README", 20)}));
    const ScanChanges changes(rootOf(older), rootOf(newer));
    EXPECT_EQ(changes.summary().newFileCount, 2);
    EXPECT_EQ(changes.summary().removedFileCount, 2);
    for (const FileNode& child : rootOf(newer).children()) EXPECT_EQ(changes.change(child), Change::added());
}

TEST(ScanChanges, RootsOfDifferentKinds) {
    const auto file = makeTree(Item::file("thing", 40));
    const auto folder = makeTree(Item::folder("thing", {Item::file("a", 10), Item::file("b", 20)}));
    const ScanChanges changes(rootOf(file), rootOf(folder));
    // Nothing is matched between a file and a folder: the two files inside count as new with 30
    // bytes and the old file as removed with 40. The list of removals stays empty, because it is
    // kept by parent folder and a root has none.
    EXPECT_EQ(changes.summary(), (ScanChanges::Summary{0, 0, 0, 0, 2, 30, 1, 40}));
    EXPECT_TRUE(changes.removals().empty());
    EXPECT_TRUE(changes.changedFolders().empty());
    EXPECT_EQ(changes.change(rootOf(folder)), Change::added());

    // Two files as roots are matched, here as one file that shrank by 6.
    const ScanChanges files(rootOf(makeTree(Item::file("f", 10))), rootOf(makeTree(Item::file("f", 4))));
    EXPECT_EQ(files.summary(), (ScanChanges::Summary{0, 0, 1, 6, 0, 0, 0, 0}));

    const auto mounted = makeTree(Item::folder("m", {}, FileRecordKind::mountPoint));
    // What lies behind a mount point is unknown, so the older folder's two files are not counted
    // as removed.
    const ScanChanges unknown(rootOf(folder), rootOf(mounted));
    EXPECT_EQ(unknown.change(rootOf(mounted)), Change::unknown());
    EXPECT_EQ(unknown.summary(), ScanChanges::Summary{});
}

TEST(ScanChanges, ChangeOfChildrenFromAPosition) {
    // Children of "f" in order: big (new, 500), known (300, was 200), locked (unknown), tiny (10, new).
    const auto older = makeTree(Item::folder(
        "root", {Item::folder("f", {Item::file("known", 200), Item::folder("locked", {}, FileRecordKind::protectedFolder),
                                    Item::file("old", 70)})}));
    const auto newer = makeTree(Item::folder(
        "root", {Item::folder("f", {Item::file("big", 500), Item::file("known", 300),
                                    Item::folder("locked", {Item::file("in", 50)}), Item::file("tiny", 10)})}));
    const FileNode f = rootOf(newer).children()[0];
    const ScanChanges changes(rootOf(older), rootOf(newer));
    // From position 0 the sum is 500 for big, 100 for the growth of known and 10 for tiny.
    // Position 2 is locked, which adds nothing and leaves only tiny. The folder has four children,
    // so 4 and 9 lie past the end and give unknown instead of a change of zero.
    const struct {
        int from;
        Change change;
    } cases[] = {
        // Removed and unknown children are left out; new ones count fully.
        {0, Change::resized(500 + 100 + 10)},
        {1, Change::resized(100 + 10)},
        {2, Change::resized(10)},
        {3, Change::resized(10)},
        {4, Change::unknown()},
        {9, Change::unknown()},
    };
    for (const auto& c : cases) EXPECT_EQ(changes.change(f, c.from), c.change) << c.from;
}

TEST(ScanChanges, NodesOfOtherTrees) {
    const auto older = makeTree(baseTree(), std::nullopt, FileTree::Date{std::chrono::seconds(1000)});
    const auto newer = makeTree(baseTree());
    const ScanChanges changes(rootOf(older), rootOf(newer));
    // Equal items do not make a tree known: this one has a generation of its own, so its nodes get
    // the answers for unknown nodes.
    const auto third = makeTree(baseTree());
    const FileNode stranger = rootOf(third);
    EXPECT_EQ(changes.change(stranger), Change::unknown());
    EXPECT_EQ(changes.change(stranger, 0), Change::unknown());
    EXPECT_EQ(changes.previousSize(stranger), std::nullopt);
    EXPECT_FALSE(changes.holdsChanges(stranger));
    EXPECT_FALSE(changes.describes(stranger));
    EXPECT_EQ(changes.removed(stranger), ScanChanges::Removal{});
    EXPECT_TRUE(changes.describes(rootOf(newer)));
    EXPECT_TRUE(changes.isSince(rootOf(older)));
    // Same items, another scan date: a restamped older tree is not the one compared with.
    const auto restamped = makeTree(baseTree(), older->generation(), FileTree::Date{std::chrono::seconds(2000)});
    EXPECT_FALSE(changes.isSince(rootOf(restamped)));
    // A variant of the newer tree with the same generation is still described.
    const auto variant = makeTree(baseTree(), newer->generation());
    EXPECT_TRUE(changes.describes(rootOf(variant)));
    EXPECT_EQ(changes.change(rootOf(variant)), Change::resized(0));
}

TEST(ScanChanges, AHundredThousandNestedFoldersCompare) {
    // One file at the bottom of 100000 folders grows from 10 to 25 bytes. At this depth, code that
    // calls itself once per level could exhaust the stack.
    const auto older = fixture::makeChain(100000, 10);
    const auto newer = fixture::makeChain(100000, 25);
    const ScanChanges changes(rootOf(older), rootOf(newer));
    EXPECT_EQ(changes.summary().grownFileCount, 1);
    EXPECT_EQ(changes.summary().grownBytes, 15);
    EXPECT_EQ(changes.changedFolders().size(), 100000u);
    EXPECT_EQ(changes.largestChanges(rootOf(newer), 3).size(), 1u);
    const auto places = changes.changedPlaces(rootOf(newer), 3, 0.1, 1);
    ASSERT_EQ(places.size(), 1u);
    // The root is one of the 100000 folders, so 99999 steps lead to the last of them and one more
    // to the file.
    EXPECT_EQ(places[0].path.size(), 100000u);
    EXPECT_EQ(places[0].bytes, 15);
}

} // namespace
} // namespace ormivale
