/*
 * Checks that editing a finished tree gives the same result as building it again. Grafts and
 * removals return a new tree and leave the replaced rows behind as garbage, until a graft through
 * the root compacts them away. The random test applies edit after edit and compares each result
 * with a compacted rebuild; the smaller tests fix exact counts, the compaction rule, kinds read
 * from file contents and lookups by URL. Record ids hold only within one set of rows, so trees
 * with different rows are compared by position, path or text.
 */
#include "OrmivaleCore/FileTree/FileTree.hpp"

#include "TreeFixture.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::TreeModel;
using Kind = FileRecordKind;

// Items of trees built on this URL lie below /scan/root, which the URLs and paths written out in
// the tests rely on.
const URL rootURL = URL::fileURL("/scan/root", true);

// The same tree made from scratch: its records compacted and a kind column built anew.
FileNode rebuilt(const FileNode& root) {
    const auto& tree = *root.tree();
    // Compacting leaves out the dead rows, so an item's id here can differ from its id in the
    // edited tree.
    return FileTree::make(tree.records().compacted(), tree.rootURL(), tree.scanDate(), tree.changesSince())->root();
}

// Turns the candidate ids into paths, which stay comparable when the ids differ, and the set makes
// their order irrelevant.
std::set<std::string> candidateURLs(const FileNode& root) {
    std::set<std::string> urls;
    for (const uint32_t id : root.tree()->kinds().contentCandidates) urls.insert(root.tree()->node(id).url().path());
    return urls;
}

// Every item's kind byte and per-kind totals in an edited tree, against a fresh build.
void expectSameAsRebuilt(const FileNode& edited, const std::string& label) {
    const FileNode fresh = rebuilt(edited);
    // The paired walk below indexes both trees by the same positions, so it needs equal shapes. A
    // failing ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(testing::treeText(edited), testing::treeText(fresh)) << label;
    EXPECT_EQ(edited.tree()->kinds().totals, fresh.tree()->kinds().totals) << label;
    EXPECT_EQ(candidateURLs(edited), candidateURLs(fresh)) << label;
    EXPECT_EQ(testing::brokenRule(edited.tree()->records()), "") << label;
    std::vector<std::pair<FileNode, FileNode>> pending = {{edited, fresh}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        // Each side is asked with its own id, since the same item may sit in different rows.
        ASSERT_EQ(a.tree()->kindTotals(a.id()), b.tree()->kindTotals(b.id())) << label << " " << a.url().path();
        for (int position = 0; position < a.children().size(); ++position) {
            pending.emplace_back(a.children()[position], b.children()[position]);
        }
    }
}

