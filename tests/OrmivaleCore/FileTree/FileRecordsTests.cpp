/*
 * Checks FileRecords, which holds a file tree as parallel columns indexed by row id, with each
 * folder's children as one run in a separate order column. A listing is appended below a folder,
 * and the folder is then finished, which sums its children and sorts the run; children must be
 * finished before their parents. Later edits remove subtrees or replace a folder's contents, leave
 * dead rows behind as garbage and correct the ancestors, until compaction drops those rows. Most
 * tests build records from a TreeModel and compare text or columns, and brokenRule checks the
 * structure after edits. The last test mixes random edits and compares each result with the model.
 */
#include "OrmivaleCore/FileTree/FileRecords.hpp"

#include "RecordsFixture.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::buildRecords;
using testing::canonicalText;
using testing::TreeModel;
using Kind = FileRecordKind;

// root
// ├── a (folder)
// │   ├── b.txt (100)
// │   └── c (unreadable)
// ├── d.png (300)
// └── e (folder, empty)
struct SmallTree {
    TreeModel model;
    // These are node numbers in the model, not row ids. Tests translate them through the ids map
    // that buildRecords returns.
    int root, a, b, c, d, e;
    SmallTree() {
        root = model.add(-1, "root", Kind::folder);
        a = model.add(root, "a", Kind::folder);
        d = model.add(root, "d.png", Kind::file, 300);
        e = model.add(root, "e", Kind::folder);
        b = model.add(a, "b.txt", Kind::file, 100);
        c = model.add(a, "c", Kind::unreadableFolder);
    }
};

// A negative size stands for a folder, whose own size is then passed as 0. Entries keep the order
// in which they are written.
FolderListing listingOf(std::initializer_list<std::pair<std::string, int64_t>> entries) {
    TreeModel model;
    const int folder = model.add(-1, "f", Kind::folder);
    for (const auto& [name, size] : entries) model.add(folder, name, size < 0 ? Kind::folder : Kind::file, std::max<int64_t>(size, 0));
    return testing::listing(model, folder);
}

TEST(FileRecords, AppendingMakesTheFolderRun) {
    auto records = FileRecords::withRoot("root", 0, Kind::folder, 1, 2);
    // The result is the id of the first new row. The others follow in listing order, so x, yy and
    // z become rows 1, 2 and 3.
    const auto first = records.appendChildren(listingOf({{"x", 5}, {"yy", -1}, {"z", 7}}), 0);
    ASSERT_EQ(first, 1u);
    EXPECT_EQ(records.count(), 4u);
    EXPECT_EQ(records.name(2), "yy");
    // Names lie end to end in one byte array and each entry is the end of a name: root 4, x 4+1=5,
    // yy 5+2=7, z 7+1=8.
    EXPECT_EQ(records.nameEnds, (std::vector<uint32_t>{4, 5, 7, 8}));
    EXPECT_EQ(records.parents, (std::vector<uint32_t>{FileRecords::none, 0, 0, 0}));
    EXPECT_EQ(records.order, (std::vector<uint32_t>{0, 1, 2, 3}));
    // The values are first child, child count, item count and unreadable count. The last two stay
    // 0 until the folder is finished.
    EXPECT_EQ(records.folder(0), (FileRecords::Folder{1, 3, 0, 0}));
    // Only the directory gets a folder row.
    EXPECT_EQ(records.folderRows, (std::vector<uint32_t>{0, FileRecords::none, 1, FileRecords::none}));

    const auto empty = records.appendChildren(FolderListing{}, 2);
    // An empty listing also sets the run: it starts at the next free id, 4, and has length 0.
    EXPECT_EQ(empty, 4u);
    EXPECT_EQ(records.folder(2), (FileRecords::Folder{4, 0, 0, 0}));
    EXPECT_EQ(testing::brokenRule(records), "a run is not largest first"); // not finished yet
    // The inner folder goes first, because finishing the root reads the totals of its children.
    records.finish(2);
    records.finish(0);
    EXPECT_EQ(testing::brokenRule(records), "");
    // Only the order column is sorted, and the rows keep their ids: z (7) comes first, then x (5),
    // then the empty yy (0).
    EXPECT_EQ(records.order, (std::vector<uint32_t>{0, 3, 1, 2}));
}

