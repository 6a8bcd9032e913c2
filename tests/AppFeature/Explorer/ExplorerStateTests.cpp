/*
 * Checks the value side of Explorer::State: its starting values, the settings it reads through
 * shared storage, and above all which differences make two states unequal. Plain fields belong to
 * one state, while settings live in a storage that copies of the state share, so the two are
 * tested separately. Tests that hold an expected state against a real one depend on this equality.
 * The last tests apply the same by-value comparison to the Explorer::Action variant and to
 * AnyError, which can hold errors of different types.
 */
#include "AppFeature/Explorer/Explorer.hpp"
#include "Architecture/Shared/SettingsFileStorage.hpp"
#include "ExplorerFixtures.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/Scanning/ScanError.hpp"
#include "OrmivaleCore/Settings/SettingsKeys.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::makeTree;

// Makes 1,000 bytes by default: 600 and 300 in photos, 100 in notes.txt. Another notesSize gives a
// tree of the same shape that differs in the size of that one file.
testing::Item stateSampleItem(int64_t notesSize = 100) {
    return folder("data", {folder("photos", {file("a.jpg", 600), file("b.jpg", 300)}), file("notes.txt", notesSize)});
}

TEST(ExplorerState, NewStateStartsEmpty) {
    const Explorer::State state;
    EXPECT_FALSE(state.alert.hasValue());
    EXPECT_FALSE(state.destination.hasValue());
    EXPECT_FALSE(state.fullDiskAccessGuide.hasValue());
    EXPECT_FALSE(state.root);
    EXPECT_FALSE(state.geometry);
    EXPECT_TRUE(state.isWindowActive);
    EXPECT_EQ(state.liveResizeItemLimit, 10'000);
    EXPECT_EQ(state.sizeFilter, SizeFilter::any);
    EXPECT_EQ(state.ageFilter, AgeFilter::any);
    EXPECT_TRUE(state.searchText.empty());
    EXPECT_TRUE(state.zoomPath.empty());
    EXPECT_TRUE(state.changedFolders.empty());
    EXPECT_FALSE(state.isScanning());
    EXPECT_EQ(state.defaultDisplayDepth.get(), std::nullopt);
    EXPECT_EQ(state.folderAwaitingFullDiskAccess.get(), std::nullopt);
    EXPECT_FALSE(state.hasOfferedFullDiskAccess.get());
    EXPECT_FALSE(state.hasLockedSelection.get());
    EXPECT_FALSE(state.isShowingLargestItems.get());
}

TEST(ExplorerState, SettingsAreReadFromStorageAndSharedByEveryHolder) {
    const auto storage = std::make_shared<InMemorySharedStorage>();
    // Both keys are written before the state exists, so the values read below can only have come
    // from the storage.
    sharedSetting(storage, SettingsKeys::defaultDisplayDepth).set(3);
    sharedSetting(storage, SettingsKeys::isShowingLargestItems).set(true);

    Explorer::State state(storage);
    EXPECT_EQ(state.defaultDisplayDepth.get(), 3);
    EXPECT_TRUE(state.isShowingLargestItems.get());

    // The Settings window writes the same key: the state reads the new value at once, and so
    // does every copy of it.
    const Explorer::State copy = state;
    sharedSetting(storage, SettingsKeys::defaultDisplayDepth).set(std::nullopt);
    EXPECT_EQ(state.defaultDisplayDepth.get(), std::nullopt);
    EXPECT_EQ(copy.defaultDisplayDepth.get(), std::nullopt);
    // This write goes through the state instead of the storage and still shows up in the copy:
    // copying a state copies its link to the storage, not the values. A state and its copy
    // therefore cannot differ in a setting.
    state.hasLockedSelection.set(true);
    EXPECT_TRUE(copy.hasLockedSelection.get());
}

TEST(ExplorerState, SettingsReachTheSettingsFile) {
    const std::string path = ::testing::TempDir() + "explorer-state-settings.json";
    // A file left by an earlier run could let the last check pass without anything having been
    // written now.
    std::remove(path.c_str());
    {
        // The inner scope destroys the first state and storage before the file is opened again, as
        // quitting the app would.
        const auto storage = std::make_shared<SettingsFileStorage>(std::make_shared<SettingsFile>(path));
        Explorer::State state(storage);
        state.folderAwaitingFullDiskAccess.set(URL::fileURL("/home/me/Mail", true));
    }
    // A new SettingsFile on the same path shares no memory with the first one, so the URL has to
    // come back from disk.
    const auto storage = std::make_shared<SettingsFileStorage>(std::make_shared<SettingsFile>(path));
    const Explorer::State relaunched(storage);
    EXPECT_EQ(relaunched.folderAwaitingFullDiskAccess.get(), URL::fileURL("/home/me/Mail", true));
    std::remove(path.c_str());
}

TEST(ExplorerState, EqualityOfTrees) {
    const FileNode tree = makeTree("/data", stateSampleItem());
    // Equality follows contents and place: rebuilding or restamping a tree keeps it equal, while
    // one byte more in notes.txt (101 instead of 100) or a different root path does not.
    const struct {
        const char* name;
        FileNode other;
        bool isEqual;
    } cases[] = {
        {"the same tree object", tree, true},
        {"a tree rebuilt with the same contents", makeTree("/data", stateSampleItem()), true},
        {"the same tree restamped", tree.restamped(testing::marchFifth(), std::nullopt), true},
        {"one size changed", makeTree("/data", stateSampleItem(101)), false},
        {"the same contents at another place", makeTree("/other/data", stateSampleItem()), false},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        Explorer::State a;
        a.root = tree;
        Explorer::State b = a;
        b.root = example.other;
        EXPECT_EQ(a == b, example.isEqual);
        // The standalone function must agree with state equality, or callers of the one would see
        // changes that callers of the other miss.
        EXPECT_EQ(isSameFileNode(tree, example.other), example.isEqual);
    }
}

TEST(ExplorerState, EqualityIgnoresWhatComparisonsDoNotCompare) {
    const FileNode older = makeTree("/data", stateSampleItem());
    const FileNode newer = makeTree("/data", stateSampleItem(200));
    const FileNode other = makeTree("/data", stateSampleItem(300));
    Explorer::State a;
    a.largestItemsChanges = SharedConst<ScanChanges>(ScanChanges(older, newer));
    Explorer::State b = a;
    // Another computation over the same two trees is the same comparison.
    b.largestItemsChanges = SharedConst<ScanChanges>(ScanChanges(older, newer));
    EXPECT_EQ(a, b);
    // The older tree is the same as before; only the newer side goes from 200 to 300 bytes in
    // notes.txt, which is enough to make the states differ.
    b.largestItemsChanges = SharedConst<ScanChanges>(ScanChanges(older, other));
    EXPECT_NE(a, b);
}

// Guards the equality operator against forgotten fields: each row changes one field of a default
// state, and the result must compare unequal. A field added to the state needs a row here, since
// nothing in the loop would notice that it is absent.
TEST(ExplorerState, EveryFieldTakesPartInEquality) {
    const FileNode tree = makeTree("/data", stateSampleItem());
    // Each row must set something other than the starting value, or the loop fails for the wrong
    // reason. That is why isWindowActive becomes false, and why selectionFocusDepth may be 0: an
    // optional holding 0 differs from an empty one.
    const std::function<void(Explorer::State&)> changes[] = {
        [](auto& s) { s.alert = ExplorerAlert{"Title", std::nullopt, {}}; },
        [](auto& s) { s.destination = ExplorerDestination::State::unreadableFolders(); },
        [](auto& s) { s.displayDepth = 2; },
        [](auto& s) { s.hasFullDiskAccess = true; },
        [](auto& s) { s.isScanningAgain = true; },
        [](auto& s) { s.isShowingSpaceBack = true; },
        [](auto& s) { s.spaceBackTooLarge = SpaceBackSubject{URL::fileURL("/x"), 1, 1}; },
        [](auto& s) { s.isRefreshing = true; },
        [](auto& s) { s.isRefreshResting = true; },
        [](auto& s) { s.isWindowActive = false; },
        [](auto& s) { s.isSelectionLocked = true; },
        [](auto& s) { s.itemPath = IndexPath{0}; },
        [](auto& s) { s.mapSize = Size{1, 1}; },
        [](auto& s) { s.pointer = Point{1, 1}; },
        [](auto& s) { s.liveResizeItemLimit = 1; },
        [](auto& s) { s.quickLookURL = URL::fileURL("/x"); },
        [](auto& s) { s.changedFolders.insert(URL::fileURL("/x", true)); },
        [](auto& s) { s.changedSubtrees.insert(URL::fileURL("/x", true)); },
        [](auto& s) { s.recentFolders.push_back(RecentFolder{URL::fileURL("/x", true), "x"}); },
        [&](auto& s) { s.root = tree; },
        [](auto& s) { s.savedScanURL = URL::fileURL("/x.ormivale"); },
        [&](auto& s) { s.comparison = Comparison{tree, URL::fileURL("/x.ormivale"), std::nullopt}; },
        [&](auto& s) { s.previousScan = tree; },
        [](auto& s) { s.keptScanChanges = KeptScanChanges(); },
        [](auto& s) { s.isSinceLastTimeDismissed = true; },
        [](auto& s) { s.isKeptScanOutdated = true; },
        [](auto& s) { s.isResumingKeptScan = true; },
        [](auto& s) { s.scanningFolder = URL::fileURL("/x", true); },
        [](auto& s) { s.scanProgress = ScanProgress{}; },
        [](auto& s) { s.largestItemPaths.push_back({0}); },
        [&](auto& s) { s.largestItemsFolder = tree; },
        [](auto& s) { s.highlightedKind = FileKind::images; },
        [](auto& s) { s.sizeFilter = SizeFilter::oneGigabyte; },
        [](auto& s) { s.ageFilter = AgeFilter::pastWeek; },
        [](auto& s) { s.isSearching = true; },
        [](auto& s) { s.searchText = "x"; },
        [](auto& s) { s.selectionFocusDepth = 0; },
        [](auto& s) { s.scannedVolumeURL = URL::fileURL("/", true); },
        [](auto& s) { s.volumes.push_back(Volume{}); },
        [](auto& s) { s.suggestedFolders.push_back(SuggestedFolder{"Home", "user-home", URL::fileURL("/h", true)}); },
        [](auto& s) { s.zoomPath = {0}; },
        [](auto& s) { s.zoom = MapZoom{MapZoom::inPlace, 1}; },
    };
    for (size_t index = 0; index < std::size(changes); ++index) {
        SCOPED_TRACE(index);
        // Each state has its own settings, so only the changed field can tell them apart.
        Explorer::State a;
        Explorer::State b;
        EXPECT_EQ(a, b);
        changes[index](b);
        EXPECT_NE(a, b);
        // Both directions are checked, because a lopsided operator could see the difference from
        // one side only.
        EXPECT_NE(b, a);
    }
}

// The two states have separate storages, so the setting written to b is invisible to a until a is
// given the same value. They then compare equal although they share nothing.
TEST(ExplorerState, SettingsTakePartInEqualityByValue) {
    Explorer::State a;
    Explorer::State b;
    b.hasOfferedFullDiskAccess.set(true);
    EXPECT_NE(a, b);
    a.hasOfferedFullDiskAccess.set(true);
    EXPECT_EQ(a, b);
}

TEST(ExplorerState, APointerWithoutANumberNeverEqualsItself) {
    Explorer::State a;
    // Under IEEE rules NaN is unequal to itself, so one NaN width makes a state differ from its
    // own copy.
    a.mapSize = Size{std::numeric_limits<double>::quiet_NaN(), 10};
    const Explorer::State b = a;
    EXPECT_NE(a, b);
}

TEST(ExplorerState, ConstructionLaysOutTheMap) {
    const FileNode tree = makeTree("/data", stateSampleItem());
    // layOutMap() is not called: passing a tree and a size to the constructor is enough to produce
    // geometry, whose bounds start at the origin and fill the 400 by 300 map.
    const Explorer::State state(std::make_shared<InMemorySharedStorage>(), tree, Size{400, 300});
    ASSERT_TRUE(state.geometry);
    EXPECT_EQ((*state.geometry)->bounds(), Rect(0, 0, 400, 300));
    EXPECT_TRUE(state.isScanning() == false);
}

// The number of actions is checked at compile time, so adding or removing one stops this file from
// building until the count is changed too. The rest shows that two actions of the same case are
// equal only when their payloads match.
TEST(ExplorerState, EveryActionOfTheVocabularyIsACase) {
    // One case per action the window, its effects and its presentations send.
    static_assert(std::variant_size_v<Explorer::Action> == 89);
    const Explorer::Action hovered = Explorer::TreemapHovered{std::nullopt};
    EXPECT_EQ(hovered, Explorer::Action(Explorer::TreemapHovered{std::nullopt}));
    EXPECT_NE(hovered, Explorer::Action(Explorer::TreemapHovered{Point{1, 2}}));
    const FileNode tree = makeTree("/data", stateSampleItem());
    const SavedScan scan(tree, testing::marchFifth());
    EXPECT_EQ(Explorer::Action(Explorer::SavedScanOpened{scan, URL::fileURL("/s.ormivale")}),
              Explorer::Action(Explorer::SavedScanOpened{scan, URL::fileURL("/s.ormivale")}));
    EXPECT_NE(Explorer::Action(Explorer::SavedScanOpened{scan, URL::fileURL("/s.ormivale")}),
              Explorer::Action(Explorer::SavedScanOpened{scan, URL::fileURL("/t.ormivale")}));
}

// as<T>() returns a pointer to the held error, or null when another type is held, so a caller can
// test for a type and read it in one step.
TEST(ExplorerState, ErrorsKeepTheirTypeAndDescription) {
    const AnyError scanError = ScanError::protectedByMacOS(URL::fileURL("/home/me/Mail", true));
    ASSERT_NE(scanError.as<ScanError>(), nullptr);
    EXPECT_EQ(scanError.as<ScanError>()->url, URL::fileURL("/home/me/Mail", true));
    EXPECT_EQ(scanError.as<OpenError>(), nullptr);
    EXPECT_EQ(scanError, AnyError(ScanError::protectedByMacOS(URL::fileURL("/home/me/Mail", true))));
    // The URL is the same and only the kind of ScanError differs, so the kind takes part in
    // equality.
    EXPECT_NE(scanError, AnyError(ScanError::permissionDenied(URL::fileURL("/home/me/Mail", true))));
    EXPECT_EQ(AnyError::described("Disk full.").description(), "Disk full.");
    EXPECT_NE(AnyError::described("Disk full."), AnyError(OpenError{URL::fileURL("/x")}));
}

} // namespace
} // namespace ormivale