// Six random trees get up to ten edits each, and every edit works on the result of the one before,
// so garbage and stored totals carry over from edit to edit.
TEST(FileTreeEdits, RandomGraftsAndRemovalsMatchAFreshBuild) {
    std::mt19937 random(424242);
    // Draws from 0 to count - 1. count must not be 0, because the subtraction would wrap to the
    // largest size_t.
    const auto pick = [&](size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); };
    // Runs on across rounds and rereads, so a newly grown name cannot clash with that of a kept
    // folder.
    int counter = 0;
    const std::vector<std::string> names = {".png", ".mp4", ".qqq", "", ".mp3"};
    const std::vector<std::string> folderNames = {"", "Cache", ".photoslibrary", ".logicx"};
    // Adds the given number of items below parent, each in a random folder among parent and those
    // added so far. About one item in five is a folder.
    const auto grow = [&](TreeModel& model, int parent, int items) {
        std::vector<int> folders = {parent};
        for (int index = 0; index < items; ++index) {
            const int folder = folders[pick(folders.size())];
            if (pick(5) == 0) {
                folders.push_back(model.add(folder, testing::numbered("d", counter++) + folderNames[pick(folderNames.size())],
                                            pick(15) == 0 ? Kind::unreadableFolder : Kind::folder));
                // An unreadable folder is taken off the list again, so nothing is ever put inside
                // it.
                if (model[folders.back()].kind != Kind::folder) folders.pop_back();
            } else {
                // About a third of the files get 262,144 to 263,143 bytes, the rest at most
                // 49,999, so each name ending occurs with both large and small sizes.
                const int64_t size = pick(3) == 0 ? 262'144 + int64_t(pick(1000)) : int64_t(pick(50'000));
                model.add(folder, testing::numbered("f", counter++) + names[pick(names.size())], Kind::file, size);
            }
        }
    };

    int storedTotalsSeen = 0;
    for (int round = 0; round < 6; ++round) {
        TreeModel model;
        const int root = model.add(-1, "root", Kind::folder);
        grow(model, root, 3000); // large enough for stored folder totals
        FileNode tree = testing::buildTree(model, root, rootURL);
        for (int edit = 0; edit < 10; ++edit) {
            const std::string label = testing::numbered("round ", round) + testing::numbered(" edit ", edit);
            // A random folder (or item, for removals) by walking down.
            IndexPath path;
            FileNode node = tree;
            // Goes one level down with a chance of two in three, and stops early at a file or an
            // empty folder. node and path always describe the same item.
            while (!node.children().empty() && pick(3) != 0) {
                const int position = static_cast<int>(pick(static_cast<size_t>(node.children().size())));
                path.push_back(position);
                node = node.children()[position];
            }
            const uint64_t generation = tree.tree()->generation();
            // Grafts on the root usually compact, which rebuilds the column: keep them for the end.
            if (path.empty() && edit != 9) continue;
            if (edit % 3 == 2 && !path.empty()) {
                const auto removed = tree.removing(path);
                ASSERT_TRUE(removed.has_value());
                // The item goes together with everything below it: removing a folder of 4 items
                // lowers the count by 5 and adds 5 dead rows. A removal by path is not expected to
                // compact.
                EXPECT_EQ(removed->itemCount(), tree.itemCount() - node.itemCount() - 1) << label;
                EXPECT_EQ(removed->treeGarbageCount(), tree.treeGarbageCount() + node.itemCount() + 1) << label;
                tree = *removed;
            } else if (node.isDirectory() && !node.isUnreadable() && !node.isMountPoint()) {
                // Read the folder again: new contents, keeping one unchanged subfolder if it has one.
                TreeModel fresh;
                const int freshRoot = fresh.add(-1, node.name(), Kind::folder);
                const auto oldItems = static_cast<size_t>(node.itemCount());
                // The new contents can be smaller or larger than the old: with 100 old items, 50
                // to 169 are grown, and an empty folder gets up to 19.
                grow(fresh, freshRoot, static_cast<int>(oldItems / 2 + pick(oldItems + 20)));
                std::optional<FileNode> keptOld;
                for (const FileNode child : node.children()) {
                    // Each non-empty subfolder has an even chance, and a later hit replaces an
                    // earlier one, so at most one is kept.
                    if (child.isDirectory() && child.itemCount() > 0 && pick(2) == 0) keptOld = child;
                }
                std::set<int> preset;
                int keptModel = -1;
                if (keptOld) {
                    // The kept folder enters the fresh model without children, but under its old
                    // name and with its old times, as a new read of an unchanged folder would find
                    // it.
                    keptModel = fresh.add(freshRoot, keptOld->name(), Kind::folder);
                    fresh[keptModel].creationTime = keptOld->tree()->records().creationTimes[keptOld->id()];
                    fresh[keptModel].modificationTime = keptOld->tree()->records().modificationTimes[keptOld->id()];
                    // Its totals come from keep below, since the fresh model has no children to
                    // add up for it.
                    preset.insert(keptModel);
                }
                std::map<int, uint32_t> ids;
                FileTreeBuilder builder(node.url(), 0, 0, std::nullopt);
                builder.withRecords([&](FileRecords& records) { ids = testing::fillRecords(records, fresh, freshRoot, preset); });
                // Must come before the root is finished, because the root's totals include those
                // of the kept folder.
                if (keptOld) builder.keep(*keptOld, ids.at(keptModel));
                builder.withRecords([&](FileRecords& records) { records.finish(0); });
                const FileNode reread = builder.build();
                FileRecords::KeepingMap keeping;
                // Maps the row in the reread tree to the old tree's id, which tells the graft
                // whose existing rows to carry on using.
                if (keptOld) keeping[ids.at(keptModel)] = keptOld->id();
                const auto beforeGarbage = tree.treeGarbageCount();
                tree = tree.grafting(std::vector{FileNode::Graft::contents(node.id(), reread, keeping)});
                // No garbage at all means that the graft compacted, and then there is no growth to
                // measure.
                if (tree.treeGarbageCount() != 0 && keptOld) {
                    // The kept subtree's rows stay: only the replaced rows became dead.
                    EXPECT_EQ(tree.treeGarbageCount() - beforeGarbage, node.itemCount() - keptOld->itemCount()) << label;
                }
            } else {
                continue;
            }
            EXPECT_NE(tree.tree()->generation(), generation) << label;
            expectSameAsRebuilt(tree, label);
            storedTotalsSeen += static_cast<int>(tree.tree()->kinds().folderTotals.size());
        }
    }
    // Guards against a pass that proves nothing: without stored folder totals in the trees, the
    // comparisons would not cover keeping them up to date.
    EXPECT_GT(storedTotalsSeen, 0); // the edits went through stored folder totals
}