TEST(FileRecords, NameBytesLimitRefusesTheListingWhole) {
    // The limit is a parameter so that its boundary can be reached without 4 GiB of names.
    const struct {
        // The root's name already takes 4 bytes and abc and def add 6. A limit of 10 just fits,
        // and 9 refuses.
        uint64_t limit;
        bool fits;
    } cases[] = {{4 + 6, true}, {4 + 5, false}, {FileRecords::maximumNameByteCount, true}};
    for (const auto& c : cases) {
        auto records = FileRecords::withRoot("root", 0, Kind::folder, 0, 0);
        // The full copy shows that a refused listing leaves no trace, not even the names or rows
        // that would still have fitted.
        const FileRecords before = records;
        const auto first = records.appendChildren(listingOf({{"abc", 1}, {"def", -1}}), 0, c.limit);
        EXPECT_EQ(first.has_value(), c.fits) << c.limit;
        if (!c.fits) {
            EXPECT_EQ(records, before) << c.limit;
        }
    }
}

TEST(FileRecords, FinishingFoldersSumsChildren) {
    const struct {
        Kind kind;
        bool withChildren;
        int64_t size;
        uint32_t items;
        uint32_t unreadable;
    } cases[] = {
        {Kind::unreadableFolder, false, 0, 0, 1}, {Kind::protectedFolder, false, 0, 0, 1},
        {Kind::folder, false, 0, 0, 0},           {Kind::mountPoint, false, 0, 0, 0},
        {Kind::folder, true, 100, 2, 1},
    };
    for (const auto& c : cases) {
        TreeModel model;
        const int root = model.add(-1, "root", Kind::folder);
        const int folder = model.add(root, "f", c.kind);
        if (c.withChildren) {
            model.add(folder, "file", Kind::file, 100);
            model.add(folder, "locked", Kind::unreadableFolder);
        }
        const auto built = buildRecords(model, root);
        const uint32_t id = built.ids.at(folder);
        EXPECT_EQ(built.records.sizes[id], c.size) << int(c.kind);
        EXPECT_EQ(built.records.folder(id).itemCount, c.items) << int(c.kind);
        EXPECT_EQ(built.records.folder(id).unreadableFolderCount, c.unreadable) << int(c.kind);
    }
}

TEST(FileRecords, RunsStandLargestFirstWithTiesByID) {
    auto records = FileRecords::withRoot("root", 0, Kind::folder, 0, 0);
    records.appendChildren(listingOf({{"a", 10}, {"b", 30}, {"c", 10}, {"d", 20}}), 0);
    records.finish(0);
    // With sizes 10, 30, 10 and 20 for rows 1 to 4, the run is 2, 4, 1, 3. Rows 1 and 3 tie, so
    // the lower id stands first.
    EXPECT_EQ(std::vector<uint32_t>(records.children(0).begin(), records.children(0).end()),
              (std::vector<uint32_t>{2, 4, 1, 3}));

    // Equal sizes keep listing order; when the later one grows, it moves ahead.
    auto twins = FileRecords::withRoot("root", 0, Kind::folder, 0, 0);
    twins.appendChildren(listingOf({{"x", -1}, {"y", -1}}), 0);
    // x is row 1 and y is row 2. Each gets one file of 5 bytes, so they tie when the root is
    // finished.
    twins.appendChildren(listingOf({{"f", 5}}), 1);
    twins.appendChildren(listingOf({{"g", 5}}), 2);
    twins.finish(2);
    twins.finish(1);
    twins.finish(0);
    EXPECT_EQ(twins.children(0)[0], 1u);
    TreeModel bigger;
    const int source = bigger.add(-1, "y", Kind::folder);
    bigger.add(source, "g", Kind::file, 9);
    const auto built = buildRecords(bigger, source);
    // y grows from 5 to 9 bytes, so replacing its contents must sort the parent's run again as
    // well as update its size.
    twins.replaceContents(2, 0, built.records);
    EXPECT_EQ(twins.children(0)[0], 2u);
    EXPECT_EQ(testing::brokenRule(twins), "");
}

