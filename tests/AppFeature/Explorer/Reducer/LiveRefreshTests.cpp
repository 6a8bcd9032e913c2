/*
 * Follows reported folder changes from the watch through to a tree read again. FoldersChanged
 * collects places in changedFolders and changedSubtrees; if nothing else holds the disk, a refresh
 * takes them, reads them and answers with TreeRefreshed, after which the watch rests on the test
 * clock until RefreshRested. Changes that arrive in between wait in the two sets and are read
 * together. The later tests check what happens to the collected changes and to the watch when a
 * scan is stopped or finishes, or when the shown folder is removed.
 */
#include "../ExplorerFixtures.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/Reducer/LiveRefresh.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "ReducerFixtures.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>

namespace ormivale {
namespace {

using namespace std::chrono_literals;
using testing::file;
using testing::finishedStream;
using testing::folder;
using testing::makeTree;
using testing::ScanItem;

using testing::pictures;
const URL trips = URL::fileURL("/home/ada/Pictures/Trips", true);

// What the window shows at first: Trips with 4000 bytes and cat.png with 1000, 5000 in all. Each
// call builds a new tree, so two results have equal contents without being the same tree.
FileNode shownPictures() {
    return makeTree(pictures.path(), folder("Pictures", {folder("Trips", {file("rome.jpg", 4000)}), file("cat.png", 1000)}));
}

struct LiveRefresh : testing::ReducerTest {
    // Counts the calls to scanEvents, that is, how often a place was really read from disk.
    std::atomic<int> reads{0};
    Explorer::State state = [] {
        auto s = testing::emptyWindow();
        s.root = shownPictures();
        s.layOutMap();
        return s;
    }();

    void SetUp() override {
        // Every place is read whole: the folder as it is on disk now.
        explorer.fileScanner.rescan = [](const FileNode&, const std::vector<URL>&, std::stop_token) {
            // An empty optional is not a failure: it sends the refresh on to scanEvents below,
            // where the reads are counted.
            return Expected<std::optional<RescannedFolder>, ScanFailure>(std::optional<RescannedFolder>());
        };
        explorer.fileScanner.scanEvents = [this](const URL& url) {
            ++reads;
            // The disk differs from the shown tree in two ways. Trips has gained oslo.jpg and
            // holds 4000 + 2000 = 6000 bytes, while Pictures read as a whole has lost Trips and
            // holds 1000. The size of the root therefore tells which place was read.
            const auto onDisk = url.standardized().path() == trips.standardized().path()
                                    ? makeTree(trips.path(), folder("Trips", {file("rome.jpg", 4000), file("oslo.jpg", 2000)}))
                                    : makeTree(pictures.path(), folder("Pictures", {file("cat.png", 1000)}));
            return finishedStream<ScanItem>({ScanEvent::finished(onDisk)});
        };
    }
};

TEST_F(LiveRefresh, ChangesAreReadAgainThenTheWatchRests) {
    TestStore<Explorer> store(state, explorer);
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::FoldersChanged{ChangedFolders{{trips}, {}}}, [](Explorer::State& s) { s.isRefreshing = true; });
    // The refresh took the change at once, so nothing is left waiting while it runs.
    EXPECT_TRUE(store.state().changedFolders.empty());
    store.receive<Explorer::TreeRefreshed>([](Explorer::State& s) {
        s.isRefreshing = false;
        s.isRefreshResting = true;
    });
    // Only Trips was read: 6000 for it and the 1000 of cat.png, which was kept from the shown
    // tree.
    EXPECT_EQ(store.state().root->size(), 7000);
    EXPECT_EQ(reads, 1);