TEST(FileTreeEdits, RemovingByIndexPath) {
    TreeModel model;
    const int root = model.add(-1, "root", Kind::folder);
    const int big = model.add(root, "big", Kind::folder);
    for (int index = 0; index < 10; ++index) model.add(big, testing::numbered("f", index), Kind::file, 10);
    model.add(root, "twinA", Kind::file, 5);
    model.add(root, "twinB", Kind::file, 5);
    const FileNode tree = testing::buildTree(model, root, rootURL);
    ASSERT_EQ(tree.children()[0].name(), "big");

    // The empty path means the root itself, and removing that leaves no tree to return.
    EXPECT_FALSE(tree.removing({}).has_value());
    // One position past the end, one negative, and one that tries to go below the file twinA. Each
    // gives back the identical tree, not an empty result.
    for (const auto& nowhere : std::vector<IndexPath>{{3}, {-1}, {1, 0}}) {
        const auto same = tree.removing(nowhere);
        ASSERT_TRUE(same.has_value());
        EXPECT_TRUE(same->isIdentical(tree));
    }
    // big and its 10 files make 11 items. Their rows stay as garbage, while the twins move up to
    // positions 0 and 1.
    const auto withoutBig = *tree.removing(std::vector{0});
    EXPECT_EQ(withoutBig.itemCount(), tree.itemCount() - 11);
    EXPECT_EQ(withoutBig.treeGarbageCount(), 11);
    EXPECT_EQ(withoutBig.children()[0].name(), "twinA");
    EXPECT_EQ(withoutBig.children()[1].name(), "twinB");
    const auto withoutTwinA = *tree.removing(std::vector{1});
    EXPECT_EQ(withoutTwinA.children()[1].name(), "twinB");
    // The source tree is untouched.
    EXPECT_EQ(tree.itemCount(), 13);
    EXPECT_EQ(tree.children()[0].name(), "big");
}