TEST(FileRecords, FinishWithKnownTotalsReplacesTheRun) {
    auto records = FileRecords::withRoot("root", 0, Kind::folder, 0, 0);
    records.appendChildren(listingOf({{"a", 1}, {"b", 2}}), 0);
    // Totals and child order are handed over instead of worked out. The item count is the last
    // value in FileTreeTotals but comes before the unreadable count in Folder, so {3, 0, 2} turns
    // into a size of 3 and {1, 2, 2, 0}.
    records.finish(0, FileTreeTotals{3, 0, 2}, std::vector<uint32_t>{2, 1});
    EXPECT_EQ(records.sizes[0], 3);
    EXPECT_EQ(records.folder(0), (FileRecords::Folder{1, 2, 2, 0}));
    EXPECT_EQ(records.order, (std::vector<uint32_t>{0, 2, 1}));
}

TEST(FileRecords, FolderSubscriptAddsRowsOnlyForNonZeroValues) {
    auto records = FileRecords::withRoot("root", 0, Kind::folder, 0, 0);
    records.appendChildren(listingOf({{"file", 1}}), 0);
    // Row 1 is a file. Writing all zeros must not add a folder row, since a row without one
    // already reads as zeros.
    records.setFolder(1, FileRecords::Folder{});
    EXPECT_EQ(records.folderRows[1], FileRecords::none);
    EXPECT_EQ(records.folder(1), FileRecords::Folder{});
    records.setFolder(1, FileRecords::Folder{0, 0, 4, 0});
    // The root holds folder row 0, so the first non-zero value for the file adds row 1.
    EXPECT_EQ(records.folderRows[1], 1u);
    EXPECT_EQ(records.folder(1).itemCount, 4u);
}

TEST(FileRecords, SetFoldersChecksEveryLength) {
    SmallTree tree;
    const auto built = buildRecords(tree.model, tree.root);
    const size_t rows = built.records.count();
    std::vector<uint32_t> firsts(rows), counts(rows), items(rows), unreadable(rows);
    // File rows are read as well and give zeros, so all four columns have one entry for each row.
    for (uint32_t id = 0; id < rows; ++id) {
        const auto folder = built.records.folder(id);
        firsts[id] = folder.firstChild;
        counts[id] = folder.childCount;
        items[id] = folder.itemCount;
        unreadable[id] = folder.unreadableFolderCount;
    }
    // Rounds 0 to 3 shorten one of the four inputs, and round 4 shortens the records' own kinds
    // column instead.
    for (int shortColumn = 0; shortColumn < 5; ++shortColumn) {
        auto records = built.records;
        auto columns = std::array{firsts, counts, items, unreadable};
        if (shortColumn < 4) {
            columns[static_cast<size_t>(shortColumn)].pop_back();
        } else {
            records.kinds.pop_back();
        }
        // Taken after the shortening, so that the comparison shows only what the refused call
        // changed.
        const auto before = records;
        EXPECT_FALSE(records.setFolders(columns[0], columns[1], columns[2], columns[3])) << shortColumn;
        EXPECT_EQ(records, before) << shortColumn;
    }
    auto records = built.records;
    // Fills the row index with values that point nowhere and empties the folder table. Equality
    // afterwards means that both were rebuilt from the inputs alone.
    records.folderRows.assign(rows, 12345);
    records.folders.clear();
    ASSERT_TRUE(records.setFolders(firsts, counts, items, unreadable));
    EXPECT_EQ(records, built.records);
    // A file row whose four values are zero has no folder row.
    const uint32_t file = built.ids.at(tree.d);
    EXPECT_EQ(records.folderRows[file], FileRecords::none);

    FileRecords empty;
    // Zero rows with four empty columns is a valid match of lengths, not a failure.
    EXPECT_TRUE(empty.setFolders({}, {}, {}, {}));
}

