/*
 * Takes the Explorer reducer through opening a kept scan and through the end of a scan that has an
 * earlier one to compare with. The first test goes through a TestStore. The other two call reduce
 * directly on a copy of the state, because part of what they check lies in the returned effect:
 * which running work it cancels and which it starts.
 */
#include "../ExplorerFixtures.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "ReducerFixtures.hpp"
#include "bench/OrmivaleCore/GeneratedTrees.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::makeTree;
using testing::marchFifth;

struct KeptScanRoad : ::testing::Test {
    TestClock clock;
    std::shared_ptr<testing::Recorded> recorded = std::make_shared<testing::Recorded>();
    Explorer explorer = testing::quietExplorer(clock, recorded);
};

TEST_F(KeptScanRoad, AKeptScanOfAnotherFolderThanTheScannedOneIsIgnored) {
    const FileNode kept = makeTree("/home/ada/Pictures", folder("Pictures", {file("a.jpg", 1)}), marchFifth());
    auto state = testing::emptyWindow();
    // Music is being scanned while the kept scan is of Pictures, so the two do not belong
    // together. The send names no state change, which means the window stays without a tree and
    // the scan of Music goes on.
    state.scanningFolder = URL::fileURL("/home/ada/Music", true);
    TestStore<Explorer> store(state, explorer);
    store.send(Explorer::KeptScanOpened{SavedScan(kept, marchFifth())});
    store.finish();
}

TEST_F(KeptScanRoad, AKeptScanStopsTheWatchOfTheFolderShownBefore) {
    const URL pictures = URL::fileURL("/home/ada/Pictures", true);
    const FileNode kept = makeTree(pictures.path(), folder("Pictures", {file("a.jpg", 1)}), marchFifth());
    const FileNode music = makeTree("/home/ada/Music", folder("Music", {file("a.mp3", 1)}), marchFifth());
    struct Case {
        std::string name;
        FileNode shown;
        bool stopsAWatch;
    };
    for (const auto& c : std::vector<Case>{{"another folder", music, true}, {"the same folder", kept, false}}) {
        SCOPED_TRACE(c.name);
        auto state = testing::emptyWindow();
        state.root = c.shown;
        // Spelled with a dot and without the directory flag on purpose: the folder must still be
        // recognised as the one the kept scan is of, or the scan would be ignored as in the test
        // above.
        state.scanningFolder = URL::fileURL("/home/ada/./Pictures");
        // One change lies under each folder. Only Trips is inside the tree that will be shown, so
        // it alone is left afterwards, even when Music was the folder shown before.
        state.changedFolders = {URL::fileURL("/home/ada/Music/Album", true), URL::fileURL("/home/ada/Pictures/Trips", true)};
        state.layOutMap();
        Explorer::State stateCopy = state;
        const SavedScan scan(kept, marchFifth());
        const auto effect = explorer.reduce(stateCopy, Explorer::KeptScanOpened{scan});
        // The watch is named by the folder's URL. Going from Music to Pictures ends the watch of
        // Music; with Pictures shown already, cancelling would end the watch that is still needed.
        EXPECT_EQ(effect.cancels(Explorer::CancelID::watch(c.shown.url())), c.stopsAWatch);
        EXPECT_TRUE(effect.cancels(Explorer::CancelID::refresh));
        EXPECT_EQ(stateCopy.changedFolders, std::set<URL>{URL::fileURL("/home/ada/Pictures/Trips", true)});
        EXPECT_TRUE(stateCopy.isResumingKeptScan);
        EXPECT_TRUE(stateCopy.root->isIdentical(scan.root()));
    }
}

// The earlier scan of the folder is let go above a million items after a full scan, not after a
// catch-up, together with a comparison made from it.
TEST_F(KeptScanRoad, AVeryLargePreviousScanIsLetGoAfterAFullScan) {
    struct Case {
        std::string name;
        size_t previousItems;
        bool isCatchUp;
        bool isKept;
    };
    const std::vector<Case> cases = {
        {"a million items", 1'000'000, false, true},
        {"one more", 1'000'001, false, false},
        {"one more, caught up", 1'000'001, true, true},
    };
    const FileNode scanned = makeTree("/home", folder("home", {file("a.dat", 10)}), marchFifth());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One more than wanted is asked for, because the root's itemCount comes out one lower. The
        // assertion below keeps the cases exactly on the limit: 1'000'000 is kept, 1'000'001 is
        // not.
        const FileNode previous = bench::makeGeneratedTree(c.previousItems + 1, 3)->root();
        ASSERT_EQ(size_t(previous.itemCount()), c.previousItems);
        auto state = testing::emptyWindow();
        state.root = previous;
        state.previousScan = previous;
        // The comparison holds the earlier tree as well, so dropping previousScan alone would not
        // free its memory.
        state.comparison = Comparison{previous, previous.url(), std::nullopt};
        state.scanningFolder = URL::fileURL("/home", true);
        state.isResumingKeptScan = c.isCatchUp;
        Explorer::State after = state;
        const auto effect = explorer.reduce(after, Explorer::ScanResponse{scanned});
        EXPECT_EQ(after.previousScan.has_value(), c.isKept);
        EXPECT_EQ(after.comparison.has_value(), c.isKept);
        // The summary still compares with the earlier scan, holding it for as long as it runs.
        EXPECT_TRUE(effect.runsUnder(Explorer::CancelID::keptScanChanges));
    }
}

} // namespace
} // namespace ormivale
