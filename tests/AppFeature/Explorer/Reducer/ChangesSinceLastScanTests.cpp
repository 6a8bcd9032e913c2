/*
 * Tests how the kept scan is compared with the one on screen. The kept tree is previousScan and
 * the shown one is root; showing changes fills comparison, and an effect computes the differences
 * and returns them in KeptScanChangesFound together with the tree they were made for. The reducer
 * uses that tree to tell whether a late answer still fits.
 */
#include "../ExplorerFixtures.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "ReducerFixtures.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::makeTree;
using testing::marchFifth;

using testing::pictures;
const URL rome = URL::fileURL("/home/ada/Pictures/Trips/rome.jpg");

// The shown tree is 48 hours newer than the kept one: rome.jpg grew from 1,000 to 4,000,000 bytes
// and cat.png was added.
struct ChangesSinceLastScan : testing::ReducerTest {
    FileNode kept = makeTree(pictures.path(), folder("Pictures", {folder("Trips", {file("rome.jpg", 1000)})}),
                             marchFifth() - std::chrono::hours(48));
    FileNode shown = makeTree(pictures.path(),
                              folder("Pictures", {folder("Trips", {file("rome.jpg", 4'000'000)}), file("cat.png", 10)}),
                              marchFifth());

    Explorer::State keptAndShown() {
        auto s = testing::emptyWindow();
        s.previousScan = kept;
        s.root = shown;
        s.layOutMap();
        return s;
    }
};

TEST_F(ChangesSinceLastScan, ASummaryForAnotherTreeOrDuringAScanChangesNothing) {
    const auto summary = KeptScanChanges::comparing(kept, shown, true);
    const FileNode music = makeTree("/home/ada/Music", folder("Music", {file("a.mp3", 1)}));
    struct Case {
        std::string name;
        FileNode for_;
        bool scanning;
    };
    for (const auto& c : std::vector<Case>{{"another folder", music, false}, {"a scan runs", shown, true}}) {
        SCOPED_TRACE(c.name);
        auto state = keptAndShown();
        // This row passes the tree that is shown, so the running scan is the only reason to ignore
        // the summary.
        if (c.scanning) state.scanningFolder = pictures;
        TestStore<Explorer> store(state, explorer);
        store.send(Explorer::KeptScanChangesFound{summary, c.for_});
        store.finish();
    }
}

TEST_F(ChangesSinceLastScan, ASummaryOfAnOlderTreeKeepsOnlyItsTexts) {
    // Has the same root path and date as shown but other contents, so neither of those can decide
    // whether the changes fit.
    const FileNode refreshed = makeTree(pictures.path(), folder("Pictures", {folder("Trips", {file("rome.jpg", 5)})}),
                                        marchFifth());
    auto state = keptAndShown();
    state.root = refreshed;
    state.layOutMap();
    const auto summary = KeptScanChanges::comparing(kept, shown, true);
    TestStore<Explorer> store(state, explorer);
    store.send(Explorer::KeptScanChangesFound{summary, shown}, [&](Explorer::State& s) {
        s.keptScanChanges = summary;
        // The detailed changes describe shown and not refreshed, so they are dropped while the
        // rest of the summary is kept.
        s.keptScanChanges->changes.reset();
    });
    store.finish();
}

TEST_F(ChangesSinceLastScan, ShowChangesComputesThemOnlyWhenTheStoredOnesDoNotFit) {
    TestStore<Explorer> store(keptAndShown(), explorer);
    // With exhaustivity off, the store accepts changes that the closures do not spell out, so this
    // part checks the comparison alone.
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::ShowChangesButtonTapped{}, [&](Explorer::State& s) {
        // The changes are empty at first; the action received next fills them in.
        s.comparison = Comparison{kept, pictures, std::nullopt};
    });
    store.receive<Explorer::KeptScanChangesFound>();
    ASSERT_TRUE(store.state().comparison->changes.has_value());
    EXPECT_TRUE((*store.state().comparison->changes)->describes(shown));
    EXPECT_FALSE(store.state().keptScanChanges->isFromFullScan);

    // Hiding and showing again uses the stored changes at once.
    store.send(Explorer::ShowChangesButtonTapped{}, [](Explorer::State& s) { s.comparison.reset(); });
    // Full checking is needed from here: a second KeptScanChangesFound would now fail the test,
    // which proves that the stored changes were reused.
    store.setExhaustivity(Exhaustivity::on);
    store.send(Explorer::ShowChangesButtonTapped{}, [&](Explorer::State& s) {
        s.comparison = Comparison{kept, pictures, s.keptScanChanges->changes};
        s.listLargestItems();
    });
    store.finish();
}

TEST_F(ChangesSinceLastScan, AChangedPlaceIsZoomedToAndLocked) {
    struct Case {
        std::string name;
        URL place;
        bool isShown;
    };
    const std::vector<Case> cases = {
        {"a file in a folder", rome, true},
        {"the root itself", pictures, false},
        {"gone from the tree", URL::fileURL("/home/ada/Pictures/Trips/oslo.jpg"), false},
        {"outside the tree", URL::fileURL("/home/ada/Music/a.mp3"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestStore<Explorer> store(keptAndShown(), explorer);
        store.setExhaustivity(Exhaustivity::off);
        store.send(Explorer::ChangedPlaceTapped{c.place});
        if (c.isShown) {
            // In shown, Trips is {0} and rome.jpg inside it is {0, 0}: the map zooms to the folder
            // and selects the file.
            EXPECT_EQ(store.state().zoomPath, (IndexPath{0}));
            EXPECT_EQ(store.state().itemPath, (IndexPath{0, 0}));
            EXPECT_TRUE(store.state().isSelectionLocked);
            EXPECT_TRUE(store.state().isShowingKeptScanChanges());
            // Tapping a place also turns the comparison on, which starts the computation, so its
            // answer arrives here too.
            store.receive<Explorer::KeptScanChangesFound>();
        } else {
            EXPECT_TRUE(store.state().zoomPath.empty());
            EXPECT_FALSE(store.state().comparison.has_value());
        }
        store.finish();
    }
}

TEST_F(ChangesSinceLastScan, ClosingTheStripLastsUntilTheNextKeptScan) {
    TestStore<Explorer> store(keptAndShown(), explorer);
    // Closing only sets a flag; the kept scan and the shown tree stay in the state.
    store.send(Explorer::SinceLastTimeCloseButtonTapped{}, [](Explorer::State& s) { s.isSinceLastTimeDismissed = true; });
    store.finish();
}

} // namespace
} // namespace ormivale