TEST(FileRecords, RemovingCutsTheSubtreeAndShrinksAncestors) {
    TreeModel model;
    const int root = model.add(-1, "root", Kind::folder);
    const int outer = model.add(root, "outer", Kind::folder);
    model.add(root, "other", Kind::file, 7);
    const int inner = model.add(outer, "inner", Kind::folder);
    model.add(outer, "keep", Kind::file, 1);
    for (int index = 0; index < 9; ++index) model.add(inner, testing::numbered("f", index), Kind::file, 10);
    model.add(inner, "locked", Kind::unreadableFolder);
    auto built = buildRecords(model, root);
    auto& records = built.records;
    const uint32_t innerID = built.ids.at(inner);
    const auto rootBefore = records.folder(0);
    const auto outerBefore = records.folder(built.ids.at(outer));

    records.remove(innerID);
    // The subtree is inner itself, its nine files and the locked folder: 1 + 9 + 1 = 11 rows. They
    // stay in the columns as garbage until compaction.
    EXPECT_EQ(records.garbageCount, 11);
    // Both ancestors lose all 11 items, and the root also loses the unreadable folder. Its size
    // falls from 98 to 8, which is other (7) plus keep (1).
    EXPECT_EQ(records.folder(0).itemCount, rootBefore.itemCount - 11);
    EXPECT_EQ(records.folder(built.ids.at(outer)).itemCount, outerBefore.itemCount - 11);
    EXPECT_EQ(records.folder(0).unreadableFolderCount, 0u);
    EXPECT_EQ(records.sizes[0], 8);
    EXPECT_EQ(testing::brokenRule(records), "");

    // The root, and a row its parent no longer lists, are left alone.
    const auto afterFirst = records;
    // Removing the same subtree twice must not subtract its totals twice or count its rows as
    // garbage again.
    records.remove(0);
    records.remove(innerID);
    EXPECT_EQ(records, afterFirst);

    const auto compact = records.compacted();
    // Of 15 rows, 4 are left: root, outer, other and keep. Ids may change, so the content is
    // compared as canonical text.
    EXPECT_EQ(compact.count(), records.count() - 11);
    EXPECT_EQ(compact.garbageCount, 0);
    EXPECT_EQ(canonicalText(compact), canonicalText(records));
}

TEST(FileRecords, AppendCopiesAdoptsKeptFolders) {
    // Old scan: root / kept (3 files) and root / gone.txt.
    TreeModel model;
    const int root = model.add(-1, "root", Kind::folder);
    const int kept = model.add(root, "kept", Kind::folder);
    model.add(root, "gone.txt", Kind::file, 5);
    for (int index = 0; index < 3; ++index) model.add(kept, testing::numbered("k", index), Kind::file, 100);
    auto built = buildRecords(model, root);
    auto& records = built.records;
    const uint32_t keptID = built.ids.at(kept);
    // Copied out before the edit, because replacing the contents changes the runs that children()
    // reads from.
    const auto keptChildren = std::vector<uint32_t>(records.children(keptID).begin(), records.children(keptID).end());

    // The re-read root: kept (taken over with its totals only) and new.txt.
    TreeModel fresh;
    const int freshRoot = fresh.add(-1, "root", Kind::folder);
    fresh.add(freshRoot, "new.txt", Kind::file, 1000);
    const int freshKept = fresh.add(freshRoot, "kept", Kind::folder);
    for (int index = 0; index < 3; ++index) fresh.add(freshKept, testing::numbered("k", index), Kind::file, 100);
    // Naming the node here builds it with its totals but without its children, as for a folder
    // that was not read again.
    const auto source = buildRecords(fresh, freshRoot, {freshKept});
    ASSERT_TRUE(source.records.children(source.ids.at(freshKept)).empty());

    // Maps a row of the source to the row in the old records whose children it takes over.
    const FileRecords::KeepingMap keeping = {{source.ids.at(freshKept), keptID}};
    records.replaceContents(0, 0, source.records, keeping);
    EXPECT_EQ(testing::brokenRule(records), "");
    // Dead: the old kept row and gone.txt; the three kept files were adopted.
    EXPECT_EQ(records.garbageCount, 2);
    EXPECT_EQ(canonicalText(records), canonicalText(fresh, freshRoot));
    // new.txt has 1,000 bytes and kept has 3 × 100, so kept is second in the run.
    const uint32_t newKept = records.children(0)[1];
    // The folder gets a new row at the end, while its files keep their old ids. Only their parent
    // entries and the folder's run have to move.
    EXPECT_GT(newKept, keptID);
    EXPECT_EQ(std::vector<uint32_t>(records.children(newKept).begin(), records.children(newKept).end()), keptChildren);
    // The old row must give up its run. Otherwise two folders would list the same children.
    EXPECT_TRUE(records.children(keptID).empty());
    for (const uint32_t child : keptChildren) EXPECT_EQ(records.parents[child], newKept);
}

