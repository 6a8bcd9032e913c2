/*
 * Covers what the Explorer does from launch until the window has something to show: loading the
 * suggestions, recent folders and volumes, opening a given folder or saved scan, resuming a folder
 * that waited for Full Disk Access, and offering to move a misplaced application. The fixture
 * replaces the clients with closures that answer at once, and single tests override one of them
 * before building a TestStore, which is given the explorer at that point. Clearing the recent
 * folders is tested here too, because it has to win over the load that the launch started.
 */
#include "../ExplorerFixtures.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "OrmivaleCore/Settings/SettingsFile.hpp"
#include "ReducerFixtures.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::makeTree;
using testing::marchFifth;

using testing::projects;
const URL archive = URL::fileURL("/home/ada/Projects.ormivale", false);
const std::vector<SuggestedFolder> suggestions = {{"Home", "user-home", URL::fileURL("/home/ada", true)}};

// The tree that both the scanner and the saved scan reader hand out in the start test: 3000 + 1000
// bytes under Projects.
FileNode launchProjectsTree() {
    return makeTree(projects.path(), folder("Projects", {file("plan.txt", 3000), file("notes.txt", 1000)}), marchFifth());
}

struct LaunchRoad : testing::ReducerTest {
    // Shared with the load closure, so a test can change the list after the explorer was set up
    // and the next load sees it.
    std::shared_ptr<std::vector<URL>> recents = std::make_shared<std::vector<URL>>();

    LaunchRoad() {
        explorer.privacySettings.hasFullDiskAccess = [] { return true; };
        explorer.suggestedFolders.load = [] { return suggestions; };
        explorer.recentFolders.load = [recents = recents] { return *recents; };
        explorer.appLocation.misplacement = [] { return std::optional<AppMisplacement>(); };
        // A stream that has already ended lets the volume watch finish by itself; one that stayed
        // open would still be running when a test calls finish.
        explorer.volumeClient.volumeChanges = [] { return AsyncStream<VolumeClient::Signal>::finished(); };
    }

    // Launches and takes what launching always does: the suggestions, the recent folders and
    // the volumes.
    void launch(TestStore<Explorer>& store) {
        store.send(Explorer::AppLaunched{}, [](Explorer::State& s) {
            s.hasFullDiskAccess = true;
            s.suggestedFolders = suggestions;
        });
        // The expected list is computed from the same recents and the same displayName the
        // explorer uses, so the helper works for whatever list a test has put in.
        store.receive<Explorer::RecentFoldersResponse>([&](Explorer::State& s) {
            s.recentFolders = RecentFolder::titled(*recents, explorer.recentFolders.displayName);
        });
        // No state change is named: the volumes that arrive leave the state as it was.
        store.receive<Explorer::VolumesResponse>();
    }
};

