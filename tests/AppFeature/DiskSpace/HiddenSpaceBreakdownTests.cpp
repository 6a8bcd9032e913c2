/*
 * Checks how hidden disk space is split into rows, both for space outside the map and for known
 * folders inside it. Tests build the measured parts or a small file tree by hand, construct the
 * breakdown, and compare each row's id and formatted size in display order. Small parts are folded
 * into the remainder or left out, and the tables sit exactly on those limits and one byte below
 * them. Further checks cover the wording, the advice and the action a row offers, which depend on
 * unread folders and on whether Full Disk Access can be offered.
 */
#include "AppFeature/DiskSpace/HiddenSpaceBreakdown.hpp"
#include "DiskSpaceFixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ormivale {
namespace {

using testing::adaHome;
using testing::file;
using testing::folder;
using testing::treeHolding;
using testing::unreadableFolder;
using Row = HiddenSpaceBreakdown::Row;
using RowAction = HiddenSpaceBreakdown::RowAction;

// Fixes the locale, so the expected sizes and wording don't depend on the machine running the
// tests. Passing false gives the texts for a system without that permission.
HiddenSpaceBreakdown::Context englishBreakdownContext(bool offersFullDiskAccess = true) {
    return HiddenSpaceBreakdown::Context{offersFullDiskAccess, TextLocale{"en_US", "UTC"}};
}

// Shortens building a file system that shares the disk; its name becomes the row's title.
HiddenSpace::Part dataset(std::string name, int64_t size) {
    return HiddenSpace::Part{std::move(name), size};
}

// Each row as "id value", the way a person reads down the list.
std::vector<std::string> rowIdsAndValues(const std::vector<Row>& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) result.push_back(row.id + " " + row.value);
    return result;
}

// Returns a pointer into the given list, or null when no row has the id. It is valid only while
// that list lives unchanged.
const Row* rowWithID(const std::vector<Row>& rows, const std::string& id) {
    for (const auto& row : rows)
        if (row.id == id) return &row;
    return nullptr;
}

TEST(HiddenSpaceBreakdown, ListsTheVolumesAndWhatsLeftLargestFirst) {
    struct Case {
        std::string name;
        int64_t unmapped;
        std::vector<int64_t> volumes; // in the core's order
        std::vector<std::string> expected;
    };
    // A part is listed from a hundredth of the unmapped size: with 10'000 that is 100, so 100 is
    // listed and 99 stays in the remainder. In the first case 50 - 30 - 1 leaves 19. Volumes of
    // 6'000 and 5'000 exceed 10'000, so there is no remainder row at all. On a tie the volume
    // comes before the remainder.
    const std::vector<Case> cases = {
        {"below 100 bytes every volume counts", 50, {30, 1}, {"volume 0 30 bytes", "rest 19 bytes", "volume 1 1 byte"}},
        {"a volume of exactly a hundredth is listed", 10'000, {100}, {"rest 10 KB", "volume 0 100 bytes"}},
        {"one byte less stays in what's left", 10'000, {99}, {"rest 10 KB"}},
        {"a remainder of exactly a hundredth is shown", 10'000, {9'900}, {"volume 0 10 KB", "rest 100 bytes"}},
        {"no remainder", 10'000, {10'000}, {"volume 0 10 KB"}},
        {"volumes adding up to more than the unmapped size", 10'000, {6'000, 5'000},
         {"volume 0 6 KB", "volume 1 5 KB"}},
        {"a volume as large as what's left comes first", 10'000, {5'000}, {"volume 0 5 KB", "rest 5 KB"}},
        {"ids keep the core's order", 10'000, {3'000, 2'000}, {"rest 5 KB", "volume 0 3 KB", "volume 1 2 KB"}},
    };
    for (const auto& c : cases) {
        HiddenSpace space;
        // A row's id comes from the position in this list, not from its place after sorting, so
        // the order of insertion matters.
        for (size_t i = 0; i < c.volumes.size(); ++i) space.volumes.push_back(dataset("pool/v" + std::to_string(i), c.volumes[i]));
        // No unread folders and no tree are given, so the rows come from the volumes and the
        // remainder alone.
        const HiddenSpaceBreakdown breakdown(c.unmapped, space, 0, std::nullopt, adaHome, englishBreakdownContext());
        EXPECT_EQ(rowIdsAndValues(breakdown.notInMap), c.expected) << c.name;
        EXPECT_TRUE(breakdown.inMap.empty()) << c.name;
    }
}