    // A storm while resting is collected and read in one refresh once the rest is over.
    for (int i = 0; i < 50; ++i)
        store.send(Explorer::FoldersChanged{ChangedFolders{{trips}, {i % 2 ? pictures : trips}}});
    // Fifty reports come down to one folder and two subtrees, as the sets drop repeats: even
    // rounds name Trips as a subtree, odd rounds Pictures.
    EXPECT_EQ(store.state().changedFolders, std::set<URL>{trips});
    EXPECT_EQ(store.state().changedSubtrees, (std::set<URL>{pictures, trips}));
    // One millisecond short of the rest. Effects are run without receiving anything, which shows
    // that the storm did not cut the rest short.
    clock.advance(shortestRest - 1ms);
    store.runEffects();
    EXPECT_TRUE(store.state().isRefreshResting);
    EXPECT_EQ(reads, 1);
    clock.advance(1ms);
    store.receive<Explorer::RefreshRested>([](Explorer::State& s) {
        // The end of the rest and the start of the next refresh happen in one action, because
        // places were waiting. Both sets are emptied there, so changes reported from now on count
        // for a later refresh.
        s.isRefreshResting = false;
        s.isRefreshing = true;
        s.changedFolders.clear();
        s.changedSubtrees.clear();
    });
    store.receive<Explorer::TreeRefreshed>([](Explorer::State& s) {
        s.isRefreshing = false;
        s.isRefreshResting = true;
    });
    // Pictures was among the subtrees, so the whole folder was read and Trips, gone from the disk,
    // is gone from the tree. One read was enough although Trips was listed as well.
    EXPECT_EQ(store.state().root->size(), 1000);
    EXPECT_EQ(reads, 2);
    clock.advance(shortestRest);
    // Nothing was collected during this rest, so it ends without another refresh and the store can
    // finish.
    store.receive<Explorer::RefreshRested>([](Explorer::State& s) { s.isRefreshResting = false; });
    store.finish();
}

TEST_F(LiveRefresh, TheRestGrowsWithTheRefresh) {
    // The rests expected are three times the duration of the refresh, but at least 5 s: 2 s gives
    // 6 s and 10 s gives 30 s, while 1 s would give 3 s and is raised to 5 s. 5000ms / 3 is a
    // whole-number division, 1666 ms, whose triple of 4998 ms lies just under the limit.
    const std::vector<std::pair<Clock::Duration, Clock::Duration>> cases = {
        {1s, 5s}, {2s, 6s}, {5000ms / 3, 5s}, {0s, 5s}, {10s, 30s}};
    for (const auto& [took, rest] : cases) EXPECT_EQ(restAfter(took), rest) << took.count();
}

TEST_F(LiveRefresh, NothingIsReadWhileSomethingElseHoldsTheDisk) {
    struct Case {
        std::string name;
        std::function<void(Explorer::State&)> setUp;
    };
    const std::vector<Case> cases = {
        {"window inactive", [](Explorer::State& s) { s.isWindowActive = false; }},
        {"scanning", [](Explorer::State& s) { s.scanningFolder = URL::fileURL("/home/ada/Music", true); }},
        {"refreshing", [](Explorer::State& s) { s.isRefreshing = true; }},
        {"resting", [](Explorer::State& s) { s.isRefreshResting = true; }},
        {"no tree", [](Explorer::State& s) { s.root.reset(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto waiting = state;
        c.setUp(waiting);
        TestStore<Explorer> store(waiting, explorer);
        // The change is not lost: it is collected in every case, even without a tree, and only the
        // reading is held back.
        store.send(Explorer::FoldersChanged{ChangedFolders{{trips}, {}}},
                   [](Explorer::State& s) { s.changedFolders = {trips}; });
        store.finish();
    }
    // Checked after the loop, so a read in any of the cases shows up here.
    EXPECT_EQ(reads, 0);
}

TEST_F(LiveRefresh, AnInactiveWindowRefreshesWhenItBecomesActive) {
    state.isWindowActive = false;
    TestStore<Explorer> store(state, explorer);
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::FoldersChanged{ChangedFolders{{trips}, {}}});
    // An empty report must not start a refresh of what is already waiting.
    store.send(Explorer::FoldersChanged{ChangedFolders{}});
    EXPECT_EQ(reads, 0);
    // Becoming active starts the refresh of the collected places by itself, without waiting for
    // another report from the watch.
    store.send(Explorer::WindowActivityChanged{true}, [](Explorer::State& s) {
        s.isWindowActive = true;
        s.isRefreshing = true;
        s.changedFolders.clear();
    });
    store.receive<Explorer::TreeRefreshed>();
    clock.advance(shortestRest);
    store.receive<Explorer::RefreshRested>();
    store.finish();
}

TEST_F(LiveRefresh, AResultForAReplacedTreeIsReadAgainAgainstTheShownOne) {
    state.isRefreshing = true;
    TestStore<Explorer> store(state, explorer);
    store.setExhaustivity(Exhaustivity::off);
    // The trees passed here are built anew, so neither is the one shown, although their contents
    // are equal. The result must not replace the root; its places are read again at once, which is
    // why isRefreshing stays true and changedFolders stays empty.
    store.send(Explorer::TreeRefreshed{shownPictures(), {trips}, {}, shownPictures(), 1s},
               [&](Explorer::State& s) {
                   s.isRefreshing = true;
                   s.root = state.root;
               });
    EXPECT_TRUE(store.state().changedFolders.empty());
    store.receive<Explorer::TreeRefreshed>([](Explorer::State& s) { s.isRefreshResting = true; });
    // The 7000 bytes come from the second reading, of Trips inside the shown tree. The rejected
    // result would have left 5000.
    EXPECT_EQ(store.state().root->size(), 7000);
    // The rest still waits on the test clock, which is not moved here.
    store.skipInFlightEffects();
}

TEST_F(LiveRefresh, AFailedRefreshPutsItsPlacesBackWithoutResting) {
    explorer.fileScanner.scanEvents = [](const URL& url) {
        return finishedStream<ScanItem>({Unexpected(ScanFailure::failed(ScanError::tooManyNames(url)))});
    };
    TestStore<Explorer> store(state, explorer);
    store.send(Explorer::FoldersChanged{ChangedFolders{{trips}, {}}}, [](Explorer::State& s) { s.isRefreshing = true; });
    store.receive<Explorer::TreeRefreshed>([](Explorer::State& s) {
        s.isRefreshing = false;
        // The places go back into the set so that a later refresh can read them. No rest begins,
        // and the store finishes without the clock being moved.
        s.changedFolders = {trips};
    });
    store.finish();
}

TEST_F(LiveRefresh, ASavedScanCollectsOnlyWhatTheRunningScanWillShow) {
    const URL music = URL::fileURL("/home/ada/Music", true);
    const URL album = URL::fileURL("/home/ada/Music/Album", true);
    state.savedScanURL = URL::fileURL("/home/ada/old.ormivale");
    {
        TestStore<Explorer> store(state, explorer);
        // With a saved scan shown and no scan running, changes on disk say nothing about the tree,
        // so none are collected.
        store.send(Explorer::FoldersChanged{ChangedFolders{{trips, album}, {music}}});
        store.finish();
    }
    state.scanningFolder = music;
    TestStore<Explorer> store(state, explorer);
    store.send(Explorer::FoldersChanged{ChangedFolders{{trips, album}, {music}}}, [&](Explorer::State& s) {
        // Once Music is being scanned, changes inside it matter for the tree that will replace the
        // saved scan. Trips belongs only to the saved scan and is still left out.
        s.changedFolders = {album};
        s.changedSubtrees = {music};
    });
    store.finish();
}

TEST_F(LiveRefresh, StoppingAScanOfAnotherFolderKeepsOnlyChangesOfTheShownOne) {
    const URL music = URL::fileURL("/home/ada/Music", true);
    state.scanningFolder = music;
    state.changedFolders = {trips, URL::fileURL("/home/ada/Music/Album", true)};
    state.isRefreshResting = true;
    TestStore<Explorer> store(state, explorer);
    store.send(Explorer::StopScanButtonTapped{}, [](Explorer::State& s) {
        s.scanningFolder.reset();
        // Album mattered only to the scan that was stopped. Trips stays collected but is not read
        // yet, because the refresh is still resting.
        s.changedFolders = {trips};
    });
    store.finish();
}


TEST_F(LiveRefresh, StoppingAScanOfTheShownFolderKeepsItsWatchAndChanges) {
    // Three spellings of the shown folder. Comparing the paths as plain text would take the last
    // two for another folder and stop the watch.
    const std::vector<URL> spellings = {pictures, URL::fileURL("/home/ada/./Pictures"), URL::fileURL("/home/ada/Pictures/")};
    for (const auto& scanning : spellings) {
        SCOPED_TRACE(scanning.path());
        auto stopped = state;
        stopped.scanningFolder = scanning;
        stopped.isRefreshResting = true;
        stopped.changedFolders = {trips, URL::fileURL("/home/ada/Music", true)};
        const auto effect = explorer.reduce(stopped, Explorer::StopScanButtonTapped{});
        EXPECT_FALSE(effect.cancels(Explorer::CancelID::watch(pictures)));
        EXPECT_FALSE(stopped.scanningFolder.has_value());
        // Even the change in Music, outside the shown folder, is still there: the changes are
        // sorted out only when the stopped scan was of another folder.
        EXPECT_EQ(stopped.changedFolders.size(), 2u);
    }
}


// A folder opened under another spelling ("/home/ada/./Pictures") and scanned again under its
// clean path keeps its watch.
TEST_F(LiveRefresh, AScanAgainUnderTheCleanPathKeepsTheWatch) {
    const URL spelled = URL::fileURL("/home/ada/./Pictures", true);
    // Builds the same tree with its root under the given spelling, so only the root's URL differs
    // from the state of the fixture.
    const auto shownUnder = [&](const URL& url) {
        auto shown = state;
        shown.root = makeTree(url.path(), folder("Pictures", {folder("Trips", {file("rome.jpg", 4000)}), file("cat.png", 1000)}));
        shown.layOutMap();
        return shown;
    };

    auto rescanned = shownUnder(spelled);
    rescanned.scanningFolder = pictures;
    rescanned.isScanningAgain = true;
    const auto finished = explorer.reduce(rescanned, Explorer::ScanResponse{shownPictures()});
    // The response replaces a root spelled with a dot by one with the clean path. Dropping the old
    // folder's watch must not hit the new one, since both spellings mean the same folder.
    EXPECT_FALSE(finished.cancels(Explorer::CancelID::watch(pictures))) << "the finished scan stopped its own watch";

    // The shown folder went to the Trash while a scan of it, spelled otherwise, runs.
    auto trashed = shownUnder(spelled);
    trashed.scanningFolder = pictures;
    // The removed item is the root itself, so the tree goes away, but the scan still running for
    // the same folder needs its watch.
    const auto removed = explorer.reduce(trashed, Explorer::ItemRemoved{spelled, *trashed.root, std::nullopt});
    EXPECT_FALSE(removed.cancels(Explorer::CancelID::watch(pictures))) << "the running scan lost its watch";
}

} // namespace
} // namespace ormivale