// What the application shell sends after `AppLaunched` for each way it can be started.
TEST_F(LaunchRoad, StartsOnWhatItWasGiven) {
    const FileNode tree = launchProjectsTree();
    // Scanner and reader return the same tree, so the cases for a folder and a saved scan differ
    // only in the action sent and in savedScanURL, which must be set for the saved scan alone.
    explorer.fileScanner.scanEvents = [tree](const URL&) {
        return testing::finishedStream<testing::ScanItem>({ScanEvent::finished(tree)});
    };
    explorer.savedScanFiles.read = [tree](const URL&) -> Expected<SavedScan, ServiceError> {
        return SavedScan(tree, marchFifth());
    };
    struct Case {
        std::string name;
        std::optional<Explorer::Action> item;
        bool showsTree;
        bool isSavedScan;
    };
    const std::vector<Case> cases = {
        {"a folder", Explorer::Action(Explorer::FolderChosen{projects}), true, false},
        {"a saved scan", Explorer::Action(Explorer::SavedScanFileChosen{archive}), true, true},
        {"nothing", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *recents = {URL::fileURL("/home/ada/Music", true)};
        TestStore<Explorer> store(testing::emptyWindow(), explorer);
        launch(store);
        if (c.item) {
            // Turned off only after launch has returned, so the launch itself is checked in full
            // and only the many changes of the opened item go unlisted.
            store.setExhaustivity(Exhaustivity::off);
            store.send(*c.item);
            if (c.isSavedScan) store.receive<Explorer::SavedScanOpened>();
            else store.receive<Explorer::ScanResponse>();
            // Opening an item can send further actions that this test does not look at; they are
            // taken off here before the state is read.
            store.skipReceivedActions();
        }
        EXPECT_EQ(store.state().root.has_value(), c.showsTree);
        EXPECT_EQ(store.state().savedScanURL.has_value(), c.isSavedScan);
        EXPECT_FALSE(store.state().alert.hasValue());
        EXPECT_FALSE(store.state().isScanning());
        // Opening an item must not disturb what the launch loaded, so the suggestions are still
        // there in all three cases.
        EXPECT_EQ(store.state().suggestedFolders, suggestions);
        store.finish();
    }
}

// The live list keeps only folders that still exist.
TEST_F(LaunchRoad, ARecentFolderThatIsGoneIsLeftOut) {
    testing::TemporaryFolder temporary;
    temporary.makeFolder("Kept");
    temporary.makeFolder("Gone");
    auto settings = std::make_shared<SettingsFile>(temporary / "settings.json");
    explorer.recentFolders = RecentFolders::keptIn(settings);
    const URL kept = URL::fileURL(temporary / "Kept", true);
    explorer.recentFolders.add(URL::fileURL(temporary / "Gone", true));
    explorer.recentFolders.add(kept);
    // Removed only after both folders were added, so the settings hold an entry for a folder that
    // is no longer there when the launch loads the list. The state expected below therefore has
    // one entry, although two were stored.
    std::filesystem::remove(temporary / "Gone");

    TestStore<Explorer> store(testing::emptyWindow(), explorer);
    store.send(Explorer::AppLaunched{}, [](Explorer::State& s) {
        s.hasFullDiskAccess = true;
        s.suggestedFolders = suggestions;
    });
    store.receive<Explorer::RecentFoldersResponse>([&](Explorer::State& s) {
        // The title is the folder's own name, here the last part of the temporary path.
        s.recentFolders = {RecentFolder{kept, "Kept"}};
    });
    store.receive<Explorer::VolumesResponse>();
    store.finish();
}

// A folder waits for Full Disk Access across one launch only.
TEST_F(LaunchRoad, AFolderWaitingForAccessIsScannedOrWaitsInTheGuide) {
    for (const bool granted : {true, false}) {
        SCOPED_TRACE(granted ? "granted" : "still missing");
        explorer.privacySettings.hasFullDiskAccess = [granted] { return granted; };
        // The stream ends without a result, so the granted case can start its scan without a tree
        // ever arriving.
        explorer.fileScanner.scanEvents = [](const URL&) {
            return testing::finishedStream<testing::ScanItem>({});
        };
        auto state = testing::emptyWindow();
        // Stands for a folder that an earlier run of the application left waiting.
        state.folderAwaitingFullDiskAccess.set(projects);
        TestStore<Explorer> store(state, explorer);
        store.setExhaustivity(Exhaustivity::off);
        store.send(Explorer::AppLaunched{}, [&](Explorer::State& s) {
            s.hasFullDiskAccess = granted;
            // Taken out in both cases, also when access is still not granted. From then on the
            // guide's pendingScan is the only place that remembers the folder, so a further launch
            // would not bring it up again.
            s.folderAwaitingFullDiskAccess.set(std::nullopt);
        });
        EXPECT_EQ(store.state().folderAwaitingFullDiskAccess.get(), std::nullopt);
        if (granted) {
            EXPECT_FALSE(store.state().fullDiskAccessGuide.hasValue());
            // With access granted, the folder comes back as an ordinary FolderChosen action and
            // takes the same way as one picked by hand.
            store.receive(Explorer::FolderChosen{projects});
            EXPECT_EQ(store.state().scanningFolder, projects);
        } else {
            ASSERT_TRUE(store.state().fullDiskAccessGuide.hasValue());
            // Without access nothing is scanned yet; the guide opens with the folder as its
            // pending scan, marked as shown before a scan.
            EXPECT_EQ(store.state().fullDiskAccessGuide->pendingScan, (PendingScan{projects, false}));
            EXPECT_TRUE(store.state().fullDiskAccessGuide->isBeforeScan);
            EXPECT_FALSE(store.state().isScanning());
        }
        store.skipReceivedActions();
        store.finish();
    }
}

TEST_F(LaunchRoad, ClearingTheRecentFoldersDeletesTheKeptScans) {
    // Shared and counted over both runs of the loop, so the check at the end also covers the run
    // in which the cache fails.
    auto cleared = std::make_shared<std::atomic<int>>(0);
    explorer.recentFolders.clear = [cleared] { ++*cleared; };
    for (const bool cacheFails : {false, true}) {
        SCOPED_TRACE(cacheFails ? "the cache cannot be deleted" : "deleted");
        explorer.scanCache.clear = [cacheFails]() -> Expected<Done, ServiceError> {
            if (cacheFails) return Unexpected{ServiceError{"The cache folder is read-only.", EROFS}};
            return Done{};
        };
        auto state = testing::emptyWindow();
        state.recentFolders = {RecentFolder{projects, "Projects"}};
        TestStore<Explorer> store(state, explorer);
        // The list is emptied in the state at once, before either deletion has answered, and it
        // stays empty if deleting the kept scans fails.
        store.send(Explorer::ClearRecentFoldersMenuItemChosen{}, [](Explorer::State& s) { s.recentFolders.clear(); });
        // Success sends no action back, so there is nothing to receive in the first run. Only a
        // failure comes back, and it becomes an alert.
        if (cacheFails) {
            store.receive<Explorer::ClearKeptScansFailed>([](Explorer::State& s) {
                s.alert = ExplorerAlert::clearKeptScansFailed(
                    AnyError(ServiceError{"The cache folder is read-only.", EROFS}));
            });
            EXPECT_EQ(store.state().alert->title, "Couldn’t Delete Scans of Recent Folders");
        }
        store.finish();
    }
    // One call for each run: a cache that cannot be deleted does not keep the stored list from
    // being cleared.
    EXPECT_EQ(cleared->load(), 2);
}

// A load still running from the launch cannot fill the list again after it was cleared.
TEST_F(LaunchRoad, ClearingStopsTheLaunchLoad) {
    *recents = {projects};
    explorer.recentFolders.clear = [] {};
    explorer.scanCache.clear = []() -> Expected<Done, ServiceError> { return Done{}; };
    TestStore<Explorer> store(testing::emptyWindow(), explorer);
    store.setExhaustivity(Exhaustivity::off);
    // Both are reduced before any effect runs: the clear cancels the load in flight.
    store.send(Explorer::AppLaunched{});
    // Without the cancel, the load would still answer with Projects and put it back into the list
    // just emptied; skipping the received actions below would then let that show in recentFolders.
    store.send(Explorer::ClearRecentFoldersMenuItemChosen{});
    store.skipReceivedActions();
    EXPECT_TRUE(store.state().recentFolders.empty());
    store.finish();
}

// The offer to move the application comes only to an idle window.
TEST_F(LaunchRoad, TheMoveOfferWaitsForAnIdleWindow) {
    struct Case {
        std::string name;
        // Puts the window into one state that must hold the offer back. Each case sets a single
        // thing, so a failure points at the condition that was not looked at.
        std::function<void(Explorer::State&)> busy;
        bool isOffered;
    };
    const std::vector<Case> cases = {
        {"idle", [](Explorer::State&) {}, true},
        {"an alert", [](Explorer::State& s) { s.alert = ExplorerAlert::saveScanFailed(AnyError::described("x")); }, false},
        {"the guide",
         [](Explorer::State& s) {
             s.fullDiskAccessGuide = FullDiskAccessGuide::State(std::nullopt, false, s.folderAwaitingFullDiskAccess);
         },
         false},
        {"a panel", [](Explorer::State& s) { s.destination = ExplorerDestination::State::unreadableFolders(); }, false},
        {"a scan", [](Explorer::State& s) { s.scanningFolder = projects; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = testing::emptyWindow();
        c.busy(state);
        TestStore<Explorer> store(state, explorer);
        // In the busy cases the closure changes nothing, so an alert already shown stays as it is
        // and the offer is dropped, not put in its place.
        store.send(Explorer::AppMisplaced{AppMisplacement::downloads}, [&](Explorer::State& s) {
            if (c.isOffered) s.alert = ExplorerAlert::offerMoveToApplications(AppMisplacement::downloads);
        });
        store.finish();
    }
}

TEST_F(LaunchRoad, AMisplacedApplicationIsOfferedTheMoveAtLaunch) {
    // Replaces the fixture's answer of no misplacement, so the launch itself has to send
    // AppMisplaced.
    explorer.appLocation.misplacement = [] { return std::optional(AppMisplacement::diskImage); };
    TestStore<Explorer> store(testing::emptyWindow(), explorer);
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::AppLaunched{});
    store.receive(Explorer::AppMisplaced{AppMisplacement::diskImage}, [](Explorer::State& s) {
        s.alert = ExplorerAlert::offerMoveToApplications(AppMisplacement::diskImage);
    });
    store.skipReceivedActions();
    // Sent while the offer is still the current alert: the failure takes its place, so the person
    // sees why the application did not move.
    store.send(Explorer::MoveToApplicationsFailed{AppLocation::moveFailed()},
               [](Explorer::State& s) { s.alert = ExplorerAlert::moveToApplicationsFailed(AppLocation::moveFailed()); });
    EXPECT_EQ(store.state().alert->title, "Couldn’t Move Ormivale");
    store.finish();
}

} // namespace
} // namespace ormivale
