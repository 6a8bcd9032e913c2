/*
 * Tests the tree as its readers see it: nodes are built by hand or from a TreeModel, then asked
 * for children, paths, URLs, kinds and totals. Children are listed largest first whatever order
 * they were passed in, so the index paths in these tests follow from the sizes. A node reads from
 * the tree it belongs to, and variants such as a restamped tree can share that tree's columns. The
 * last tests put load on this design, with many threads filling the caches at once and a chain too
 * deep for recursion.
 */
#include "OrmivaleCore/FileTree/FileTree.hpp"

#include "TreeFixture.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace ormivale {
namespace {

using testing::buildTree;
using testing::TreeModel;
using Kind = FileRecordKind;
using Date = FileNode::Date;

// A modified value of 0 stands for no date at all, not for the epoch. The URL directly under /
// matters just while the node stands alone: once it is a child, its URL follows from the root's
// URL and the names on the way down.
FileNode file(std::string name, int64_t size, uint32_t modified = 0) {
    return FileNode(name, URL::fileURL("/" + name, false), false, size, false, false, false, std::nullopt,
                    modified == 0 ? std::nullopt : std::optional<Date>(Date{} + std::chrono::seconds(modified)), {});
}

// Takes no size, as a folder's size is the sum of its children. Kind::folder sets none of the
// three flags, and the other folder kinds set one each.
FileNode folder(std::string name, std::vector<FileNode> children, Kind kind = Kind::folder) {
    FileNode::Description description;
    description.name = std::move(name);
    description.url = URL::fileURL("/" + description.name, true);
    description.isDirectory = true;
    description.isUnreadable = kind == Kind::unreadableFolder;
    description.isProtected = kind == Kind::protectedFolder;
    description.isMountPoint = kind == Kind::mountPoint;
    description.children = std::move(children);
    return FileNode(description);
}

// A root at /Volumes/Disk/Docs:
//   a (folder, 100 bytes): x (unreadable), big.bin (100)
//   c (folder, 50 bytes): p (protected), small.txt (50)
//   f.txt (10)
FileNode sampleTree() {
    // The empty x is passed first but ends up at index 1, behind big.bin with its 100 bytes.
    const auto a = folder("a", {folder("x", {}, Kind::unreadableFolder), file("big.bin", 100)});
    const auto c = folder("c", {folder("p", {}, Kind::protectedFolder), file("small.txt", 50)});
    // The children are passed as c, f.txt, a and come out as a (100), c (50), f.txt (10), so index
    // paths starting with 0, 1 and 2 lead to them in that order.
    return FileNode("Docs", URL::fileURL("/Volumes/Disk/Docs", true), true, 0, false, false, false, std::nullopt,
                    std::nullopt, {c, file("f.txt", 10), a});
}

TEST(FileTree, GenerationsGrowAndVariantsKeepTheirs) {
    const auto first = sampleTree();
    const auto second = sampleTree();
    // Just growth is asserted, not a step of one, since other trees may draw generations in
    // between.
    EXPECT_GT(second.tree()->generation(), first.tree()->generation());
    EXPECT_GT(FileTree::nextGeneration(), second.tree()->generation());

    // A restamped tree differs in scan date and change mark alone. It therefore keeps its
    // generation and its items and still compares equal, yet it is not identical to the first.
    const auto stamped = first.restamped(Date{} + std::chrono::seconds(5), ChangeHistoryMark{"store", 7, "Docs"});
    EXPECT_EQ(stamped.tree()->generation(), first.tree()->generation());
    EXPECT_EQ(stamped.scanDate(), Date{} + std::chrono::seconds(5));
    EXPECT_EQ(stamped.changesSince()->eventID, 7u);
    EXPECT_FALSE(stamped.restamped(std::nullopt, std::nullopt).changesSince().has_value());
    EXPECT_TRUE(stamped.hasSameItems(first));
    EXPECT_FALSE(stamped.isIdentical(first));
    EXPECT_TRUE(stamped == first);
    // Restamping shares the columns instead of copying them.
    EXPECT_EQ(&stamped.tree()->records(), &first.tree()->records());

    // Both trees were built separately from the same description. Equality looks at the contents
    // and holds, while hasSameItems does not accept a mere look-alike.
    EXPECT_FALSE(second.hasSameItems(first));
    EXPECT_TRUE(second == first);
    // Index 0 is a, the largest child. An edit changes the items, so unlike restamping it must
    // bring a new generation.
    const auto removed = first.removing(std::vector{0});
    ASSERT_TRUE(removed.has_value());
    EXPECT_GT(removed->tree()->generation(), second.tree()->generation());
}

// Each pair differs in one respect, so a comparison that skips a column fails under that label.
// The two spellings of the accented name are equivalent text but different bytes, and equality
// goes by the bytes.
TEST(FileTree, EqualityComparesContentsNotKindSources) {
    const struct {
        const char* label;
        FileNode left;
        FileNode right;
        bool equal;
    } cases[] = {
        {"same contents", folder("r", {file("a", 1)}), folder("r", {file("a", 1)}), true},
        {"modification time", folder("r", {file("a", 1, 100)}), folder("r", {file("a", 1, 101)}), false},
        {"deep name, composed vs decomposed",
         folder("r", {folder("d", {file("caf\xC3\xA9", 1)})}),
         folder("r", {folder("d", {file("cafe\xCC\x81", 1)})}), false},
        {"size", folder("r", {file("a", 1)}), folder("r", {file("a", 2)}), false},
        {"child count", folder("r", {file("a", 1)}), folder("r", {file("a", 1), file("b", 0)}), false},
        {"record kind", folder("r", {}), folder("r", {}, Kind::mountPoint), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.left == c.right, c.equal) << c.label;

    // The same kind taken from an enclosing package on one side and from the name on the other.
    const auto base = folder("r", {file("a.png", 1)});
    const FileRecords& records = base.tree()->records();
    FileKindColumn fromLocation = base.tree()->kinds();
    // One byte per row holds both the kind and, as a flag bit, where the kind came from. Row 1 is
    // a.png, the root's single child. The kind itself stays images, so the totals need no change.
    fromLocation.values[1] = rawValue(FileKind::images) | FileKindColumn::locationFlag;
    const auto located = FileTree::make(records, base.tree()->rootURL(), std::nullopt, std::nullopt, fromLocation)->root();
    EXPECT_EQ(located.children()[0].kindSource(), FileKindSource::location);
    EXPECT_EQ(base.children()[0].kindSource(), FileKindSource::own);
    EXPECT_TRUE(located == base);
    FileKindColumn otherKind = base.tree()->kinds();
    otherKind.values[1] = rawValue(FileKind::video);
    // a.png has one byte, so one byte moves from images to video to keep the totals in step with
    // the row's new kind.
    otherKind.totals[rawValue(FileKind::images)] -= 1;
    otherKind.totals[rawValue(FileKind::video)] += 1;
    EXPECT_FALSE(FileTree::make(records, base.tree()->rootURL(), std::nullopt, std::nullopt, otherKind)->root() == base);
}

TEST(FileTree, IndexPathsFromOutside) {
    const auto root = sampleTree();
    const auto aFolder = root.children()[0];
    ASSERT_EQ(aFolder.name(), "a");
    const struct {
        std::vector<int> path;
        std::optional<std::string> name;
        // The number of nodes from the root down to the target, both included: one more than the
        // path's length, or 0 when a step fails. For {0, 0} these are Docs, a and big.bin.
        size_t along;
    } cases[] = {
        {{}, "Docs", 1},   {{0}, "a", 2},         {{0, 0}, "big.bin", 3}, {{0, 0, 0}, std::nullopt, 0},
        {{3}, std::nullopt, 0}, {{-1}, std::nullopt, 0}, {{0, 1, 0}, std::nullopt, 0}, {{2}, "f.txt", 2},
    };
    // The failing paths cover a step below a file, an index past the last child, a negative index
    // and a step into an empty folder. They must give no node rather than read out of range.
    for (const auto& c : cases) {
        const auto node = root.nodeAt(c.path);
        EXPECT_EQ(node ? std::optional(node->name()) : std::nullopt, c.name) << ::testing::PrintToString(c.path);
        EXPECT_EQ(root.nodesAlong(c.path).size(), c.along) << ::testing::PrintToString(c.path);
    }
    // big.bin is a file, so even index 0 leads nowhere. The path counts from the node asked, not
    // from the tree's root.
    EXPECT_EQ(aFolder.children()[0].nodesAlong(std::vector{0}).size(), 0u);
}

// An empty path means the root itself and nullopt means not in this tree, so the two must not be
// mixed up. Dots, double slashes and a trailing slash are resolved first. Names are then compared
// whole and by case, which keeps Documents out of Docs and A apart from a.
TEST(FileTree, PathsToURLs) {
    const auto root = sampleTree();
    const auto docs = [](const char* path) { return URL::fileURL(path); };
    const struct {
        const char* url;
        std::optional<std::vector<int>> path;
    } cases[] = {
        {"/Volumes/Disk/Docs", std::vector<int>{}},
        {"/Volumes/Disk/Docs/", std::vector<int>{}},
        {"/Volumes/Disk/./Docs", std::vector<int>{}},
        {"/Volumes/Disk/Docs/a/big.bin", std::vector<int>{0, 0}},
        {"/Volumes/Disk/Docs/c/../a//big.bin", std::vector<int>{0, 0}},
        {"/Volumes/Disk/Documents", std::nullopt},
        {"/Volumes/Disk/Docs/a/x/inside", std::nullopt},
        {"/Volumes/Disk/Docs/f.txt/inside", std::nullopt},
        {"/Volumes/Disk/Docs/A/big.bin", std::nullopt},
        {"/Volumes/Disk/Docs/missing", std::nullopt},
        {"/Volumes/Disk", std::nullopt},
        {"/", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(root.pathTo(docs(c.url)), c.path) << c.url;

    // A file node's own URL.
    const auto big = *root.nodeAt(std::vector{0, 0});
    // Paths are relative to the node asked, so a node's own URL gives an empty path even deep in
    // the tree.
    EXPECT_EQ(big.pathTo(big.url()), std::vector<int>{});
    EXPECT_EQ(big.url().hasDirectoryPath(), false);
    EXPECT_EQ(root.children()[0].url().path(), "/Volumes/Disk/Docs/a");
}

TEST(FileTree, NamesMatchExactBytesBeforeEquivalentText) {
    const std::string composed = "caf\xC3\xA9";
    const std::string decomposed = "cafe\xCC\x81";
    const auto bothForms = FileNode("r", URL::fileURL("/r", true), true, 0, false, false, false, std::nullopt,
                                    std::nullopt, {file(composed, 10), file(decomposed, 20)});
    // Each form finds its own file; a third spelling falls back to the first equivalent (larger).
    EXPECT_EQ(bothForms.pathTo(URL::fileURL("/r/" + composed)), std::vector<int>{1});
    EXPECT_EQ(bothForms.pathTo(URL::fileURL("/r/" + decomposed)), std::vector<int>{0});
    const auto oneForm = FileNode("r", URL::fileURL("/r", true), true, 0, false, false, false, std::nullopt,
                                  std::nullopt, {file(composed, 10)});
    // With no exact match the equivalent spelling is accepted, so a URL still finds its file when
    // its name arrives in the other form.
    EXPECT_EQ(oneForm.pathTo(URL::fileURL("/r/" + decomposed)), std::vector<int>{0});
}

TEST(FileTree, UnreadableFolderURLsInSizeOrder) {
    const auto root = sampleTree();
    const auto urls = root.unreadableFolderURLs();
    ASSERT_EQ(urls.size(), 2u);
    // x and p are both empty, so their order comes from their parents: a with 100 bytes precedes c
    // with 50. The protected p is listed too, as protected folders count as unreadable.
    EXPECT_EQ(urls[0].path(), "/Volumes/Disk/Docs/a/x");
    EXPECT_EQ(urls[1].path(), "/Volumes/Disk/Docs/c/p");
    EXPECT_TRUE(root.nodeAt(std::vector{2})->unreadableFolderURLs().empty());
    // An unreadable folder includes itself in its own list and count, unlike itemCount, which
    // leaves the node itself out.
    const auto x = *root.nodeAt(std::vector{0, 1});
    EXPECT_EQ(x.unreadableFolderURLs(), std::vector<URL>{x.url()});
    EXPECT_EQ(root.unreadableFolderCount(), 2);
}

TEST(FileTree, ReadsByRecordKind) {
    const auto root = folder("r", {folder("p", {}, Kind::protectedFolder), folder("m", {}, Kind::mountPoint),
                                   folder("u", {}, Kind::unreadableFolder), file("f", 3), folder("d.photoslibrary", {})});
    const struct {
        const char* name;
        bool directory, unreadable, isProtected, mountPoint;
        ptrdiff_t unreadableCount;
        std::optional<FileKind> packageKind;
    } cases[] = {
        {"p", true, true, true, false, 1, std::nullopt},   {"m", true, false, false, true, 0, std::nullopt},
        {"u", true, true, false, false, 1, std::nullopt},  {"f", false, false, false, false, 0, std::nullopt},
        {"d.photoslibrary", true, false, false, false, 0, FileKind::images},
    };
    for (const auto& c : cases) {
        // Looked up by name, as sizes move the children around: f with 3 bytes comes before the
        // empty folders although it was passed fourth.
        const auto path = root.pathTo(URL::fileURL(std::string("/r/") + c.name));
        ASSERT_TRUE(path.has_value()) << c.name;
        const auto node = *root.nodeAt(*path);
        EXPECT_EQ(node.isDirectory(), c.directory) << c.name;
        EXPECT_EQ(node.isUnreadable(), c.unreadable) << c.name;
        EXPECT_EQ(node.isProtected(), c.isProtected) << c.name;
        EXPECT_EQ(node.isMountPoint(), c.mountPoint) << c.name;
        EXPECT_EQ(node.unreadableFolderCount(), c.unreadableCount) << c.name;
        EXPECT_EQ(node.itemCount(), 0) << c.name;
        EXPECT_EQ(node.packageKind(), c.packageKind) << c.name;
        EXPECT_TRUE(node.children().empty()) << c.name;
    }
}

TEST(FileTree, HandMadeTreesTakeTheirSizesFromChildren) {
    // The 999 is ignored because a folder's size is the sum of its children, 10 + 20 = 30. The
    // date passed here is the creation date, so scanDate stays empty.
    const auto made = FileNode("top", URL::fileURL("/top", true), true, 999, false, false, false,
                               Date{} + std::chrono::seconds(1900), std::nullopt, {file("ten", 10), file("twenty", 20)});
    EXPECT_EQ(made.size(), 30);
    EXPECT_EQ(made.itemCount(), 2);
    EXPECT_FALSE(made.scanDate().has_value());
    EXPECT_EQ(made.creationDate(), Date{} + std::chrono::seconds(1900));
    EXPECT_FALSE(made.contentModificationDate().has_value());
    ASSERT_EQ(made.children().size(), 2);
    EXPECT_EQ(made.children()[0].name(), "twenty");
    EXPECT_EQ(made.children()[1].name(), "ten");
    std::vector<std::string> names;
    for (const FileNode child : made.children()) names.push_back(child.name());
    EXPECT_EQ(names, (std::vector<std::string>{"twenty", "ten"}));
    // An iterator outlives the collection it came from.
    auto last = made.children().end();
    --last;
    EXPECT_EQ((*last).name(), "ten");
    EXPECT_EQ(std::distance(made.children().begin(), made.children().end()), 2);

    // A lone file has no children to sum and keeps the size it was given.
    EXPECT_EQ(file("alone.png", 7).size(), 7);
    EXPECT_EQ(file("alone.png", 7).kind(), FileKind::images);
    // Just the part after the last dot counts, in lower case, and a name without a dot gives an
    // empty text.
    EXPECT_EQ(file("Archive.TAR.GZ", 7).fileExtension(), "gz");
    EXPECT_EQ(file("README", 7).fileExtension(), "");
}

TEST(FileTree, KindTotalsAndLargestKindOfRuns) {
    const auto root = folder("r", {file("video.mp4", 10), file("song.mp3", 10), file("picture.png", 5),
                                   folder("sub", {file("shot.png", 4096)})});
    const auto sub = *root.nodeAt(std::vector{0});
    ASSERT_EQ(sub.name(), "sub");
    const auto shot = sub.children()[0];
    const auto totals = shot.kindTotals();
    EXPECT_EQ(totals.size(), 11u);
    // Kinds without bytes are present with 0, so callers can use at() for a kind the subtree does
    // not contain.
    for (const auto& [kind, bytes] : totals) EXPECT_EQ(bytes, kind == FileKind::images ? 4096 : 0);
    // The totals reach into subfolders: 4096 from sub/shot.png and 5 from picture.png make 4101.
    EXPECT_EQ(root.kindTotals().at(FileKind::images), 4101);
    EXPECT_EQ(root.kindTotals().at(FileKind::video), 10);
    EXPECT_EQ(sub.kindTotals().at(FileKind::images), 4096);
    EXPECT_EQ(sub.kindTotals(), sub.kindTotals()); // memoised answer is the same

    // Children after sub: video (10), audio (10), images (5).
    const auto tree = root.tree();
    // largestKind looks at the children from a position to the end. From 1 video and audio tie at
    // 10 bytes and video wins, from 2 audio has 10 against 5 for images, and from 4 nothing is
    // left, which gives other. The positions jump about and 4 is asked twice, so an answer must
    // not depend on what was asked before.
    const struct {
        int from;
        FileKind expected;
    } steps[] = {{4, FileKind::other}, {3, FileKind::images}, {1, FileKind::video}, {2, FileKind::audio},
                 {0, FileKind::images}, {4, FileKind::other}};
    for (const auto& step : steps) EXPECT_EQ(tree->largestKind(0, step.from), step.expected) << step.from;
}

// Readers on many threads fill the same tree's caches at once.
TEST(FileTree, CachesAreSharedAcrossThreads) {
    // Sizes within a folder are all different (index * 10 + top), so each file's position is fixed
    // and both trees list their children alike.
    TreeModel model;
    const int root = model.add(-1, "root", Kind::folder);
    for (int top = 0; top < 16; ++top) {
        const int folder = model.add(root, testing::numbered("d", top), Kind::folder);
        for (int index = 0; index < 50; ++index) {
            model.add(folder, testing::numbered("f", index) + (index % 2 ? ".png" : ".mp4"), Kind::file, index * 10 + top);
        }
    }
    const FileNode tree = testing::buildTree(model, root);
    // The answers of a twin tree asked on one thread.
    const FileNode twin = testing::buildTree(model, root);
    std::map<std::pair<int, int>, FileKind> largest;
    for (int child = 0; child < 16; ++child) {
        // Position 50 is one past the last file, so the empty run is asked for as well.
        for (int position = 0; position <= 50; ++position) {
            largest[{child, position}] = twin.tree()->largestKind(twin.children()[child].id(), position);
        }
    }
    std::vector<std::thread> threads;
    // One counter per thread, so the threads never write to the same element and need no lock for
    // counting.
    std::vector<int> mismatches(8, 0);
    for (size_t thread = 0; thread < mismatches.size(); ++thread) {
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 20; ++round) {
                for (int child = 0; child < 16; ++child) {
                    const FileNode node = tree.children()[child];
                    // Spreads the threads over different positions of the same folder. Thread 3 in
                    // round 2 at child 5 asks for (14 + 39 + 5) % 51 = 7. The modulus is 51 rather
                    // than 50 to include the empty run.
                    const int position = (round * 7 + int(thread) * 13 + child) % 51;
                    // The twin's totals are asked from the threads as well, so its caches are read
                    // concurrently too. The map of expected kinds is just read through at(), which
                    // never inserts.
                    if (node.kindTotals() != twin.children()[child].kindTotals()) ++mismatches[thread];
                    if (tree.tree()->largestKind(node.id(), position) != largest.at({child, position})) ++mismatches[thread];
                }
            }
        });
    }
    // The counters may be read once all threads have ended, not before.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

TEST(FileTree, DebugPrintingShowsTheSubtree) {
    std::ostringstream text;
    text << sampleTree();
    EXPECT_NE(text.str().find("name: \"big.bin\""), std::string::npos);
    // The seven items are a, x, big.bin, c, p, small.txt and f.txt; the root does not count
    // itself.
    EXPECT_NE(text.str().find("itemCount: 7"), std::string::npos);
}

// 100,000 nested folders: every walk, comparison and pass must stay off the call stack.
TEST(FileTree, DeepChainsNeedNoRecursion) {
    constexpr int depth = 100'000;
    TreeModel model;
    int current = model.add(-1, "root", Kind::folder);
    const int root = current;
    // Each new folder becomes the parent of the next, so the leaf and the locked folder end up
    // below 100,000 folders named d.
    for (int level = 0; level < depth; ++level) current = model.add(current, "d", Kind::folder);
    model.add(current, "leaf.png", Kind::file, 5);
    model.add(current, "locked", Kind::unreadableFolder);

    const auto first = buildTree(model, root);
    const auto second = buildTree(model, root);
    EXPECT_TRUE(first == second);
    // The 100,000 folders plus leaf.png and locked; the root is left out.
    EXPECT_EQ(first.itemCount(), depth + 2);
    EXPECT_EQ(first.kind(), FileKind::images);
    EXPECT_EQ(first.size(), 5);

    std::string path = "/scan/root";
    for (int level = 0; level < depth; ++level) path += "/d";
    const auto indexPath = first.pathTo(URL::fileURL(path + "/leaf.png"));
    ASSERT_TRUE(indexPath.has_value());
    // One index per nested folder and one for the leaf, which comes before the empty locked folder
    // because of its 5 bytes.
    EXPECT_EQ(indexPath->size(), size_t{depth} + 1);
    EXPECT_EQ(first.nodesAlong(*indexPath).back().name(), "leaf.png");
    EXPECT_EQ(first.unreadableFolderURLs().size(), 1u);
    EXPECT_EQ(first.tree()->records().fileCount(0), 1);

    FileNode::Lookup lookup(first);
    const auto found = lookup.resolve(URL::fileURL(path + "/locked"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->node.name(), "locked");

    // A hand-made copy, a compaction and edits deep down.
    const auto copy = FileNode("root", URL::fileURL("/scan/root", true), true, 0, false, false, false, std::nullopt,
                               first.contentModificationDate(), {first.children()[0]});
    EXPECT_TRUE(copy == first);
    EXPECT_EQ(first.tree()->records().compacted(), first.tree()->records());
    std::vector<int> toLeaf = *indexPath;
    // Taking out the one file with bytes has to change size and kind in all the folders above it,
    // up to the root.
    const auto removed = first.removing(toLeaf);
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(removed->size(), 0);
    EXPECT_EQ(removed->kind(), FileKind::other);
    // The grafted contents equal what the first tree already holds, so the totals must come out as
    // before.
    const auto grafted = first.grafting(std::vector{FileNode::Graft::contents(1, second.children()[0])});
    EXPECT_EQ(grafted.size(), 5);
    EXPECT_EQ(grafted.kind(), FileKind::images);
    std::ostringstream text;
    text << first;
    // The text must be shorter than one character per nested folder, so printing has to stop early
    // instead of writing out the whole chain.
    EXPECT_LT(text.str().size(), 100'000u);
}

} // namespace
} // namespace ormivale