// Grafts a single node over the folder inner, first an unreadable folder and then a file, and
// checks that the totals of all folders above follow.
TEST(FileTreeEdits, GraftingMakesFoldersUnreadable) {
    TreeModel model;
    const int root = model.add(-1, "root", Kind::folder);
    const int outer = model.add(root, "outer", Kind::folder);
    const int inner = model.add(outer, "inner", Kind::folder);
    model.add(inner, "a.png", Kind::file, 100);
    model.add(inner, "b.png", Kind::file, 100);
    std::map<int, uint32_t> ids;
    // ids receives the record id for each model index, which grafts need because they address rows
    // and not paths.
    const FileNode tree = testing::buildTree(model, root, rootURL, {}, &ids);
    const FileNode locked("inner", URL::fileURL("/scan/root/outer/inner", true), true, 0, true, false, false,
                          std::nullopt, std::nullopt, {});
    const auto grafted = tree.grafting(std::vector{FileNode::Graft::contents(ids.at(inner), locked)});
    const auto innerNode = *grafted.nodeAt(std::vector{0, 0});
    EXPECT_TRUE(innerNode.isUnreadable());
    EXPECT_TRUE(innerNode.children().empty());
    EXPECT_EQ(innerNode.size(), 0);
    EXPECT_EQ(innerNode.itemCount(), 0);
    EXPECT_EQ(innerNode.unreadableFolderCount(), 1);
    EXPECT_EQ(grafted.unreadableFolderCount(), 1);
    EXPECT_EQ(grafted.size(), 0);
    // outer and inner remain; the two images are gone, and with them the kind the tree had from
    // its contents.
    EXPECT_EQ(grafted.itemCount(), 2);
    EXPECT_EQ(grafted.kind(), FileKind::other);

    // A folder that became a file takes the kind of its name.
    const FileNode becameFile("inner.png", URL::fileURL("/scan/root/outer/inner.png"), false, 64, false, false, false,
                              std::nullopt, std::nullopt, {});
    const auto withFile = tree.grafting(std::vector{FileNode::Graft::contents(ids.at(inner), becameFile)});
    const auto fileNode = *withFile.nodeAt(std::vector{0, 0});
    EXPECT_FALSE(fileNode.isDirectory());
    EXPECT_EQ(withFile.size(), 64);
    EXPECT_EQ(withFile.itemCount(), 2);
    // Comparing with a rebuilt kind column is what shows that the file's 64 bytes are counted
    // under the kind its name gives.
    expectSameAsRebuilt(withFile, "folder to file");

    // An empty graft list changes nothing; replacing through a path that leads nowhere neither.
    EXPECT_TRUE(tree.grafting({}).isIdentical(tree));
    EXPECT_TRUE(tree.replacingContents(std::vector{7}, locked).isIdentical(tree));
    const auto replaced = tree.replacingContents(std::vector{0, 0}, locked);
    // Replacing by the path {0, 0} and grafting by inner's record id must give equal trees.
    EXPECT_TRUE(replaced == grafted);
}

// A graft through the root compacts only when dead rows outnumber live ones; a tie does not count.
TEST(FileTreeEdits, CompactionRuleOnTheRoot) {
    // Rows: root, a (+ a's files), b (+ b's files). Removing a leaves a's rows dead.
    const struct {
        int aFiles;
        int bFiles;
        bool throughRoot;
        bool compacts;
    } cases[] = {
        {999, 997, true, true},   // 1,000 dead, 999 live
        {999, 998, true, false},  // 1,000 dead, 1,000 live
        {999, 997, false, false}, // through a non-root node: never
    };
    for (const auto& c : cases) {
        TreeModel model;
        const int root = model.add(-1, "root", Kind::folder);
        const int a = model.add(root, "a", Kind::folder);
        const int b = model.add(root, "b", Kind::folder);
        for (int index = 0; index < c.aFiles; ++index) model.add(a, testing::numbered("a", index), Kind::file, 2);
        for (int index = 0; index < c.bFiles; ++index) model.add(b, testing::numbered("b", index), Kind::file, 1);
        std::map<int, uint32_t> ids;
        FileNode tree = testing::buildTree(model, root, rootURL, {}, &ids);
        const std::string label = testing::numbered("b files ", c.bFiles) + (c.throughRoot ? " root" : " child");
        // Children come largest first: a holds 1,998 bytes and b at most 998, so position 1 is b.
        const FileNode through = c.throughRoot ? tree : tree.children()[1];
        const FileNode result = through.grafting(std::vector{FileNode::Graft::removal(ids.at(a))});
        EXPECT_EQ(result.treeGarbageCount(), c.compacts ? 0 : 1000) << label;
        // After compaction, root, b and b's files are left, 997 + 2 = 999 rows. Otherwise all rows
        // stay, a's dead ones included: 999 + 998 + 3 = 2,000.
        EXPECT_EQ(result.tree()->records().count(), c.compacts ? size_t(c.bFiles + 2) : size_t(c.aFiles + c.bFiles + 3))
            << label;
        if (c.throughRoot) {
            // Compaction renumbers rows, but the root must stay row 0.
            EXPECT_EQ(result.id(), 0u) << label;
        }
        EXPECT_GT(result.tree()->generation(), tree.tree()->generation()) << label;
    }
}