TEST(FileRecords, ReplaceContentsAdjustsAncestors) {
    SmallTree tree;
    auto built = buildRecords(tree.model, tree.root);
    auto& records = built.records;
    // a becomes unreadable: nothing below it, counts itself.
    TreeModel locked;
    const int lockedRoot = locked.add(-1, "a", Kind::unreadableFolder, 0, 77);
    const auto source = buildRecords(locked, lockedRoot);
    const uint32_t a = built.ids.at(tree.a);
    // The root of the source stands for a itself: a keeps its row and name but takes over the
    // kind, times and contents.
    records.replaceContents(a, 0, source.records);
    EXPECT_EQ(records.kinds[a], Kind::unreadableFolder);
    EXPECT_EQ(records.sizes[a], 0);
    EXPECT_EQ(records.folder(a).itemCount, 0u);
    EXPECT_EQ(records.folder(a).unreadableFolderCount, 1u);
    EXPECT_EQ(records.creationTimes[a], 77u);
    // Starting from 400 bytes and 5 items, losing b.txt and c leaves 300 bytes and 3 items (a,
    // d.png and e).
    EXPECT_EQ(records.sizes[0], 300);
    EXPECT_EQ(records.folder(0).itemCount, 3u);
    // Still 1, but for another folder: c is gone and a now counts itself.
    EXPECT_EQ(records.folder(0).unreadableFolderCount, 1u);
    // Only b.txt and c are dead, as a was changed in place.
    EXPECT_EQ(records.garbageCount, 2);
    EXPECT_EQ(testing::brokenRule(records), "");
}

TEST(FileRecords, ReadsNamesURLsAndCounts) {
    SmallTree tree;
    const auto built = buildRecords(tree.model, tree.root);
    const auto& records = built.records;
    const URL rootURL = URL::fileURL("/home/user/root", true);
    const struct {
        int node;
        const char* path;
        bool directory;
    } urls[] = {{tree.root, "/home/user/root", true}, {tree.b, "/home/user/root/a/b.txt", false},
                {tree.a, "/home/user/root/a", true}, {tree.c, "/home/user/root/a/c", true}};
    for (const auto& c : urls) {
        const URL url = records.url(built.ids.at(c.node), rootURL);
        EXPECT_EQ(url.path(), c.path);
        EXPECT_EQ(url.hasDirectoryPath(), c.directory) << c.path;
    }
    // Row 0 gives back the root URL exactly as passed in, even without the directory mark that the
    // kind would suggest.
    EXPECT_EQ(records.url(0, URL::fileURL("/x/root", false)), URL::fileURL("/x/root", false));
    // Counts files and leaves folders out: b.txt and d.png below the root. A file counts as 1 and
    // an empty folder as 0.
    EXPECT_EQ(records.fileCount(0), 2);
    EXPECT_EQ(records.fileCount(built.ids.at(tree.b)), 1);
    EXPECT_EQ(records.fileCount(built.ids.at(tree.e)), 0);
    EXPECT_TRUE(records.isUnreadable(built.ids.at(tree.c)));
    EXPECT_FALSE(records.isUnreadable(built.ids.at(tree.a)));
}

TEST(FileRecords, NamesDecodeWithReplacementAndKeepTheirBytes) {
    TreeModel model;
    const int root = model.add(-1, "root", Kind::folder);
    // The byte 0xFF can't occur in valid UTF-8. The escape ends at the dot, which isn't a hex
    // digit, so exactly one bad byte goes in.
    model.add(root, std::string("bad\xff.txt"), Kind::file, 1);
    const auto built = buildRecords(model, root);
    // The readable name shows U+FFFD (EF BF BD) for the bad byte. The stored bytes stay as they
    // were, so the name can still be matched exactly.
    EXPECT_EQ(built.records.name(1), "bad\xEF\xBF\xBD.txt");
    EXPECT_EQ(built.records.nameBytesOf(1), std::string_view("bad\xff.txt"));
}

TEST(FileRecords, ExtensionRanges) {
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {{"archive.tar.gz", "gz"}, {".profile", ""}, {"README", ""}, {"notes.", ""},
                 {"a.b", "b"},             {"..", ""},       {"x..y", "y"},   {"...", ""}};
    TreeModel model;
    const int root = model.add(-1, "root", Kind::folder);
    for (const auto& c : cases) model.add(root, c.name, Kind::file, 1);
    const auto built = buildRecords(model, root);
    const auto names = built.records.names();
    for (size_t index = 0; index < std::size(cases); ++index) {
        // The root is row 0 and ids follow listing order, so case 0 is row 1.
        const uint32_t id = static_cast<uint32_t>(index + 1);
        const auto range = names.extensionRange(id);
        EXPECT_EQ(names.bytes(range), cases[index].extension) << cases[index].name;
        if (range.isEmpty()) {
            // An empty extension is still a position: it lies at the end of the name, not at zero.
            EXPECT_EQ(range.lowerBound, names.range(id).upperBound) << cases[index].name;
        }
    }
}

