/*
 * Checks what an explorer state derives from its tree and the list of mounted volumes: the disk
 * that holds a path, the space the map leaves out, and the subject of a portrait. It also covers
 * the panels and the access guide that can be open over the map, and the rules for measuring what
 * deleting the selection would free. Each test builds a state with diskStateWith and then sets its
 * fields directly, so no real disk is scanned. The derived values are computed when asked for,
 * which is why a test can change one field and ask the same state again.
 */
#include "AppFeature/Explorer/Explorer.hpp"
#include "ExplorerFixtures.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/FileTree/FileTreeInvariants.hpp"
#include "Support/TemporaryFolder.hpp"
#include "AppFeature/Support/EnglishLocale.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::Item;
using testing::makeTree;

using testing::english;

// By default the volume has no known capacities and is not the start-up disk, so a test names just
// the facts it is about.
Volume volumeAt(const std::string& path, std::optional<int64_t> total = std::nullopt,
                std::optional<int64_t> available = std::nullopt, bool isStartupDisk = false,
                const std::string& name = "Disk") {
    Volume volume;
    volume.url = URL::fileURL(path, true);
    volume.name = name;
    volume.totalCapacity = total;
    volume.availableCapacity = available;
    volume.isStartupDisk = isStartupDisk;
    return volume;
}

Explorer::State diskStateWith(std::optional<FileNode> root) {
    return Explorer::State(std::make_shared<InMemorySharedStorage>(), std::move(root), Size{800, 600});
}

// The mount with the longest path that contains the URL wins, whatever the order of the list.
// Containment goes by whole path components: /media/Backup2 is not inside /media/Backup, so it
// falls back to the root disk. Dot-dot steps are resolved first, which makes /media/Backup/../Back
// the mount /media/Back itself.
TEST(ExplorerDiskSpace, TheDeepestMountHoldsAURL) {
    Explorer::State state;
    // Without any volumes there is no answer, not even the root disk.
    EXPECT_EQ(state.volume(URL::fileURL("/home")), std::nullopt);
    state.volumes = {volumeAt("/"), volumeAt("/media/Backup"), volumeAt("/media/Back")};
    const struct {
        const char* path;
        const char* volume;
    } cases[] = {
        {"/media/Backup/photos", "/media/Backup"},
        {"/media/Backup2/photos", "/"},
        {"/media/Back/x/../y", "/media/Back"},
        {"/media/Backup/../Back", "/media/Back"},
        {"/home/me", "/"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.path);
        const auto found = state.volume(URL::fileURL(example.path));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->url.path(), example.volume);
    }
}

