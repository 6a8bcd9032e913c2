/*
 * Checks the per-row kind bytes and per-folder kind totals that FileKindColumn derives from a tree
 * of records. Random trees are built from a TreeModel, and the column is compared with a slow
 * recount that applies the same rules one item at a time, for several construction settings and
 * for a tree big enough to be visited in parallel. Small hand-made trees then pin single rules:
 * name against location, size limits, ties and empty folders. The last tests cover the saved form,
 * which must survive a round trip and refuse bad bytes, and the move to new row ids after
 * compaction.
 */
#include "OrmivaleCore/FileTree/FileKindColumn.hpp"

#include "OrmivaleCore/FileKinds/PackageKinds.hpp"
#include "TreeFixture.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

// The kind bytes as a saved scan holds them.
std::vector<uint8_t> kindColumnBytes(const FileKindColumn& column) { return {column.values.begin(), column.values.end()}; }

using testing::TreeModel;
using Kind = FileRecordKind;

// These two flags say where a kind came from. A byte with neither flag means that the item's own
// name decided.
constexpr uint8_t location = FileKindColumn::locationFlag;
constexpr uint8_t contents = FileKindColumn::contentsFlag;
uint8_t byte(FileKind kind, uint8_t flags = 0) { return rawValue(kind) | flags; }

// Folder names and file names whose rules differ: packages, cache folders, known and unknown
// extensions, no extension.
const std::vector<std::string> folderNames = {"plain", "Caches", "x.photoslibrary", "song.logicx", "MyCacheDir", "notes."};
// Only these endings matter to the rules. addRandomItems puts its number in front of them, so the
// extension stays as written here.
const std::vector<std::string> fileNames = {"a.png", "b.mp4", "c.txt", "d.qqqq", "e", "f.mp3", "g.zip", "h.cpp", ".hidden"};

// Items under random folders at or below `top`, numbered from `first` so that names stay unique.
void addRandomItems(TreeModel& model, std::mt19937& random, int top, int items, int first = 0) {
    std::vector<int> folders = {top};
    const auto pick = [&](size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); };
    for (int index = first; index < first + items; ++index) {
        const int parent = folders[pick(folders.size())];
        const std::string suffix = testing::numbered("-", index);
        // About one item in six is a folder. It joins the list of possible parents, so later items
        // can nest below it to any depth.
        if (pick(6) == 0) {
            folders.push_back(model.add(parent, suffix + folderNames[pick(folderNames.size())], Kind::folder));
        } else {
            // A quarter of the files get 262,143, 262,144 or 262,145 bytes (262,144 + 0..2 - 1),
            // on both sides of the limit for content candidates. The others stay below 100,000 and
            // can't be candidates.
            const int64_t size = pick(4) == 0 ? 262'144 + int64_t(pick(3)) - 1 : int64_t(pick(100'000));
            model.add(parent, suffix + fileNames[pick(fileNames.size())], Kind::file, size);
        }
    }
}

// The root is the first node added, so callers pass node 0 to buildTree. The same state of the
// generator gives the same tree, which keeps a failure repeatable.
TreeModel randomModel(std::mt19937& random, int items) {
    TreeModel model;
    addRandomItems(model, random, model.add(-1, "root", Kind::folder), items);
    return model;
}

// Setting bit 0x20 turns 'C' (0x43) into 'c' (0x63). It changes some other characters too, but
// only the two cases of a letter end up as that letter, so no false match can arise.
bool containsCache(std::string_view name) {
    std::string lowered(name);
    for (char& c : lowered) c = static_cast<char>(c | 0x20);
    return lowered.find("cache") != std::string::npos;
}

// The rules applied naively, item by item, with a totals array per item.
struct ExpectedKindColumn {
    std::map<uint32_t, uint8_t> bytes;
    std::map<uint32_t, KindTotals> totals;
    // Files that a look at their contents could still classify: unknown extension, no location
    // that gives a kind, and at least 262,144 bytes.
    std::set<uint32_t> candidates;
};