TEST(FileRecords, NameContainsCache) {
    const struct {
        const char* name;
        bool contains;
    } cases[] = {{"Caches", true},  {"com.apple.CACHE", true}, {"mycachedir", true},
                 {"cach", false},   {"Cashe", false},          {"CaChE", true},
                 {"cache", true},   {"ca che", false},         {"", false}};
    TreeModel model;
    const int root = model.add(-1, "root", Kind::folder);
    for (const auto& c : cases) model.add(root, c.name, Kind::file, 1);
    const auto built = buildRecords(model, root);
    for (size_t index = 0; index < std::size(cases); ++index) {
        EXPECT_EQ(built.records.nameContainsCache(static_cast<uint32_t>(index + 1)), cases[index].contains)
            << cases[index].name;
    }
}

// Times are whole seconds since 1970 in 32 bits. No date and dates before 1970 both give 0, and
// fractions are cut off, so 1,900 ms gives 1. The largest value is 4,294,967,295: one second more,
// or a date 200 years on, stays there.
TEST(FileRecords, TimestampsClampToTheColumnRange) {
    using namespace std::chrono;
    using Date = FileRecords::Date;
    const struct {
        std::optional<Date> date;
        uint32_t expected;
    } cases[] = {
        {std::nullopt, 0},
        {Date{}, 0},
        {Date{} - seconds(5), 0},
        {Date{} + milliseconds(1900), 1},
        {Date{} + milliseconds(-100), 0},
        {Date{} + seconds(1'700'000'000), 1'700'000'000},
        {Date{} + seconds(4'294'967'294) + milliseconds(999), 4'294'967'294},
        {Date{} + seconds(4'294'967'295), 4'294'967'295},
        {Date{} + seconds(4'294'967'296), 4'294'967'295},
        {Date{} + hours(24 * 365 * 200), 4'294'967'295},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileRecords::timestamp(c.date), c.expected)
            << (c.date ? duration_cast<milliseconds>(c.date->time_since_epoch()).count() : -1);
    }
}

TEST(FileRecords, ColumnVisitorsNameEveryColumnInOrder) {
    SmallTree tree;
    auto built = buildRecords(tree.model, tree.root);
    std::vector<std::string> shared, all;
    built.records.forEachSharedColumn([&](std::string_view name, auto& column) {
        // Every shared column must hold elements that can be copied as raw bytes. A column of
        // another type stops the build here instead of failing at run time.
        static_assert(std::is_trivially_copyable_v<typename std::remove_reference_t<decltype(column)>::value_type>);
        shared.emplace_back(name);
    });
    std::as_const(built.records).forEachColumn([&](std::string_view name, const auto&) { all.emplace_back(name); });
    // Names and order are both fixed here. Adding, renaming or moving a column has to be a
    // deliberate change to this list.
    const std::vector<std::string> expectedShared = {"nameBytes", "nameEnds", "sizes",         "parents",
                                                     "order",     "kinds",    "creationTimes", "modificationTimes"};
    EXPECT_EQ(shared, expectedShared);
    auto expectedAll = expectedShared;
    expectedAll.insert(expectedAll.end(), {"folderRows", "folders"});
    EXPECT_EQ(all, expectedAll);

    // A visitor can change a column in place.
    built.records.forEachSharedColumn([](std::string_view name, auto& column) {
        // The name is compared at run time, so this line is compiled for each column type. The
        // empty braces give each type its own zero value.
        if (name == "sizes") column.assign(column.size(), {});
    });
    EXPECT_EQ(built.records.sizes, std::vector<int64_t>(built.records.count(), 0));

    // Built again from the model, because the sizes of the first records have just been wiped.
    const auto usage = buildRecords(tree.model, tree.root).records.columnUsage();
    ASSERT_EQ(usage.size(), 10u);
    ptrdiff_t capacity = 0;
    for (size_t index = 0; index < usage.size(); ++index) {
        EXPECT_EQ(usage[index].name, expectedAll[index]);
        // Used bytes fit in the capacity, and the capacity fits in the block that holds it. A
        // fresh block must also leave at least 32 bytes beyond the used ones.
        EXPECT_LE(usage[index].usedBytes, usage[index].capacityBytes);
        EXPECT_GE(usage[index].blockBytes, usage[index].capacityBytes);
        EXPECT_GE(usage[index].freshBlockBytes, usage[index].usedBytes + 32);
        capacity += usage[index].capacityBytes;
    }
    // Entry 2 is the sizes column with 8 bytes per row: six rows make 48.
    EXPECT_EQ(usage[2].usedBytes, ptrdiff_t(built.records.count() * 8));
    // byteCount adds up capacities, not used bytes, so room that was reserved but not filled
    // counts too.
    EXPECT_EQ(capacity, buildRecords(tree.model, tree.root).records.byteCount());
}

TEST(FileRecords, CopySharingPagesKeepsCapacityAndGarbage) {
    SmallTree tree;
    auto built = buildRecords(tree.model, tree.root);
    built.records.remove(built.ids.at(tree.a));
    // Makes the capacity much larger than the six rows, so that a copy which only kept the
    // contents would be noticed.
    built.records.sizes.reserve(1000);
    const auto copy = built.records.copySharingPages();
    EXPECT_EQ(copy, built.records);
    // a, b.txt and c are dead but remain in the copy. Dropping them is the job of compaction.
    EXPECT_EQ(copy.garbageCount, 3);
    EXPECT_EQ(copy.sizes.capacity(), built.records.sizes.capacity());
    // The copy has its own address, so the two sets of records are separate objects even if pages
    // are shared underneath.
    EXPECT_NE(copy.sizes.data(), built.records.sizes.data());

    const auto compact = built.records.compacted();
    compact.forEachColumn([](std::string_view name, const auto& column) {
        // Compaction leaves no spare room in any column, unlike the copy above.
        EXPECT_EQ(column.capacity(), column.size()) << name;
    });
}

// Random edits, then compaction, against the same tree built afresh.
TEST(FileRecords, RandomEditsThenCompactionMatchAFreshBuild) {
    std::mt19937 random(20260101);
    int nameCounter = 0;
    // Names must never repeat, because the test uses them to match a row with its model node.
    const auto uniqueName = [&] { return testing::numbered("n", nameCounter++); };
    const auto pick = [&](size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); };

    // Grows a random subtree below `parent` in the model.
    const auto grow = [&](TreeModel& model, int parent, int budget) {
        std::vector<int> folders = {parent};
        for (int made = 0; made < budget; ++made) {
            const int folder = folders[pick(folders.size())];
            // Rolls 0 to 5 make a file, 6 to 8 a folder, and 9 a folder that can't be read. Only
            // readable folders join the list, so the others stay empty.
            const int roll = static_cast<int>(pick(10));
            if (roll < 6) {
                model.add(folder, uniqueName(), Kind::file, static_cast<int64_t>(pick(5000)), static_cast<uint32_t>(made));
            } else if (roll < 9) {
                folders.push_back(model.add(folder, uniqueName(), Kind::folder, 0, static_cast<uint32_t>(made)));
            } else {
                model.add(folder, uniqueName(), made % 2 ? Kind::unreadableFolder : Kind::protectedFolder);
            }
        }
    };

    for (int round = 0; round < 20; ++round) {
        TreeModel model;
        const int root = model.add(-1, uniqueName(), Kind::folder);
        grow(model, root, 150);
        auto built = buildRecords(model, root);
        FileRecords records = built.records;
        std::map<std::string, int> byName;
        for (size_t index = 0; index < model.nodes.size(); ++index) byName[model.nodes[index].name] = static_cast<int>(index);

        for (int edit = 0; edit < 12; ++edit) {
            // Reachable rows of the records as they are now.
            std::vector<uint32_t> reachable;
            // Walking from the root skips dead rows, which are still in the columns, so an edit
            // only ever picks a live row.
            std::vector<uint32_t> pending = {0};
            while (!pending.empty()) {
                const uint32_t id = pending.back();
                pending.pop_back();
                reachable.push_back(id);
                for (const uint32_t child : records.children(id)) pending.push_back(child);
            }
            const uint32_t target = reachable[pick(reachable.size())];
            const int node = byName.at(std::string(records.nameBytesOf(target)));

            // Edits 0, 3, 6 and 9 remove the target, unless it is the root. Other edits replace
            // the target if it is a readable folder. A file or unreadable folder is then left
            // alone, and the checks below still run.
            if (edit % 3 == 0 && target != 0) {
                auto& siblings = model[model[node].parent].children;
                siblings.erase(std::find(siblings.begin(), siblings.end(), node));
                records.remove(target);
            } else if (records.kinds[target] == Kind::folder) {
                // Re-read the folder: new contents, possibly taking over one old subfolder.
                std::vector<int> oldFolders;
                // Starts with the children, so the target itself is never offered as a folder to
                // keep.
                std::vector<int> walk = model[node].children;
                while (!walk.empty()) {
                    const int current = walk.back();
                    walk.pop_back();
                    if (model[current].kind == Kind::folder) oldFolders.push_back(current);
                    for (const int child : model[current].children) walk.push_back(child);
                }
                TreeModel& m = model;
                // The new contents grow below a node without a parent. It carries the target's
                // name, which is the one time two nodes share a name.
                const int replacement = m.add(-1, m[node].name, pick(6) == 0 ? Kind::unreadableFolder : Kind::folder, 0, 999);
                std::set<int> preset;
                if (m[replacement].kind == Kind::folder) {
                    grow(m, replacement, static_cast<int>(pick(30)));
                    if (!oldFolders.empty() && pick(2) == 0) {
                        // The kept folder may come from any depth below the target and ends up
                        // directly under the replacement, so its parent changes as well.
                        const int keptFolder = oldFolders[pick(oldFolders.size())];
                        auto& oldSiblings = m[m[keptFolder].parent].children;
                        oldSiblings.erase(std::find(oldSiblings.begin(), oldSiblings.end(), keptFolder));
                        m[keptFolder].parent = replacement;
                        m[replacement].children.push_back(keptFolder);
                        preset.insert(keptFolder);
                    }
                }
                // Folders in preset bring their totals but no children. Those are taken over from
                // the old records through the keeping map.
                const auto source = buildRecords(m, replacement, preset);
                FileRecords::KeepingMap keeping;
                for (const int keptFolder : preset) {
                    // Searches the rows collected before the edit. The name is unique there, and a
                    // folder below a live target is reachable, so the search finds it.
                    const auto keptRow = std::find_if(reachable.begin(), reachable.end(), [&](uint32_t id) {
                        return records.nameBytesOf(id) == m[keptFolder].name;
                    });
                    keeping[source.ids.at(keptFolder)] = *keptRow;
                }
                records.replaceContents(target, 0, source.records, keeping);
                // The model: the folder takes the replacement's kind, times and children.
                m[node].kind = m[replacement].kind;
                m[node].creationTime = m[replacement].creationTime;
                m[node].modificationTime = m[replacement].modificationTime;
                m[node].children = m[replacement].children;
                // The children still point at the temporary node, so they have to be moved to the
                // real one.
                for (const int child : m[node].children) m[child].parent = node;
                m[replacement].children.clear();
                for (size_t index = 0; index < m.nodes.size(); ++index) byName[m.nodes[index].name] = static_cast<int>(index);
                // The loop above lets the later node win, so the shared name would lead to the
                // empty replacement. This points it back to the real node.
                byName[m[node].name] = node;
            }
            // Checked after each edit, so a failure names the first edit that broke something. The
            // structure comes first, because the text comparison depends on it.
            ASSERT_EQ(testing::brokenRule(records), "") << "round " << round << " edit " << edit;
            ASSERT_EQ(canonicalText(records), canonicalText(model, root)) << "round " << round << " edit " << edit;
        }

        const auto compact = records.compacted();
        EXPECT_EQ(compact.garbageCount, 0);
        // With no garbage left, the rows are exactly the root and the items that it counts.
        EXPECT_EQ(compact.count(), size_t{compact.folder(0).itemCount} + 1);
        EXPECT_EQ(testing::brokenRule(compact), "");
        EXPECT_EQ(canonicalText(compact), canonicalText(model, root));
        // Numbered run by run, so every child stands after its parent; compacting twice is stable.
        for (uint32_t id = 1; id < compact.count(); ++id) EXPECT_LT(compact.parents[id], id);
        EXPECT_EQ(compact.compacted(), compact);
        // The numbering after compaction depends only on the tree, so edited and freshly built
        // records must agree in every column.
        EXPECT_EQ(buildRecords(model, root).records.compacted(), compact.compacted());
    }
}

} // namespace
} // namespace ormivale