TEST(FileTreeEdits, CompactionDropsKindsReadFromContents) {
    TreeModel model;
    const int root = model.add(-1, "root", Kind::folder);
    const int a = model.add(root, "a", Kind::folder);
    for (int index = 0; index < 5; ++index) model.add(a, testing::numbered("a", index), Kind::file, 1);
    model.add(root, "blob", Kind::file, 300'000);
    std::map<int, uint32_t> ids;
    const FileNode tree = testing::buildTree(model, root, rootURL, {}, &ids);
    const auto read = tree.tree()->readingContentKinds([](const URL&) { return FileKind::images; });
    ASSERT_TRUE(read);
    const FileNode withKinds = read->root();
    // blob was added after a but comes first, as its 300,000 bytes outweigh a's 5.
    ASSERT_EQ(withKinds.children()[0].kind(), FileKind::images);
    // Removal keeps the kind read; a compacting graft on the root rebuilds the column.
    const FileNode removed = withKinds.grafting(std::vector{FileNode::Graft::removal(ids.at(a))});
    // a and its 5 files leave 6 dead rows against 2 live ones, root and blob, so even this small
    // tree compacts.
    EXPECT_EQ(removed.treeGarbageCount(), 0);
    EXPECT_EQ(removed.children()[0].kind(), FileKind::other);
    // The kind read from blob's contents is lost with the old column, so blob has to be a
    // candidate for reading again.
    EXPECT_EQ(removed.tree()->kinds().contentCandidates.size(), 1u);
    // Position 1 is a. Removing by path leaves the rows and the column in place, so the kind read
    // survives.
    const auto kept = withKinds.removing(std::vector{1});
    EXPECT_EQ(kept->children()[0].kind(), FileKind::images);
}

// Reading kinds from contents returns a new tree with the answers filled in and the folder kinds
// recomputed, or nothing when no kind was learned.
TEST(FileTreeEdits, ReadingContentKinds) {
    TreeModel model;
    const int root = model.add(-1, "root", Kind::folder);
    const int folder = model.add(root, "folder", Kind::folder);
    model.add(folder, "blob", Kind::file, 300'000);
    model.add(folder, "clip.mp4", Kind::file, 200'000);
    model.add(root, "small", Kind::file, 10);
    const FileNode tree = testing::buildTree(model, root, rootURL);
    const FileNode blob = *tree.nodeAt(std::vector{0, 0});
    ASSERT_EQ(blob.name(), "blob");
    ASSERT_EQ(tree.children()[0].kind(), FileKind::other);

    std::vector<std::string> asked;
    const auto read = tree.tree()->readingContentKinds([&](const URL& url) -> std::optional<FileKind> {
        asked.push_back(url.path());
        return FileKind::images;
    });
    ASSERT_TRUE(read);
    // Only blob is asked about: clip.mp4 and the 10-byte small are not candidates, although small
    // has no kind of its own either.
    EXPECT_EQ(asked, std::vector<std::string>{"/scan/root/folder/blob"});
    // Reading changes kinds but not rows, so an id from the old tree still names the same item in
    // the new one.
    const FileNode after = read->node(blob.id());
    EXPECT_TRUE(after.hasSameItems(blob));
    EXPECT_EQ(after.kind(), FileKind::images);
    EXPECT_EQ(after.kindSource(), FileKindSource::own);
    // The folder takes the kind with the most bytes: 300,000 in images against 200,000 in
    // clip.mp4.
    EXPECT_EQ(read->root().children()[0].kind(), FileKind::images);
    EXPECT_EQ(read->root().kindTotals().at(FileKind::images), 300'000);
    EXPECT_EQ(read->root().kindTotals().at(FileKind::other), 10);
    EXPECT_TRUE(read->kinds().contentCandidates.empty());
    // The only candidate has been answered, so a second pass has nothing to do and returns no
    // tree.
    EXPECT_FALSE(read->readingContentKinds([](const URL&) { return FileKind::images; }));

    EXPECT_FALSE(tree.tree()->readingContentKinds([](const URL&) { return std::nullopt; }));
    std::stop_source stop;
    stop.request_stop();
    // The stop was requested before the call, so there is no new tree even though this reader
    // would answer.
    EXPECT_FALSE(tree.tree()->readingContentKinds([](const URL&) { return FileKind::images; }, stop.get_token()));
    // Through the node, with the real reader: the file does not exist, so no kind.
    EXPECT_FALSE(tree.readingContentKinds().has_value());
}

TEST(FileTreeEdits, LookupsResolveURLsBelowTheRoot) {
    // The URLs made here ignore where the node ends up: b carries /b but is found as
    // /Volumes/Disk/a/b. Lookups therefore have to go by the names along the path.
    const auto file = [](std::string name, int64_t size) {
        return FileNode(name, URL::fileURL("/" + name), false, size, false, false, false, std::nullopt, std::nullopt, {});
    };
    const auto folder = [](std::string name, std::vector<FileNode> children) {
        return FileNode(name, URL::fileURL("/" + name, true), true, 0, false, false, false, std::nullopt, std::nullopt,
                        children);
    };
    std::vector<FileNode> many;
    // With the two dup files this folder has 40 children, against 3 in a, which makes it the one
    // folder here that gets a child index.
    for (int index = 0; index < 38; ++index) many.push_back(file(testing::numbered("n", index), 1000 + index));
    many.push_back(file("dup", 5));
    many.push_back(file("dup", 9));
    const auto disk = FileNode("Disk", URL::fileURL("/Volumes/Disk", true), true, 0, false, false, false, std::nullopt,
                               std::nullopt,
                               {folder("a", {file("b", 1), file("dup", 5), file("dup", 9)}), folder("wide", many),
                                folder("locked", {})});
    FileNode::Lookup lookup(disk);
    EXPECT_EQ(lookup.base, "/Volumes/Disk");
    EXPECT_EQ(lookup.prefix, "/Volumes/Disk/");
    // A size of -1 means the size is not checked. Of the two files named dup, the one of 9 bytes
    // must be found, both in the small folder and in the indexed one.
    const struct {
        const char* url;
        std::optional<std::string> name;
        int64_t size;
    } cases[] = {
        {"/Volumes/Disk", "Disk", -1},        {"/Volumes/Disk/a/b", "b", 1},      {"/Volumes/Disk2", std::nullopt, 0},
        {"/Volumes/Disk/a/dup", "dup", 9},    {"/Volumes/Disk/wide/dup", "dup", 9}, {"/Volumes/Disk/A/b", std::nullopt, 0},
        {"/Volumes/Disk/a/b/c", std::nullopt, 0}, {"/Volumes/Disk/locked/x", std::nullopt, 0},
        {"/Volumes/Disk/wide/n37", "n37", 1037}, {"/Volumes/Disk/wide/missing", std::nullopt, 0},
    };
    for (int pass = 0; pass < 2; ++pass) { // the second pass answers from what the first remembered
        for (const auto& c : cases) {
            const auto entry = lookup.resolve(URL::fileURL(c.url));
            EXPECT_EQ(entry ? std::optional(entry->node.name()) : std::nullopt, c.name) << c.url;
            if (entry && c.size >= 0) {
                EXPECT_EQ(entry->node.size(), c.size) << c.url;
            }
            if (entry) {
                // The path returned must lead to the same node when it is followed from the root.
                EXPECT_EQ(disk.nodeAt(entry->path)->id(), entry->node.id()) << c.url;
            }
        }
    }
    // Only wide was indexed, and the second pass added no further index.
    EXPECT_EQ(lookup.childIndexes.size(), 1u);

    const auto volume = FileNode("/", URL::fileURL("/", true), true, 0, false, false, false, std::nullopt, std::nullopt,
                                 {file("a", 1)});
    FileNode::Lookup rootLookup(volume);
    // The base already ends in a slash here, so no second one may be added, or /a would not match.
    EXPECT_EQ(rootLookup.prefix, "/");
    const auto a = rootLookup.resolve(URL::fileURL("/a"));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->path, IndexPath{0});
}

} // namespace
} // namespace ormivale