// Works in two passes over one list of ids. The way down settles locations and file bytes, because
// a file needs its parent's location. The way up sums totals, because a folder needs those of its
// children.
ExpectedKindColumn bruteForce(const FileRecords& records) {
    ExpectedKindColumn expected;
    KindLookup lookup;
    // Locations top-down (ids of a fresh build grow downwards); -1 is no location.
    std::map<uint32_t, int> childLocation;
    // The list grows while it is read, which gives breadth-first order with every parent before
    // its children. The loop goes by index because push_back may move the storage.
    std::vector<uint32_t> order = {0};
    for (size_t next = 0; next < order.size(); ++next) {
        for (const uint32_t child : records.children(order[next])) order.push_back(child);
    }
    const int cachesValue = rawValue(FileKind::caches);
    for (const uint32_t id : order) {
        // The root has no parent row to look up, so it starts with no location.
        const int where = id == 0 ? -1 : childLocation[records.parents[id]];
        if (records.kinds[id] == Kind::file) {
            const FileKind named = lookup.fileKindOfExtension(records.names().bytes(records.names().extensionRange(id)));
            FileKind counted = named;
            uint8_t value = byte(named);
            // An unknown extension takes the kind of the enclosing location. Such a file is never
            // a candidate, however large it is.
            if (named == FileKind::other && where >= 0) {
                counted = static_cast<FileKind>(where);
                value = byte(counted, location);
            } else if (named == FileKind::other) {
                if (records.sizes[id] >= 262'144) expected.candidates.insert(id);
            } else if (where == cachesValue) {
                // A cache folder overrides even a known extension, while other locations don't:
                // a.png stays an image inside a .logicx folder but counts as cache inside Caches.
                counted = FileKind::caches;
                value = byte(FileKind::caches, location);
            }
            expected.bytes[id] = value;
            KindTotals own{};
            own[rawValue(counted)] = records.sizes[id];
            expected.totals[id] = own;
            continue;
        }
        int next = where;
        // Cache is tested first and is inherited, so a package inside a cache folder stays cache.
        // Elsewhere a package name replaces the location from above, and a plain folder passes it
        // on unchanged.
        if (where == cachesValue || containsCache(records.nameBytesOf(id))) {
            next = cachesValue;
        } else if (const auto package = PackageKinds::kindOfName(records.nameBytesOf(id))) {
            next = rawValue(*package);
        }
        childLocation[id] = next;
    }
    // Read backwards, the list has children before their parents, so each child's totals are ready
    // when its folder is summed.
    for (auto id = order.rbegin(); id != order.rend(); ++id) {
        if (records.kinds[*id] == Kind::file) continue;
        KindTotals sum{};
        for (const uint32_t child : records.children(*id)) {
            for (size_t kind = 0; kind < fileKindCount; ++kind) sum[kind] += expected.totals[child][kind];
        }
        expected.totals[*id] = sum;
        // A folder's byte is its largest kind, marked as coming from its contents. An empty folder
        // sums to zeros, for which largestKind gives other.
        expected.bytes[*id] = byte(FileKindColumn::largestKind(sum), contents);
    }
    return expected;
}

TEST(FileKindColumn, TotalsMatchABruteForceRecount) {
    std::mt19937 random(99);
    for (int round = 0; round < 4; ++round) {
        const TreeModel model = randomModel(random, 2500);
        const auto tree = testing::buildTree(model, 0);
        const FileRecords& records = tree.tree()->records();
        const ExpectedKindColumn expected = bruteForce(records);
        // Neither setting may change a result, only how the work is cut up and which folders keep
        // stored totals. {1, 1} is the extreme, and 7 and 333 don't divide the row count of 2,501
        // evenly.
        const struct {
            ptrdiff_t minimum;
            size_t partSize;
        } settings[] = {{1024, 65536}, {1, 1}, {8, 7}, {100, 333}};
        for (const auto& setting : settings) {
            const FileKindColumn column(records, setting.minimum, setting.partSize);
            const std::string label = testing::numbered("minimum ", setting.minimum);
            EXPECT_EQ(column.totals, expected.totals.at(0)) << label;
            // Compared as sets, since only membership matters here. The order of candidates is
            // checked by the test of the large tree.
            EXPECT_EQ(std::set<uint32_t>(column.contentCandidates.begin(), column.contentCandidates.end()),
                      expected.candidates)
                << label;
            for (const auto& [id, value] : expected.bytes) {
                ASSERT_EQ(column.values[id], value) << label << " item " << records.name(id);
                KindTotals totals{};
                // The array must start at zero, because the item's totals are added to what it
                // already holds. This has to give the same answer whether or not the folder has
                // stored totals.
                column.addTotals(id, records, totals);
                ASSERT_EQ(totals, expected.totals.at(id)) << label << " item " << records.name(id);
                // A folder without an entry is fine, as its totals can be worked out when asked
                // for. An entry that exists must be right and belong to a folder with at least the
                // minimum number of items.
                if (const auto stored = column.folderTotals.find(id); stored != column.folderTotals.end()) {
                    ASSERT_EQ(stored->second, expected.totals.at(id)) << label;
                    ASSERT_GE(records.folder(id).itemCount, setting.minimum) << label;
                }
            }
        }
        // Through the tree's memoised reads.
        for (const auto& [id, totals] : expected.totals) {
            // The call is repeated so that the answer is checked both when it is first worked out
            // and when it is asked for again.
            ASSERT_EQ(tree.tree()->kindTotals(id), totals);
            ASSERT_EQ(tree.tree()->kindTotals(id), totals);
        }
    }
}

// A tree large enough for the first pass to visit several subfolders in parallel gives what one
// walk gives: the same bytes and totals, and the content candidates in depth-first order.
TEST(FileKindColumn, ALargeTreeIsVisitedInParallelLikeOneWalk) {
    std::mt19937 random(5);
    TreeModel model;
    const int root = model.add(-1, "root", Kind::folder);
    addRandomItems(model, random, root, 300);
    // The big folders hold at most 40,000 files of 262,145 bytes, about 10.5 GB each, so this file
    // of about 1.1 TB comes first in the root's run.
    model.add(root, "largest", Kind::file, int64_t{1} << 40); // a candidate before any large folder
    // Numbering goes on from the 300 items above: the big folders start at 300, 40,300, 80,300 and
    // 120,300, so no name repeats.
    int first = 300;
    // The subfolders differ in location (none, cache, package), so a visit that starts with the
    // wrong location gives wrong bytes.
    for (const char* name : {"plain", "Caches", "x.photoslibrary", "other"}) {
        addRandomItems(model, random, model.add(root, name, Kind::folder), 40'000, first);
        first += 40'000;
    }
    const auto tree = testing::buildTree(model, 0);
    const FileRecords& records = tree.tree()->records();
    // Guards the test itself. If the parallel limit were raised above the size of these folders,
    // the checks below would still pass but would no longer exercise the parallel visit.
    size_t largeChildren = 0;
    for (const uint32_t child : records.children(0)) {
        largeChildren += records.folder(child).itemCount >= FileKindColumn::parallelVisitItemCount;
    }
    ASSERT_GE(largeChildren, 2u) << "the tree is too small to be visited in parallel";

    const FileKindColumn column(records);
    const ExpectedKindColumn expected = bruteForce(records);
    EXPECT_EQ(column.totals, expected.totals.at(0));
    for (const auto& [id, value] : expected.bytes) ASSERT_EQ(column.values[id], value) << records.name(id);
    for (const auto& [id, totals] : column.folderTotals) ASSERT_EQ(totals, expected.totals.at(id)) << records.name(id);
    size_t storable = 0;
    for (const auto& [id, totals] : expected.totals) {
        // The file test comes first so that only folders are looked up, and the result adds 0 or
        // 1. The number of stored entries has to match this count exactly, which exposes a folder
        // that was skipped.
        storable += records.kinds[id] != Kind::file && records.folder(id).itemCount >= FileKindColumn::defaultStoredTotalsMinimum;
    }
    EXPECT_EQ(column.folderTotals.size(), storable);

    std::vector<uint32_t> walked;
    std::vector<uint32_t> pending = {0};
    while (!pending.empty()) {
        const uint32_t id = pending.back();
        pending.pop_back();
        if (expected.candidates.contains(id)) walked.push_back(id);
        const auto children = records.children(id);
        // Children go onto the stack in reverse, so the first child is popped next. That makes
        // this a depth-first walk in run order, with each item before the items below it.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    EXPECT_EQ(column.contentCandidates, walked);
    // Every row must be read exactly once: parts that overlap would push the number up, and gaps
    // would lower it.
    EXPECT_EQ(column.itemsRead, static_cast<ptrdiff_t>(records.count()));
}

TEST(FileKindColumn, DecidesKindsByNameLocationAndSize) {
    TreeModel model;
    const int root = model.add(-1, "root", Kind::folder);
    const int bundle = model.add(root, "Scores.logicx", Kind::folder);
    const int bundleTool = model.add(bundle, "tool", Kind::file, 10);
    const int bundlePicture = model.add(bundle, "cover.png", Kind::file, 5);
    // Above the size limit but inside a package, so it counts as audio and must not appear among
    // the candidates.
    const int bundleBig = model.add(bundle, "big", Kind::file, 300'000);
    const int cache = model.add(root, "com.example.CACHE", Kind::folder);
    const int cachePicture = model.add(cache, "thumb.png", Kind::file, 7);
    // Would be a package of its own elsewhere. Below the cache folder its contents must still
    // count as cache.
    const int cachedBundle = model.add(cache, "x.photoslibrary", Kind::folder);
    const int cachedBundleFile = model.add(cachedBundle, "data", Kind::file, 3);
    // This file and the next stand on either side of the limit: 262,144 bytes makes a candidate,
    // 262,143 doesn't. Both keep the kind other.
    const int candidate = model.add(root, "blob", Kind::file, 262'144);
    const int tooSmall = model.add(root, "blob2", Kind::file, 262'143);
    const int empties = model.add(root, "empties", Kind::folder);
    // A known extension with zero bytes adds nothing to the totals, so its folder still ends up as
    // other.
    model.add(empties, "zero.png", Kind::file, 0);
    const int tie = model.add(root, "tie", Kind::folder);
    model.add(tie, "v.mp4", Kind::file, 10);
    model.add(tie, "i.png", Kind::file, 10);
    // Maps model nodes to row ids. The two numberings need not agree, so rows are looked up
    // through this map.
    std::map<int, uint32_t> ids;
    const auto tree = testing::buildTree(model, root, URL::fileURL("/scan/root", true), {}, &ids);
    const FileKindColumn& column = tree.tree()->kinds();
    const struct {
        int node;
        uint8_t expected;
    } cases[] = {
        {bundleTool, byte(FileKind::audio, location)},
        {bundlePicture, byte(FileKind::images)},
        {bundleBig, byte(FileKind::audio, location)},
        {cachePicture, byte(FileKind::caches, location)},
        {cachedBundleFile, byte(FileKind::caches, location)},
        {candidate, byte(FileKind::other)},
        {tooSmall, byte(FileKind::other)},
        {empties, byte(FileKind::other, contents)},
        {tie, byte(FileKind::video, contents)},
        {cache, byte(FileKind::caches, contents)},
    };
    // Cast to int so that a failure prints numbers, since uint8_t would be shown as a character.
    for (const auto& c : cases) EXPECT_EQ(int(column.values[ids.at(c.node)]), int(c.expected)) << model[c.node].name;
    EXPECT_EQ(column.contentCandidates, std::vector<uint32_t>{ids.at(candidate)});
    EXPECT_EQ(tree.tree()->node(ids.at(bundleTool)).kindSource(), FileKindSource::location);
    EXPECT_EQ(tree.tree()->node(ids.at(tie)).kindSource(), FileKindSource::contents);
    EXPECT_EQ(tree.tree()->node(ids.at(bundlePicture)).kindSource(), FileKindSource::own);

    FileTreeBuilder lone(URL::fileURL("/lone", true), 0, 0, std::nullopt);
    const auto single = lone.build();
    EXPECT_EQ(single.tree()->kinds().totals, KindTotals{});
    // Written as a literal instead of through byte(), so a change to the raw values or flags,
    // which saved scans depend on, shows up here.
    EXPECT_EQ(single.tree()->kinds().values, std::vector<uint8_t>{0x8A});
}

TEST(FileKindColumn, StoresTotalsOfLargeFoldersOnly) {
    // Only the folder "big" is checked. The root also counts "big" itself, so with 1,023 files the
    // root already has 1,024 items.
    for (const int items : {1023, 1024}) {
        TreeModel model;
        const int root = model.add(-1, "root", Kind::folder);
        const int big = model.add(root, "big", Kind::folder);
        for (int index = 0; index < items; ++index) model.add(big, testing::numbered("f", index), Kind::file, 1);
        std::map<int, uint32_t> ids;
        const auto tree = testing::buildTree(model, root, URL::fileURL("/r", true), {}, &ids);
        EXPECT_EQ(tree.tree()->kinds().folderTotals.count(ids.at(big)), items >= 1024 ? 1u : 0u) << items;
    }
}

TEST(FileKindColumn, SavedColumnsRoundTripAndRejectBadBytes) {
    std::mt19937 random(5);
    const TreeModel model = randomModel(random, 3000);
    const auto tree = testing::buildTree(model, 0);
    const FileRecords& records = tree.tree()->records();
    const FileKindColumn& column = tree.tree()->kinds();
    // Without at least one stored folder the damaged copies below would have nothing to damage.
    // With 3,000 items the root alone is large enough.
    ASSERT_FALSE(column.folderTotals.empty());
    const auto saved = column.savedFolderTotals();
    EXPECT_TRUE(std::is_sorted(saved.folders.begin(), saved.folders.end()));

    const auto read = FileKindColumn::fromSaved(kindColumnBytes(column), records, saved.folders, saved.totals);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->values, column.values);
    EXPECT_EQ(read->totals, column.totals);
    EXPECT_EQ(read->folderTotals, column.folderTotals);
    // Candidates aren't passed to fromSaved, so a column that was read back has none.
    EXPECT_TRUE(read->contentCandidates.empty());

    // Totals that do not fit are dropped as a whole; the column still reads.
    auto wrongCount = saved.totals;
    wrongCount.pop_back();
    auto wrongSum = saved.totals;
    wrongSum[3] += 1;
    auto negative = saved.totals;
    negative[0] = -1;
    std::vector<uint32_t> fileFolder = saved.folders;
    // Puts the id of a file where a folder's id belongs, while the totals stay untouched.
    fileFolder[0] = static_cast<uint32_t>(std::find(records.kinds.begin(), records.kinds.end(), Kind::file) - records.kinds.begin());
    const struct {
        const char* label;
        std::vector<uint32_t> folders;
        std::vector<int64_t> totals;
    } dropped[] = {{"count", saved.folders, wrongCount}, {"sum", saved.folders, wrongSum},
                   {"negative", saved.folders, negative}, {"file id", fileFolder, saved.totals}};
    for (const auto& c : dropped) {
        const auto partial = FileKindColumn::fromSaved(kindColumnBytes(column), records, c.folders, c.totals);
        ASSERT_TRUE(partial.has_value()) << c.label;
        EXPECT_TRUE(partial->folderTotals.empty()) << c.label;
        // The overall totals come out right even when the stored ones are dropped, so they can't
        // depend on them.
        EXPECT_EQ(partial->totals, column.totals) << c.label;
    }

    auto badByte = kindColumnBytes(column);
    badByte[1] = 11;
    // Unlike bad totals, a single bad kind byte makes the whole read fail. The empty folder lists
    // leave the byte as the only possible cause.
    EXPECT_FALSE(FileKindColumn::fromSaved(badByte, records, {}, {}).has_value());
    auto shortBytes = kindColumnBytes(column);
    // There must be exactly one byte for each row, so a column that is one short is refused too.
    shortBytes.pop_back();
    EXPECT_FALSE(FileKindColumn::fromSaved(shortBytes, records, {}, {}).has_value());

    // Compaction carries bytes and stored totals to the new ids and drops candidates.
    const FileRecords compact = records.compacted();
    // Needs both the old and the new records, since stored totals are keyed by row id and
    // compaction may renumber the rows.
    const FileKindColumn moved = column.compacted(records, compact);
    EXPECT_EQ(moved.totals, column.totals);
    EXPECT_TRUE(moved.contentCandidates.empty());
    EXPECT_EQ(testing::treeText(FileTree::make(compact, tree.tree()->rootURL(), std::nullopt, std::nullopt, moved)->root()),
              testing::treeText(tree));
}

// Walks one array through its cases. All zeros give other; images and video at 10 each give video;
// other at 11 beats both; apps at 11 ties with other and wins through its lower raw value.
TEST(FileKindColumn, LargestKindTiesGoToTheLowerRawValue) {
    KindTotals totals{};
    EXPECT_EQ(FileKindColumn::largestKind(totals), FileKind::other);
    totals[rawValue(FileKind::images)] = 10;
    totals[rawValue(FileKind::video)] = 10;
    EXPECT_EQ(FileKindColumn::largestKind(totals), FileKind::video);
    totals[rawValue(FileKind::other)] = 11;
    EXPECT_EQ(FileKindColumn::largestKind(totals), FileKind::other);
    totals[rawValue(FileKind::apps)] = 11;
    EXPECT_EQ(FileKindColumn::largestKind(totals), FileKind::apps);
}

} // namespace
} // namespace ormivale
