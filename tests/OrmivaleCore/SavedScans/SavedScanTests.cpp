/*
 * Builds trees in memory, writes them as saved scans to temporary files and compares what is read
 * back. `item`, `scannedFolder` and `sampleScannedTree` make the source trees without touching the
 * disk, `SavedScan` stamps a tree with a date, a change mark and a scan time, and
 * `expectSameItems` walks source and result side by side. Facts about the whole scan, such as its
 * date, mark and totals, lie outside that walk, so the tests check them separately. One test
 * writes no file and looks at what stamping shares with the source tree.
 */
#include "OrmivaleCore/FileTree/FileKindColumn.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/SavedScans/SavedScan.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <utility>
#include <vector>

namespace ormivale {
namespace {

using testing::TemporaryFolder;
using Date = SavedScan::Date;
using Seconds = SavedScan::Seconds;

Date secondsSince1970(int64_t seconds) { return Date(std::chrono::seconds(seconds)); }

// Having children makes an item a folder, so `isDirectory` matters just for empty ones. Both dates
// derive from the size: 300 gives 1,600,000,300 and 1,650,000,300 seconds, so swapping the two
// dates, or the dates of items with different sizes, shows up in a comparison.
FileNode item(std::string name, int64_t size, std::vector<FileNode> children = {}, bool isDirectory = false) {
    FileNode::Description description;
    description.name = std::move(name);
    description.url = URL::fileURL("/unused", isDirectory);
    description.isDirectory = isDirectory || !children.empty();
    description.size = size;
    description.creationDate = secondsSince1970(1'600'000'000 + size);
    description.contentModificationDate = secondsSince1970(1'650'000'000 + size);
    description.children = std::move(children);
    return FileNode(description);
}

// Passes true explicitly, because a folder with an empty child list would otherwise become a file.
FileNode scannedFolder(std::string name, std::vector<FileNode> children) {
    return item(std::move(name), 0, std::move(children), true);
}

// Files and folders of several kinds, an unreadable, a protected folder and a mount point, a
// name that is not UTF-8, and one folder large enough for its kind totals to be stored.
FileNode sampleScannedTree() {
    std::vector<FileNode> many;
    for (int i = 0; i < 1100; ++i) {
        char name[24];
        // Zero padding makes the order by name the same as the order by number.
        std::snprintf(name, sizeof name, "f%04d.jpg", i);
        many.push_back(item(name, i % 7));
    }
    // Leaves both dates unset, unlike `item`, so a round trip also has to keep a missing date
    // missing.
    const auto special = [](std::string name, bool isUnreadable, bool isProtected, bool isMountPoint) {
        FileNode::Description description;
        description.name = std::move(name);
        description.url = URL::fileURL("/unused", true);
        description.isDirectory = true;
        description.isUnreadable = isUnreadable;
        description.isProtected = isProtected;
        description.isMountPoint = isMountPoint;
        return FileNode(description);
    };
    FileNode::Description root;
    root.name = "projects";
    root.url = URL::fileURL("/home/user/projects", true);
    root.isDirectory = true;
    // The name with `\xFF` also holds a valid two-byte character. `\xFF` occurs nowhere in UTF-8,
    // so the name survives just if it is kept as bytes.
    root.children = {
        item("video.mp4", 5000),
        scannedFolder("src", {item("main.cpp", 300), item("notes.txt", 200), scannedFolder("empty", {})}),
        special("locked", true, false, false),
        special("Private", true, true, false),
        special("mnt", false, false, true),
        item("caf\xC3\xA9 \xFF.bin", 100),
        scannedFolder("photos", std::move(many)),
    };
    return FileNode(root);
}

// Walks both trees together, without recursion, and reports the first item that differs.
void expectSameItems(const FileNode& expected, const FileNode& actual) {
    std::vector<std::pair<FileNode, FileNode>> pending{{expected, actual}};
    size_t compared = 0;
    while (!pending.empty()) {
        // Moved out of the vector before `pop_back`, because the pushes below can reallocate it
        // and would leave a reference dangling.
        auto [a, b] = std::move(pending.back());
        pending.pop_back();
        ++compared;
        const std::string where = a.url().displayPath();
        // A failed ASSERT returns from this helper alone; the calling test goes on with its own
        // checks.
        ASSERT_EQ(a.nameBytes(), b.nameBytes()) << where;
        ASSERT_EQ(a.url(), b.url()) << where;
        ASSERT_EQ(a.size(), b.size()) << where;
        ASSERT_EQ(a.recordKind(), b.recordKind()) << where;
        ASSERT_EQ(a.kind(), b.kind()) << where;
        ASSERT_EQ(a.kindSource(), b.kindSource()) << where;
        ASSERT_EQ(a.creationDate(), b.creationDate()) << where;
        ASSERT_EQ(a.contentModificationDate(), b.contentModificationDate()) << where;
        ASSERT_EQ(a.itemCount(), b.itemCount()) << where;
        ASSERT_EQ(a.unreadableFolderCount(), b.unreadableFolderCount()) << where;
        const auto aChildren = a.children();
        const auto bChildren = b.children();
        // Children are paired by position, so a changed order counts as a difference. Unequal
        // counts must stop the walk here, before the loop indexes past the shorter list.
        ASSERT_EQ(aChildren.size(), bChildren.size()) << where;
        for (int i = 0; i < aChildren.size(); ++i) pending.emplace_back(aChildren[i], bChildren[i]);
    }
    // `itemCount` leaves out the root itself, which the walk does visit, hence the 1.
    EXPECT_EQ(compared, static_cast<size_t>(expected.itemCount() + 1));
}

TEST(SavedScan, RoundTripGivesBackTheSameTree) {
    TemporaryFolder temporary;
    const std::string path = temporary / "projects.ormivale";
    const FileNode source = sampleScannedTree();
    // The middle value is larger than a signed 64-bit integer can hold, so it comes back equal
    // just if all its bits are kept.
    const ChangeHistoryMark mark{"4A1C-store", 0xFFFFFFFFFFFFFFF0ULL, "home/user/projects"};
    // The quarter second shows that the date is not rounded to whole seconds on its way through
    // the file.
    const Date date = secondsSince1970(1'700'000'000) + std::chrono::milliseconds(250);
    const SavedScan saved(source, date, mark, Seconds(1.5));
    auto written = saved.write(URL::fileURL(path));
    ASSERT_TRUE(written) << written.error().description();

    auto read = SavedScan::read(URL::fileURL(path));
    ASSERT_TRUE(read) << description(read.error());
    const FileNode& root = read->root();
    expectSameItems(source, root);
    EXPECT_TRUE(root == source);
    EXPECT_EQ(root.tree()->rootURL(), source.tree()->rootURL());
    EXPECT_EQ(read->date(), date);
    EXPECT_EQ(root.scanDate(), date);
    EXPECT_EQ(root.changesSince(), mark);
    EXPECT_EQ(read->scanTime(), Seconds(1.5));
    EXPECT_EQ(root.kindTotals(), source.kindTotals());
    EXPECT_EQ(root.tree()->kinds().totals, source.tree()->kinds().totals);
    ASSERT_FALSE(source.tree()->kinds().folderTotals.empty()) << "the sample should store kind totals";
    EXPECT_EQ(root.tree()->kinds().folderTotals, source.tree()->kinds().folderTotals);
    // `==` above compares contents and holds, while `hasSameItems` is false for the same pair. It
    // does hold between a tree and its stamped variant, as the next test shows.
    EXPECT_FALSE(root.hasSameItems(source)) << "a tree read from a file is a scan of its own";
    EXPECT_EQ(SavedScan::scanTimeOfFile(URL::fileURL(path)), Seconds(1.5));
}

TEST(SavedScan, AScanIsAStampedVariantOfItsTree) {
    // Gives the source a date and a mark of its own first, so that the checks can tell what a new
    // scan replaces (the date) from what it keeps when no mark is passed (the mark).
    const FileNode source = sampleScannedTree().restamped(secondsSince1970(5), ChangeHistoryMark{"s", 1, "p"});
    const Date date = secondsSince1970(1'700'000'000);

    const SavedScan keepingMark(source, date);
    EXPECT_TRUE(keepingMark.root().hasSameItems(source));
    EXPECT_EQ(&keepingMark.root().tree()->records(), &source.tree()->records()) << "columns are shared, not copied";
    EXPECT_EQ(keepingMark.root().scanDate(), date);
    EXPECT_EQ(keepingMark.root().changesSince(), source.changesSince());
    EXPECT_EQ(keepingMark.scanTime(), std::nullopt);

    const ChangeHistoryMark other{"t", 2, "q"};
    // Zero seconds is a real scan time and must stay apart from no scan time at all, which the
    // first scan reports as nullopt.
    const SavedScan withMark(source, date, other, Seconds(0));
    EXPECT_EQ(withMark.root().changesSince(), other);
    EXPECT_EQ(withMark.scanTime(), Seconds(0));
}

TEST(SavedScan, AnEditedTreeIsSavedWithoutItsDeadRows) {
    TemporaryFolder temporary;
    const std::string path = temporary / "edited.ormivale";
    const FileNode source = sampleScannedTree();
    const auto photos = source.pathTo(source.url().appendingPathComponent("photos", true));
    ASSERT_TRUE(photos);
    const auto edited = source.removing(*photos);
    ASSERT_TRUE(edited);
    // Makes sure that the removal left dead rows behind; without them the row count checked below
    // would prove nothing.
    ASSERT_GT(edited->treeGarbageCount(), 0);

    ASSERT_TRUE(SavedScan(*edited, secondsSince1970(1'700'000'000)).write(URL::fileURL(path)));
    auto read = SavedScan::read(URL::fileURL(path));
    ASSERT_TRUE(read) << description(read.error());
    expectSameItems(*edited, read->root());
    // Without `photos`, nine items remain below the root: six directly in it and three in `src`.
    // The file therefore gives ten rows, with the root.
    EXPECT_EQ(read->root().tree()->records().count(), static_cast<size_t>(edited->itemCount() + 1));
    EXPECT_EQ(read->root().treeGarbageCount(), 0);
    EXPECT_EQ(read->root().kindTotals(), edited->kindTotals());
}

TEST(SavedScan, AnEmptyFolderRoundTrips) {
    TemporaryFolder temporary;
    const std::string path = temporary / "empty.ormivale";
    // The root has no name and the date is 0 seconds since 1970. Code that took an empty or zero
    // value for a missing one would fail here.
    FileNode::Description emptyRoot;
    emptyRoot.url = URL::fileURL("/", true);
    emptyRoot.isDirectory = true;
    const FileNode source(emptyRoot);
    ASSERT_TRUE(SavedScan(source, secondsSince1970(0)).write(URL::fileURL(path)));
    auto read = SavedScan::read(URL::fileURL(path));
    ASSERT_TRUE(read) << description(read.error());
    expectSameItems(source, read->root());
    EXPECT_EQ(read->root().url(), URL::fileURL("/", true));
    EXPECT_EQ(read->date(), secondsSince1970(0));
}

TEST(SavedScan, ErrorsCarryTheirTexts) {
    const std::array<std::pair<SavedScanError, const char*>, 3> cases{{
        {SavedScanError::notASavedScan,
         "The file isn\u2019t a scan saved by Ormivale. Choose a file you saved with Save Scan."},
        {SavedScanError::newerVersion, "A newer version of Ormivale saved this scan. Update Ormivale to open it."},
        {SavedScanError::damaged,
         "The file is damaged or incomplete, so Ormivale can\u2019t open it. Choose another saved scan."},
    }};
    for (const auto& [error, text] : cases) EXPECT_EQ(description(error), text);
    TemporaryFolder temporary;
    // Contents of a wholly different kind must be reported as not a saved scan, rather than as a
    // damaged one.
    temporary.writeFile("x.ormivale", "not a database");
    auto read = SavedScan::read(URL::fileURL(temporary / "x.ormivale"));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), SavedScanError::notASavedScan);
}

} // namespace
} // namespace ormivale