TEST(HiddenSpaceBreakdown, ReservedBlocksAreARowOfTheirOwn) {
    // An empty reserved size means none is known, which has to give the same rows as a size too
    // small to list.
    struct Case {
        std::string name;
        std::optional<int64_t> reserved;
        std::vector<int64_t> volumes;
        std::vector<std::string> expected;
    };
    // An ext4 disk: 10 GB used that no folder shows, 8 GB of it the blocks kept for root.
    const std::vector<Case> cases = {
        {"reserved blocks and what's left", 8'000'000'000, {}, {"reserved 8 GB", "rest 2 GB"}},
        {"all of it reserved", 10'000'000'000, {}, {"reserved 10 GB"}},
        {"below a hundredth it stays in what's left", 99'999'999, {}, {"rest 10 GB"}},
        {"none reserved", std::nullopt, {}, {"rest 10 GB"}},
        {"beside another file system", 3'000'000'000, {5'000'000'000}, {"volume 0 5 GB", "reserved 3 GB", "rest 2 GB"}},
    };
    for (const auto& c : cases) {
        HiddenSpace space;
        space.reservedSize = c.reserved;
        for (size_t i = 0; i < c.volumes.size(); ++i) space.volumes.push_back(dataset("pool/v" + std::to_string(i), c.volumes[i]));
        // The total is fixed at 10 GB, so the limit is 100'000'000 bytes and 99'999'999 just
        // misses it. In the mixed case 5 GB and 3 GB are taken off, which leaves 2 GB.
        const HiddenSpaceBreakdown breakdown(10'000'000'000, space, 0, std::nullopt, adaHome, englishBreakdownContext());
        EXPECT_EQ(rowIdsAndValues(breakdown.notInMap), c.expected) << c.name;
        // Only cases with such a row get here; the comparison above already fails if one is
        // missing or unexpected.
        if (const Row* row = rowWithID(breakdown.notInMap, "reserved")) {
            EXPECT_EQ(row->title, "Reserved for the system") << c.name;
            EXPECT_FALSE(row->action) << c.name;
        }
    }
}

TEST(HiddenSpaceBreakdown, AVolumeRowNamesTheFileSystem) {
    HiddenSpace space;
    // The volume fills the whole unmapped size, so no remainder row follows and the list has
    // exactly one entry.
    space.volumes = {dataset("tank/home", 2'000'000'000)};
    const HiddenSpaceBreakdown breakdown(2'000'000'000, space, 0, std::nullopt, adaHome, englishBreakdownContext());
    ASSERT_EQ(breakdown.notInMap.size(), 1u);
    // Compares the entire row, so a change to its wording, or an action offered by mistake, fails
    // here.
    EXPECT_EQ(breakdown.notInMap[0], (Row{"volume 0", "tank/home", "2 GB",
                                          "Another volume on this disk. It shares the disk’s space with your files.",
                                          "Scan it on its own to see what’s inside.", std::nullopt}));
}

TEST(HiddenSpaceBreakdown, WhatsLeftNamesItsSnapshotsAndOffersAccessForUnreadFolders) {
    // The shared start of the remainder's description; cases with snapshots add a sentence to it.
    const std::string opening =
        "Space the system reports as used that isn’t in any of these parts or any folder Ormivale can read.";
    const auto snapshot = [](std::string name, bool isPurgeable) { return HiddenSpace::Snapshot{std::move(name), isPurgeable}; };
    struct Case {
        std::string name;
        std::vector<HiddenSpace::Snapshot> snapshots;
        int64_t unreadable;
        bool offersAccess;
        std::string detail;
        std::optional<std::string> advice;
        std::optional<RowAction> action;
    };
    const auto fda = RowAction::fullDiskAccess();
    // Purgeable snapshots are left out of the count. Unread folders change the advice and not the
    // description: with the permission on offer the row also gets an action, without it the advice
    // only explains, in singular or plural.
    const std::vector<Case> cases = {
        {"nothing to add", {}, 0, true, opening, std::nullopt, std::nullopt},
        {"one snapshot", {snapshot("daily-1", false)}, 0, true,
         opening + " It includes 1 snapshot of this file system.", std::nullopt, std::nullopt},
        {"three snapshots", {snapshot("a", false), snapshot("b", false), snapshot("c", false)}, 0, true,
         opening + " It includes 3 snapshots of this file system.", std::nullopt, std::nullopt},
        {"a purgeable snapshot is counted nowhere", {snapshot("x", true)}, 0, true, opening, std::nullopt, std::nullopt},
        {"one unread folder", {}, 1, true, opening, "With Full Disk Access, Ormivale can read 1 more folder.", fda},
        {"no permission to offer: one folder", {}, 1, false, opening,
         "Ormivale couldn’t read 1 folder, so its files are counted here.", std::nullopt},
        {"no permission to offer: three folders", {}, 3, false, opening,
         "Ormivale couldn’t read 3 folders, so their files are counted here.", std::nullopt},
    };
    for (const auto& c : cases) {
        const FileNode root = testing::treeHolding({{"/data/file", file("", 10)}});
        HiddenSpace space;
        space.snapshots = c.snapshots;
        // With no volumes and no reserved blocks the whole 5'000 bytes are the remainder, so one
        // row is expected whatever the snapshots and unread folders are.
        const HiddenSpaceBreakdown breakdown(5'000, space, c.unreadable, root, adaHome,
                                             englishBreakdownContext(c.offersAccess));
        ASSERT_EQ(breakdown.notInMap.size(), 1u) << c.name;
        const Row& rest = breakdown.notInMap[0];
        EXPECT_EQ(rest.id, "rest") << c.name;
        EXPECT_EQ(rest.title, "What’s left") << c.name;
        EXPECT_EQ(rest.detail, c.detail) << c.name;
        EXPECT_EQ(rest.advice, c.advice) << c.name;
        EXPECT_EQ(rest.action, c.action) << c.name;
    }
}

TEST(HiddenSpaceBreakdown, ShowsTheFoldersAppsFillWhenLargeOrUnread) {
    const URL homeCache = URL::fileURL("/home/ada/.cache", true);
    const URL systemCache = URL::fileURL("/var/cache", true);
    // The names can stay empty because treeHolding names each item after the last part of its
    // path.
    const auto sized = [](int64_t size) { return folder("", {file("blob", size)}); };
    // The expected rows and actions are parallel lists: the action at one position belongs to the
    // row at the same position.
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, testing::Item>> placed;
        bool offersAccess;
        std::vector<std::string> expected;
        std::vector<std::optional<RowAction>> actions;
    };
    // Places of one kind are added up, and the sum is held against 100'000'000 bytes: 60 and 90
    // million give 150 MB, and the action points to the larger place, or to the home folder's on a
    // tie. An unread folder below the limit is still listed, as not measured and after the
    // measured rows. If its kind reaches the limit, as 40 and 60 million do, it is shown with a
    // size. A readable empty folder gives no row.
    const std::vector<Case> cases = {
        {"nothing probed is in the tree", {{"/srv/data", sized(500'000'000)}}, true, {}, {}},
        {"caches just below the limit", {{"/home/ada/.cache", sized(99'999'999)}}, true, {}, {}},
        {"caches at the limit", {{"/home/ada/.cache", sized(100'000'000)}}, true, {"caches 100 MB"},
         {RowAction::showInMap(homeCache)}},
        {"both caches add up and the larger is shown",
         {{"/home/ada/.cache", sized(60'000'000)}, {"/var/cache", sized(90'000'000)}}, true, {"caches 150 MB"},
         {RowAction::showInMap(systemCache)}},
        {"equal caches: the home folder's is shown",
         {{"/home/ada/.cache", sized(60'000'000)}, {"/var/cache", sized(60'000'000)}}, true, {"caches 120 MB"},
         {RowAction::showInMap(homeCache)}},
        {"an unread small folder is not measured and comes last",
         {{"/var/log/journal", unreadableFolder(5)}, {"/var/cache", sized(200'000'000)}}, true,
         {"caches 200 MB", "journal Not measured"}, {RowAction::showInMap(systemCache), RowAction::fullDiskAccess()}},
        {"an unread folder whose kind adds up to the limit is measured",
         {{"/home/ada/.local/share/containers", unreadableFolder(40'000'000)}, {"/var/lib/docker", sized(60'000'000)}},
         true, {"containers 100 MB"}, {RowAction::showInMap(URL::fileURL("/var/lib/docker", true))}},
        {"both system places of a kind add up",
         {{"/var/lib/docker", sized(60'000'000)}, {"/var/lib/containers", sized(70'000'000)}}, true,
         {"containers 130 MB"}, {RowAction::showInMap(URL::fileURL("/var/lib/containers", true))}},
        {"measured rows largest first, unmeasured ones in their order",
         {{"/home/ada/.local/share/Trash", sized(300'000'000)},
          {"/var/lib/snapd/snaps", sized(400'000'000)},
          {"/var/cache", unreadableFolder(0)},
          {"/var/log/journal", unreadableFolder(0)},
          {"/var/lib/flatpak", folder("", {})}},
         true, {"snaps 400 MB", "trash 300 MB", "caches Not measured", "journal Not measured"},
         {RowAction::showInMap(URL::fileURL("/var/lib/snapd/snaps", true)),
          RowAction::showInMap(URL::fileURL("/home/ada/.local/share/Trash", true)), RowAction::fullDiskAccess(),
          RowAction::fullDiskAccess()}},
        {"Flatpak in the home folder and the system's",
         {{"/home/ada/.local/share/flatpak", sized(80'000'000)}, {"/var/lib/flatpak", sized(900'000'000)}}, true,
         {"flatpak 980 MB"}, {RowAction::showInMap(URL::fileURL("/var/lib/flatpak", true))}},
        {"another system's developer and backup folders are not looked for",
         {{"/home/ada/Library/Developer/CoreSimulator", sized(500'000'000)},
          {"/home/ada/Library/Application Support/MobileSync/Backup", sized(500'000'000)}},
         true, {}, {}},
        {"no permission to offer", {{"/var/log/journal", unreadableFolder(5)}}, false,
         {"journal Not measured"}, {std::nullopt}},
    };
    for (const auto& c : cases) {
        // Calls the step for the map's folders directly, so no unmapped size or hidden parts are
        // needed.
        const auto rows =
            HiddenSpaceBreakdown::foldersInMap(treeHolding(c.placed), adaHome, englishBreakdownContext(c.offersAccess));
        EXPECT_EQ(rowIdsAndValues(rows), c.expected) << c.name;
        std::vector<std::optional<RowAction>> actions;
        // Collected separately because the id and value strings don't show where a row leads.
        for (const auto& row : rows) actions.push_back(row.action);
        EXPECT_EQ(actions, c.actions) << c.name;
    }

    // The same unread folder is tried with and without the permission on offer: the first advice
    // asks for access, the second only says the size isn't known.
    const auto unread = HiddenSpaceBreakdown::foldersInMap(treeHolding({{"/var/cache", unreadableFolder(0)}}), adaHome,
                                                           englishBreakdownContext());
    ASSERT_EQ(unread.size(), 1u);
    EXPECT_EQ(unread[0].advice, "Give Ormivale Full Disk Access to measure them.");
    const auto linux = HiddenSpaceBreakdown::foldersInMap(treeHolding({{"/var/cache", unreadableFolder(0)}}), adaHome,
                                                          englishBreakdownContext(false));
    EXPECT_EQ(linux[0].advice, "Ormivale couldn’t read them, so their size isn’t known.");
    // Exactly at the limit, so the row appears with a size and its advice is about deleting caches
    // instead of about access.
    const auto measured = HiddenSpaceBreakdown::foldersInMap(treeHolding({{"/var/cache", sized(100'000'000)}}), adaHome,
                                                             englishBreakdownContext());
    EXPECT_EQ(measured[0], (Row{"caches", "Caches", "100 MB", "Files apps keep to start faster, and usually rebuild if deleted.",
                                "Usually nothing. Deleting caches frees space only for a while.",
                                RowAction::showInMap(systemCache)}));
}

TEST(HiddenSpaceBreakdown, TheTreeGivesTheFoldersInTheMapAndWithoutOneThereAreNone) {
    // 150 MB is above the limit for folders in the map, so a missing row would mean the tree was
    // not used.
    const FileNode root = treeHolding({{"/home/ada/.cache", folder("", {file("blob", 150'000'000)})}});
    const HiddenSpaceBreakdown withTree(1'000, HiddenSpace{}, 0, root, adaHome, englishBreakdownContext());
    EXPECT_EQ(rowIdsAndValues(withTree.inMap), std::vector<std::string>{"caches 150 MB"});
    // Without a tree the folder rows vanish, but the remainder is still worked out from the
    // unmapped size: 1'000 bytes show as 1 KB.
    const HiddenSpaceBreakdown withoutTree(1'000, HiddenSpace{}, 0, std::nullopt, adaHome, englishBreakdownContext());
    EXPECT_TRUE(withoutTree.inMap.empty());
    EXPECT_EQ(rowIdsAndValues(withoutTree.notInMap), std::vector<std::string>{"rest 1 KB"});
}

} // namespace
} // namespace ormivale
