/*
 * Checks that the tree rules accept sound records and reject damaged ones. Tests start from a
 * fresh copy of the same small sample, change it, and ask brokenTreeRule for the first complaint,
 * where nullopt means sound. The records are tried alone first, then together with a kind column
 * whose per-kind byte totals must agree with them. Since damage is done directly to the columns,
 * no builder gets the chance to put it right before the check.
 */
#include "OrmivaleCore/FileTree/FileKindColumn.hpp"
#include "OrmivaleCore/FileTree/FileTreeInvariants.hpp"
#include "../SavedScans/SampleRecords.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ormivale {
namespace {

using Kind = FileRecordKind;

TEST(FileTreeInvariants, SoundTreesKeepEveryRule) {
    const FileRecords records = testing::smallRecords();
    EXPECT_EQ(brokenTreeRule(records), std::nullopt);
    EXPECT_EQ(brokenTreeRule(records, FileKindColumn(records)), std::nullopt);
    // Records without rows count as sound, so the check cannot assume that a root row exists.
    EXPECT_EQ(brokenTreeRule(FileRecords{}), std::nullopt) << "no rows";

    // A subtree moved under a row appended after it, as a refresh keeps unchanged folders: fine
    // while the dead rows it leaves are counted.
    FileRecords moved = testing::smallRecords();
    // Row 3 is now a folder under the root and row 1 is its file, so the child's id is lower than
    // its parent's. The order, kinds and folderRows columns have to change with it, or another
    // rule would fail first.
    moved.parents = {FileRecords::none, 3, 0, 0};
    moved.order = {0, 3, 2, 1};
    moved.kinds = {Kind::folder, Kind::file, Kind::file, Kind::folder};
    moved.folderRows = {0, FileRecords::none, FileRecords::none, 1};
    moved.garbageCount = 1;
    EXPECT_EQ(brokenTreeRule(moved), std::nullopt);
    moved.garbageCount = 0;
    EXPECT_NE(brokenTreeRule(moved), std::nullopt) << "without dead rows a parent comes first";
}

TEST(FileTreeInvariants, EachBrokenRuleIsFound) {
    const struct {
        const char* fault;
        std::function<void(FileRecords&)> damage;
    } cases[] = {
        {"a short column", [](FileRecords& r) { r.creationTimes.pop_back(); }},
        {"the root has a parent", [](FileRecords& r) { r.parents[0] = 1; }},
        {"a child naming another parent", [](FileRecords& r) { r.parents[3] = 0; }},
        {"a row listed twice", [](FileRecords& r) { r.order[2] = 1; }},
        {"a run past the order column", [](FileRecords& r) { r.folders[1].childCount = 4; }},
        {"a run out of size order", [](FileRecords& r) { r.sizes = {30, 10, 20, 10}; }},
        {"equal sizes by decreasing id", [](FileRecords& r) { r.sizes = {40, 20, 20, 20}, r.order = {0, 2, 1, 3}; }},
        {"a size that is not the children's sum", [](FileRecords& r) { r.sizes[0] = 31; }},
        {"a wrong item count", [](FileRecords& r) { r.folders[0].itemCount = 2; }},
        {"an unreadable folder that does not count itself", [](FileRecords& r) { r.kinds[1] = Kind::unreadableFolder; }},
        {"a file with a run", [](FileRecords& r) { r.kinds[1] = Kind::file; }},
        {"a negative file size", [](FileRecords& r) { r.sizes = {10, 20, -10, 20}; }},
        // Written as it stands, as no dead rows are counted, and then refused by the reader.
        {"a row no folder lists, with no dead rows counted", testing::appendRowNoFolderLists},
    };
    for (const auto& c : cases) {
        FileRecords records = testing::smallRecords();
        c.damage(records);
        // This asks just for some broken rule, not for a particular one, as one change can break
        // several.
        EXPECT_NE(brokenTreeRule(records), std::nullopt) << c.fault;
    }
}

TEST(FileTreeInvariants, KindTotalsMustAddUpToTheirFolder) {
    const FileRecords records = testing::smallRecords();
    FileKindColumn kinds(records);
    // One byte more in the totals than the files hold makes the sum differ from the root's size.
    kinds.totals[0] += 1;
    EXPECT_NE(brokenTreeRule(records, kinds), std::nullopt) << "the tree's totals";

    FileKindColumn stored(records);
    stored.folderTotals[1] = KindTotals{};
    EXPECT_NE(brokenTreeRule(records, stored), std::nullopt) << "a folder's stored totals";

    // Bytes counted under another kind leave the sums as they were.
    FileKindColumn otherKind(records);
    // Without bytes to move, the count would go negative and the check could fail for that reason
    // instead.
    ASSERT_GT(otherKind.totals[rawValue(FileKind::other)], 0);
    otherKind.totals[rawValue(FileKind::other)] -= 1;
    otherKind.totals[rawValue(FileKind::images)] += 1;
    EXPECT_NE(brokenTreeRule(records, otherKind), std::nullopt) << "the tree's totals, kind by kind";

    FileKindColumn storedOtherKind(records);
    KindTotals folderTotals{};
    storedOtherKind.addTotals(1, records, folderTotals);
    storedOtherKind.folderTotals[1] = folderTotals;
    // The correct totals must pass first, so that the failure below can come from nothing but the
    // swap, which keeps their sum.
    EXPECT_EQ(brokenTreeRule(records, storedOtherKind), std::nullopt) << "a folder's stored totals as they are";
    std::swap(folderTotals[rawValue(FileKind::other)], folderTotals[rawValue(FileKind::images)]);
    storedOtherKind.folderTotals[1] = folderTotals;
    EXPECT_NE(brokenTreeRule(records, storedOtherKind), std::nullopt) << "a folder's stored totals, kind by kind";

    FileKindColumn shortColumn(records);
    shortColumn.values.pop_back();
    EXPECT_NE(brokenTreeRule(records, shortColumn), std::nullopt) << "a byte per row";
}

} // namespace
} // namespace ormivale
