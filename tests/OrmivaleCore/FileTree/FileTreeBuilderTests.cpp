/*
 * Exercises FileTreeBuilder from an empty scan up to a fill from eight threads. Rows are written
 * inside withRecords callbacks: a folder's children are appended first, and finish is called on
 * the folder once everything below it is done, with row 0, the root, last. build then turns the
 * rows into a tree whose totals and structure are checked. keep gives a row the totals of a folder
 * in an older tree instead of children of its own.
 */
#include "OrmivaleCore/FileTree/FileTreeBuilder.hpp"

#include "TreeFixture.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace ormivale {
namespace {

using testing::TreeModel;
using Kind = FileRecordKind;

// The root's row exists before anything is appended, so finishing row 0 alone gives a one-row tree
// with zero totals. The path "/" has no last component to take a name from, so the root is named
// "/" there.
TEST(FileTreeBuilder, EmptyScansAndVolumeRoots) {
    const struct {
        const char* path;
        const char* rootName;
    } cases[] = {{"/home/user/Empty", "Empty"}, {"/", "/"}};
    for (const auto& c : cases) {
        FileTreeBuilder builder(URL::fileURL(c.path, true), 11, 22, ChangeHistoryMark{"s", 3, ""});
        builder.withRecords([](FileRecords& records) { records.finish(0); });
        const auto root = builder.build();
        EXPECT_EQ(root.name(), c.rootName);
        EXPECT_EQ(root.tree()->records().count(), 1u);
        EXPECT_TRUE(root.isDirectory());
        EXPECT_FALSE(root.isMountPoint());
        EXPECT_EQ(root.size(), 0);
        EXPECT_EQ(root.itemCount(), 0);
        EXPECT_EQ(root.url(), URL::fileURL(c.path, true));
        EXPECT_EQ(root.tree()->records().creationTimes[0], 11u);
        EXPECT_TRUE(root.scanDate().has_value());
        EXPECT_EQ(root.changesSince()->eventID, 3u);
        EXPECT_EQ(root.tree()->kinds().values, std::vector<uint8_t>{FileKindColumn::freshByte});
    }
}

TEST(FileTreeBuilder, KeepTakesOverAnOlderFoldersTotals) {
    TreeModel old;
    const int root = old.add(-1, "root", Kind::folder);
    const int kept = old.add(root, "kept", Kind::folder);
    for (int index = 0; index < 12; ++index) old.add(kept, testing::numbered("f", index), Kind::file, index < 10 ? 500 : 0);
    const auto older = testing::buildTree(old, root);
    const auto keptNode = older.children()[0];
    ASSERT_EQ(keptNode.size(), 5000);

    FileTreeBuilder builder(URL::fileURL("/scan/root", true), 0, 0, std::nullopt);
    TreeModel fresh;
    const int freshRoot = fresh.add(-1, "root", Kind::folder);
    fresh.add(freshRoot, "kept", Kind::folder);
    const auto first = builder.withRecords([&](FileRecords& records) {
        return records.appendChildren(testing::listing(fresh, freshRoot), 0);
    });
    // Row 0 is the root, so its only child gets row 1, the row that keep fills below.
    ASSERT_EQ(first, 1u);
    const auto totals = builder.keep(keptNode, 1);
    EXPECT_EQ(totals, (FileTreeBuilder::Totals{5000, 0, 12}));
    // Maps the row in the new tree to the folder's id in the older one.
    EXPECT_EQ(builder.keptFolders(), (std::unordered_map<uint32_t, uint32_t>{{1, keptNode.id()}}));
    builder.withRecords([](FileRecords& records) { records.finish(0); });
    const auto tree = builder.build();
    EXPECT_EQ(tree.children()[0].size(), 5000);
    EXPECT_EQ(tree.children()[0].itemCount(), 12);
    // The 12 files count in the totals although no rows were made for them; the root's 13 items
    // are those 12 plus kept itself.
    EXPECT_TRUE(tree.children()[0].children().empty());
    EXPECT_EQ(tree.itemCount(), 13);
    // The kept folders stay readable after building.
    EXPECT_EQ(builder.keptFolders().size(), 1u);
}

TEST(FileTreeBuilder, LaterBuildsHaveLargerGenerations) {
    FileTreeBuilder first(URL::fileURL("/a", true), 0, 0, std::nullopt);
    FileTreeBuilder second(URL::fileURL("/a", true), 0, 0, std::nullopt);
    const auto a = first.build();
    const auto b = second.build();
    EXPECT_LT(a.tree()->generation(), b.tree()->generation());
}

// The scanner fills one builder from many tasks: every subtree of the root here gets a thread
// that appends its folders and finishes them bottom-up, all at once.
TEST(FileTreeBuilder, FilledFromManyThreadsAtOnce) {
    std::mt19937 random(7);
    TreeModel model;
    const int root = model.add(-1, "root", Kind::folder);
    int counter = 0;
    std::vector<int> folders;
    for (int top = 0; top < 8; ++top) folders.push_back(model.add(root, testing::numbered("top", top), Kind::folder));
    for (int index = 0; index < 4000; ++index) {
        const int parent = folders[std::uniform_int_distribution<size_t>(0, folders.size() - 1)(random)];
        if (index % 5 == 0) {
            folders.push_back(model.add(parent, testing::numbered("d", counter++), Kind::folder));
        } else {
            model.add(parent, testing::numbered("f", counter++), Kind::file, int64_t(index % 97) * 4096);
        }
    }
    // Its kind is not folder, so the thread that reaches it appends nothing but still finishes it.
    model.add(folders[3], "locked", Kind::unreadableFolder);

    FileTreeBuilder builder(URL::fileURL("/scan/root", true), 0, 1, std::nullopt);
    // The root's children go in before any thread starts, so thread top can work out its own row
    // as first + top.
    const auto first = *builder.withRecords([&](FileRecords& records) {
        return records.appendChildren(testing::listing(model, root), 0);
    });
    std::vector<std::thread> threads;
    for (size_t top = 0; top < model[root].children.size(); ++top) {
        threads.emplace_back([&, top] {
            std::vector<std::pair<int, uint32_t>> discovered = {{model[root].children[top], first + uint32_t(top)}};
            for (size_t next = 0; next < discovered.size(); ++next) {
                // Copied out, because emplace_back below may move the vector's storage.
                const auto node = discovered[next].first;
                const auto id = discovered[next].second;
                if (model[node].kind != Kind::folder || model[node].children.empty()) continue;
                const FolderListing listing = testing::listing(model, node); // outside the lock
                const auto childFirst = *builder.withRecords([&](FileRecords& records) {
                    return records.appendChildren(listing, id);
                });
                for (size_t index = 0; index < model[node].children.size(); ++index) {
                    // Relies on appendChildren giving consecutive rows in listing order: with
                    // childFirst 20, the third child is row 22.
                    discovered.emplace_back(model[node].children[index], childFirst + uint32_t(index));
                }
            }
            // A folder is discovered before its descendants, so going backwards finishes it after
            // all the folders below it.
            for (auto item = discovered.rbegin(); item != discovered.rend(); ++item) {
                if (model[item->first].kind == Kind::file) continue;
                builder.withRecords([&](FileRecords& records) { records.finish(item->second); });
            }
        });
    }
    for (auto& thread : threads) thread.join();
    builder.withRecords([](FileRecords& records) { records.finish(0); });
    const auto tree = builder.build();
    EXPECT_EQ(testing::brokenRule(tree.tree()->records()), "");
    // Row numbers depend on how the threads interleave, so the trees are compared as canonical
    // text and not row by row.
    EXPECT_EQ(testing::canonicalText(tree.tree()->records()), testing::canonicalText(model, root));
}

} // namespace
} // namespace ormivale