// Unmapped space is used space minus scanned space, where used is total minus available. In the
// first case 3,000,000,000 - 2,000,000,000 leaves 1,000,000,000 used, and 980,000,000 scanned
// leaves 20,000,000 unmapped. In the second the rest is 5,000,000, half a percent of the used
// space and too little to report. Negative results and an unknown total give nothing, while the
// free space needs the available capacity alone.
TEST(ExplorerDiskSpace, SpaceTheMapDoesNotShow) {
    const struct {
        const char* name;
        int64_t scanned;
        std::optional<int64_t> total;
        std::optional<int64_t> available;
        std::optional<int64_t> unmapped;
    } cases[] = {
        {"a fiftieth of the used space", 980'000'000, 3'000'000'000, 2'000'000'000, 20'000'000},
        {"under one hundredth", 995'000'000, 3'000'000'000, 2'000'000'000, std::nullopt},
        {"more scanned than used", 1'100'000'000, 3'000'000'000, 2'000'000'000, std::nullopt},
        {"more available than total", 0, 1'000, 2'000, std::nullopt},
        {"no capacity known", 980'000'000, std::nullopt, 2'000'000'000, std::nullopt},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        Explorer::State state = diskStateWith(makeTree("/media/disk", folder("disk", {file("f", example.scanned)})));
        state.volumes = {volumeAt("/"), volumeAt("/media/disk", example.total, example.available)};
        // Built without the folder flag that volumeAt passes, and still expected to find the
        // volume.
        state.scannedVolumeURL = URL::fileURL("/media/disk");
        EXPECT_EQ(state.scannedVolume()->url.path(), "/media/disk");
        EXPECT_EQ(state.wholeDiskScanSize(), example.scanned);
        EXPECT_EQ(state.unmappedSize(), example.unmapped);
        EXPECT_EQ(state.mapFreeSpace(), example.available.value_or(0));
        // Zoomed into an item, the map no longer stands for the whole disk, so neither unmapped
        // nor free space belongs on it.
        state.zoomPath = {0};
        EXPECT_EQ(state.unmappedSize(), std::nullopt);
        EXPECT_EQ(state.mapFreeSpace(), 0);
    }
}

// Knowing the disk is not enough: the scanned root has to be the mount itself. Here the root is a
// folder one level below it, so the figures for the whole disk do not apply.
TEST(ExplorerDiskSpace, AFolderScanIsNoWholeDiskScan) {
    Explorer::State state = diskStateWith(makeTree("/media/disk/photos", folder("photos", {file("f", 10)})));
    state.volumes = {volumeAt("/media/disk", 1'000'000, 10)};
    state.scannedVolumeURL = URL::fileURL("/media/disk", true);
    EXPECT_EQ(state.wholeDiskScanSize(), std::nullopt);
    EXPECT_EQ(state.unmappedSize(), std::nullopt);
    EXPECT_EQ(state.mapFreeSpace(), 0);

    // The state keeps just the URL of the scanned volume. Once the volume is gone from the list,
    // the lookup finds nothing although the URL is still set.
    state.volumes.clear();
    EXPECT_EQ(state.scannedVolume(), std::nullopt);
    EXPECT_EQ(state.mapFreeSpace(), 0);
}

// The scope decides the title. The start-up disk counts as this computer, another mount as a disk,
// and the rest as folders, where the home folder and standard folders such as Downloads get their
// own wording. The caption holds the scan date, with the computer's name before it for the
// start-up disk, and is empty for a folder scan without a date.
TEST(ExplorerDiskSpace, PortraitSubjects) {
    const HomeFolder home("/home/me");
    const struct {
        const char* name;
        const char* rootPath;
        std::vector<Volume> volumes;
        bool hasDate;
        PortraitSubject::Scope scope;
        std::string title;
        std::string caption;
    } cases[] = {
        {"the start-up disk", "/", {volumeAt("/", 1, 1, true, "Root")}, true, PortraitSubject::Scope::startupDisk,
         "What this computer is made of", "This Computer \u00B7 Mar 5, 2024"},
        // Whatever its label, the start-up disk is this computer.
        {"a start-up disk labelled as another system's default", "/", {volumeAt("/", 1, 1, true, "Macintosh HD")}, true,
         PortraitSubject::Scope::startupDisk, "What this computer is made of", "This Computer \u00B7 Mar 5, 2024"},
        {"another disk", "/media/Backup", {volumeAt("/"), volumeAt("/media/Backup")}, true,
         PortraitSubject::Scope::disk, "What this disk is made of", "Mar 5, 2024"},
        {"the home folder", "/home/me", {volumeAt("/", 1, 1, true)}, true, PortraitSubject::Scope::folder,
         "What this home folder is made of", "Mar 5, 2024"},
        {"a standard folder", "/home/me/Downloads", {}, false, PortraitSubject::Scope::folder,
         "What the Downloads folder is made of", ""},
        {"another folder", "/srv/data", {volumeAt("/", 1, 1, true)}, false, PortraitSubject::Scope::folder,
         "What this folder is made of", ""},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        const std::string rootPath = example.rootPath;
        // The root disk's node is named after the path itself; the other roots take their last
        // path component.
        const std::string name = rootPath == "/" ? "/" : URL::fileURL(rootPath).lastPathComponent();
        const auto date = example.hasDate ? std::optional(testing::marchFifth()) : std::nullopt;
        Explorer::State state = diskStateWith(makeTree(rootPath, folder(name, {file("a.jpg", 10)}), date));
        state.volumes = example.volumes;
        // The home folder is passed in, so the titles do not depend on the account that runs the
        // test.
        const auto subject = state.portraitSubject(english, home);
        ASSERT_TRUE(subject);
        EXPECT_EQ(subject->scope, example.scope);
        EXPECT_EQ(subject->title, example.title);
        EXPECT_EQ(subject->caption, example.caption);
        // Checks for the very same node, not just an equal one: the portrait shares the tree of
        // the state.
        EXPECT_TRUE(subject->root.isIdentical(*state.root));
    }
    EXPECT_EQ(Explorer::State().portraitSubject(english, home), std::nullopt);
}

// The tree's path is the link, which matches no volume as text. The disk is recognised through
// resolvedRootPath, which holds the target of the link.
TEST(ExplorerDiskSpace, APortraitThroughALinkToAMountIsADiskPortrait) {
    const testing::TemporaryFolder temporary;
    const std::filesystem::path mount = std::filesystem::path(temporary.path()) / "mount";
    const std::filesystem::path link = std::filesystem::path(temporary.path()) / "link";
    std::filesystem::create_directory(mount);
    std::filesystem::create_directory_symlink(mount, link);
    // The temporary folder may itself lie behind a link, so the mount's path is resolved before it
    // serves as a volume path.
    const std::string mountPath = *resolvingSymlinks(mount.string());
    Explorer::State state = diskStateWith(makeTree(link.string(), folder("link", {file("a", 1)})));
    state.volumes = {volumeAt("/"), volumeAt(mountPath)};
    state.resolvedRootPath = mountPath; // as the scan found it, off the main thread
    const auto subject = state.portraitSubject(english, HomeFolder("/home/me"));
    ASSERT_TRUE(subject);
    EXPECT_EQ(subject->scope, PortraitSubject::Scope::disk);
}

// The previous scan is used when it has the same path as the shown tree and is not that tree
// itself. Comparing a tree with itself would show no change at all, and another folder's totals
// would say nothing about this one.
TEST(ExplorerDiskSpace, APortraitComparesOnlyWithAnEarlierScanOfTheSamePlace) {
    const FileNode root = makeTree("/data", folder("data", {file("a.jpg", 10)}), testing::marchFifth());
    const FileNode earlier = makeTree("/data", folder("data", {file("a.jpg", 4), file("b.txt", 3)}));
    const FileNode elsewhere = makeTree("/other", folder("other", {file("a.jpg", 4)}));
    const struct {
        const char* name;
        std::optional<FileNode> previous;
        bool hasEarlier;
    } cases[] = {
        {"no earlier scan", std::nullopt, false},
        {"the shown tree itself", root, false},
        {"a scan of another place", elsewhere, false},
        {"an earlier scan of the same place", earlier, true},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        Explorer::State state = diskStateWith(root);
        state.previousScan = example.previous;
        const auto subject = state.portraitSubject(english, HomeFolder("/home/me"));
        ASSERT_TRUE(subject);
        EXPECT_EQ(subject->earlier.has_value(), example.hasEarlier);
        if (example.hasEarlier) {
            // The earlier scan holds a second kind of file, so its totals differ from the shown
            // tree's in more than one size.
            EXPECT_EQ(subject->earlier->totals, earlier.kindTotals());
        }
    }
}

// A destination is one of several panels, and two of them, the hidden-space panel and the
// unreadable folders, belong to the scan and close together with it. A portrait stays open through
// both closeScanPopovers and the opening of the access guide.
TEST(ExplorerDiskSpace, PresentedFeatures) {
    const FileNode root = makeTree("/data", folder("data", {file("a", 1)}));
    const auto hiddenSpace = ExplorerDestination::State::hiddenSpace(HiddenSpaceDetail::State(root, 5, Volume{}));
    const auto portrait = ExplorerDestination::State::portrait(PortraitSubject{root, "t", "c", std::nullopt, {}});
    const auto unreadable = ExplorerDestination::State::unreadableFolders();
    const struct {
        const char* name;
        std::optional<ExplorerDestination::State> destination;
        bool isPortrait;
        bool isUnreadableFolders;
        bool closesWithScanPopovers;
    } cases[] = {
        {"nothing", std::nullopt, false, false, false},
        {"the hidden-space panel", hiddenSpace, false, false, true},
        {"a portrait", portrait, true, false, false},
        {"the unreadable folders", unreadable, false, true, true},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        Explorer::State state = diskStateWith(root);
        if (example.destination) state.destination = *example.destination;
        EXPECT_EQ(state.isShowingPortrait(), example.isPortrait);
        EXPECT_EQ(state.isShowingUnreadableFolders(), example.isUnreadableFolders);
        state.closeScanPopovers();
        EXPECT_EQ(state.destination.hasValue(), example.destination && !example.closesWithScanPopovers);

        // The call above may have closed the destination, so it is put back before the second way
        // of closing is tried.
        if (example.destination) state.destination = *example.destination;
        state.openFullDiskAccessGuide();
        ASSERT_TRUE(state.fullDiskAccessGuide.hasValue());
        EXPECT_EQ(state.destination.hasValue(), example.destination && !example.closesWithScanPopovers);
        // The guide remembers the shown tree's folder as the scan that is waiting for access.
        EXPECT_EQ(state.fullDiskAccessGuide->pendingScan, (PendingScan{root.url(), true}));
        EXPECT_FALSE(state.fullDiskAccessGuide->isBeforeScan);
    }
}

// Two kinds of state meet in the guide: its own fields, which start over each time it opens, and
// the awaited folder, which it shares with the explorer state and which outlives it.
TEST(ExplorerDiskSpace, TheFullDiskAccessGuideStartsFreshAndSharesTheAwaitedFolder) {
    Explorer::State state;
    state.openFullDiskAccessGuide();
    ASSERT_TRUE(state.fullDiskAccessGuide.hasValue());
    // No tree is shown, so there is no scan to take up again.
    EXPECT_EQ(state.fullDiskAccessGuide->pendingScan, std::nullopt);

    // The guide records the awaited folder: the window's setting shows it, and a new guide
    // replaces the old one's state but not the stored folder.
    state.fullDiskAccessGuide->hasOpenedSettings = true;
    state.fullDiskAccessGuide->folderAwaitingAccess.set(URL::fileURL("/home/me/Mail", true));
    // Written through the guide and read through the explorer state: both refer to one stored
    // value.
    EXPECT_EQ(state.folderAwaitingFullDiskAccess.get(), URL::fileURL("/home/me/Mail", true));
    const auto firstIdentity = state.fullDiskAccessGuide.identity();
    state.root = makeTree("/data", folder("data", {file("a", 1)}));
    state.openFullDiskAccessGuide();
    // A new identity shows that the guide was replaced and not just changed in place.
    EXPECT_NE(state.fullDiskAccessGuide.identity(), firstIdentity);
    EXPECT_FALSE(state.fullDiskAccessGuide->hasOpenedSettings);
    EXPECT_EQ(state.fullDiskAccessGuide->pendingScan, (PendingScan{URL::fileURL("/data", true), true}));
    EXPECT_EQ(state.fullDiskAccessGuide->folderAwaitingAccess.get(), URL::fileURL("/home/me/Mail", true));
}

// Both parts count: the same folder with another flag is a different pending scan.
TEST(ExplorerDiskSpace, PendingScansDifferByFolderAndFlag) {
    const URL folder = URL::fileURL("/data", true);
    EXPECT_EQ((PendingScan{folder, true}), (PendingScan{folder, true}));
    EXPECT_NE((PendingScan{folder, true}), (PendingScan{folder, false}));
    EXPECT_NE((PendingScan{folder, true}), (PendingScan{URL::fileURL("/other", true), true}));
}

// There is a subject while an item is locked and no scan or refresh is running. A measurement that
// turned out too large keeps the subject but marks it, and the mark counts for the item it was
// made for. The folder big holds three files of one byte, so its size of 3 puts it before small at
// index 0.
TEST(ExplorerDiskSpace, WhatDeletingTheSelectionWouldFree) {
    std::vector<Item> four(3, file("f", 1));
    const FileNode root = makeTree("/data", folder("data", {folder("big", four), file("small", 2)}));
    const FileNode big = *root.nodeAt(IndexPath{0});
    const SpaceBackSubject bigSubject{big.url(), big.size(), big.itemCount()};
    const struct {
        const char* name;
        std::function<void(Explorer::State&)> change;
        bool isSubject;
        bool isTooLarge;
    } cases[] = {
        {"locked", [](auto&) {}, true, false},
        {"hovered only", [](auto& s) { s.isSelectionLocked = false; }, false, false},
        {"while scanning", [](auto& s) { s.scanningFolder = URL::fileURL("/data", true); }, false, false},
        {"while refreshing", [](auto& s) { s.isRefreshing = true; }, false, false},
        {"found too large", [&](auto& s) { s.spaceBackTooLarge = bigSubject; }, true, true},
        {"another item found too large",
         [](auto& s) { s.spaceBackTooLarge = SpaceBackSubject{URL::fileURL("/data/small"), 2, 0}; }, true, false},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        Explorer::State state = diskStateWith(root);
        // Selecting also locks the item, as the first case relies on; the change comes afterwards
        // so that it can undo the lock.
        state.select({0});
        example.change(state);
        EXPECT_EQ(state.spaceBackSubject(), example.isSubject ? std::optional(bigSubject) : std::nullopt);
        EXPECT_EQ(state.isTooLargeToMeasure(big), example.isTooLarge);
        // The unselected file is not reported as too large, not even in the last case, where the
        // mark names that very file.
        EXPECT_FALSE(state.isTooLargeToMeasure(*root.nodeAt(IndexPath{1})));
    }
}

// The limit is inclusive: a folder with exactly spaceBackItemLimit items is still measured, and
// one more item makes it too large. Unlike a measurement that fails later, going over this limit
// takes the subject away altogether.
TEST(ExplorerDiskSpace, TheItemLimitOfTheMeasurement) {
    // Folders of exactly the limit and one more item, made without millions of rows: a root
    // whose folder table claims the count, a tree no scan makes and so left unchecked.
    const UncheckedTrees claimedCounts;
    for (const int64_t count : {Explorer::spaceBackItemLimit, Explorer::spaceBackItemLimit + 1}) {
        SCOPED_TRACE(count);
        FileRecords records = FileRecords::withRoot("data", 10, FileRecords::Kind::folder, 0, 0);
        const std::vector<uint32_t> zero = {0}, items = {uint32_t(count)};
        // Each table has one entry, for the single folder in the records; the third one carries
        // the claimed item count.
        ASSERT_TRUE(records.setFolders(zero, zero, items, zero));
        const FileNode root(FileTree::make(std::move(records), URL::fileURL("/data", true), std::nullopt, std::nullopt), 0);
        Explorer::State state = diskStateWith(root);
        // The empty path selects the root itself, the one folder with the claimed count.
        state.select({});
        EXPECT_EQ(state.spaceBackSubject().has_value(), count <= Explorer::spaceBackItemLimit);
        EXPECT_EQ(state.isTooLargeToMeasure(root), count > Explorer::spaceBackItemLimit);
    }
}

// A measurement is kept together with the URL, size and item count it was made for. Growing the
// file from 10 to 20 bytes leaves its URL the same but makes the old result out of date, so the
// comparison of sizes has to reject it.
TEST(ExplorerDiskSpace, AMeasurementBelongsToItsItemWhileItsSizeStays) {
    const FileNode before = makeTree("/data", folder("data", {file("a", 10)}));
    const FileNode after = makeTree("/data", folder("data", {file("a", 20)}));
    Explorer::State state = diskStateWith(before);
    state.select({0});
    SpaceBack measured;
    measured.freedSize = 7;
    const FileNode item = *before.nodeAt(IndexPath{0});
    state.spaceBack = MeasuredSpaceBack{SpaceBackSubject{item.url(), item.size(), 0}, measured};
    EXPECT_EQ(state.spaceBackOf(item), measured);
    state.scanningFolder = URL::fileURL("/data", true); // a scan does not hide it
    EXPECT_EQ(state.spaceBackOf(item), measured);
    EXPECT_EQ(state.spaceBackOf(*after.nodeAt(IndexPath{0})), std::nullopt); // the size changed
    // The result is shown for a locked item; without the lock it is held back although it is still
    // stored.
    state.isSelectionLocked = false;
    EXPECT_EQ(state.spaceBackOf(item), std::nullopt);
}

} // namespace
} // namespace ormivale
