/*
 * Checks what a change of the map's size does to its layout, and how the list of largest items
 * follows the state. A map within the live resize limit gets its new layout while TreemapResized
 * is handled; a larger one keeps the old layout until the test clock has let the wait run out and
 * ResizeSettled arrives. The resize tests turn exhaustivity off and check single values, while the
 * list tests leave it on and spell out each action's state changes in a closure.
 */
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "Architecture/Timing/TestClock.hpp"
#include "../ExplorerFixtures.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace ormivale {
namespace {

using namespace std::chrono_literals;
using testing::file;
using testing::folder;
using testing::makeTree;

// A shown map of four files laid out at 400 × 300; `limit` decides whether it counts as large.
Explorer::State shownMusicMap(int64_t limit) {
    Explorer::State state;
    state.root = makeTree("/home/ada/Music", folder("Music", {file("a.flac", 4000), file("b.flac", 3000),
                                                              file("c.flac", 2000), file("d.flac", 1000)}));
    state.liveResizeItemLimit = limit;
    // The size has to be set before layOutMap, because the layout takes its bounds from mapSize.
    state.mapSize = {400, 300};
    state.layOutMap();
    return state;
}

// With the test's clock in place, the wait after a resize passes only when the test calls advance.
Explorer onClock(const TestClock& clock) {
    auto explorer = Explorer::testValue();
    explorer.clock = clock.client();
    return explorer;
}

// Reads the size the geometry was laid out for rather than mapSize, so a test can see a layout
// that lags behind. The state must already have a geometry, since the optional is dereferenced
// unchecked.
Size laidOutSize(const Explorer::State& state) { return (*state.geometry)->bounds().size; }

TEST(MapSize, ASmallMapIsLaidOutAtOnceAndTheSameSizeChangesNothing) {
    TestStore<Explorer> store(shownMusicMap(10'000), Explorer::testValue());
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::TreemapResized{{400, 300}});
    EXPECT_EQ(laidOutSize(store.state()), (Size{400, 300}));
    store.send(Explorer::TreemapResized{{640, 420}});
    EXPECT_EQ(store.state().mapSize, (Size{640, 420}));
    EXPECT_EQ(laidOutSize(store.state()), (Size{640, 420}));
    store.finish();
}

TEST(MapSize, ALargeMapIsLaidOutOnceAfterTheLastResizeRests) {
    TestClock clock;
    const Explorer explorer = onClock(clock);
    // Four measured items are more than a limit of one.
    TestStore<Explorer> store(shownMusicMap(1), explorer);
    store.setExhaustivity(Exhaustivity::off);
    // Only 50 ms pass after each width, less than the 100 ms wait, and the next resize starts that
    // wait again. The layout therefore stays 400 wide through all three.
    for (const double width : {500.0, 600.0, 700.0}) {
        store.send(Explorer::TreemapResized{{width, 300}});
        EXPECT_EQ(laidOutSize(store.state()), (Size{400, 300})) << "the old layout is stretched meanwhile";
        clock.advance(50ms);
    }
    // The loop already let 50 ms pass after the width of 700, so these 50 complete the 100 ms. The
    // layout then goes from 400 to 700.
    clock.advance(50ms);
    store.receive(Explorer::ResizeSettled{});
    EXPECT_EQ(laidOutSize(store.state()), (Size{700, 300}));
    store.finish();
}

// A layout that measured exactly the limit is still small; one more item makes it wait.
TEST(MapSize, TheLiveResizeLimitIsTheLargestCountLaidOutAtOnce) {
    // The count is taken from a layout of the same tree instead of being written as a number, so
    // the test holds whatever the layout counts as measured.
    const int64_t measured = (*shownMusicMap(0).geometry)->measuredCount();
    for (const int64_t limit : {measured, measured - 1}) {
        SCOPED_TRACE(limit == measured ? "at the limit" : "one over the limit");
        TestClock clock;
        const Explorer explorer = onClock(clock);
        TestStore<Explorer> store(shownMusicMap(limit), explorer);
        store.setExhaustivity(Exhaustivity::off);
        store.send(Explorer::TreemapResized{{640, 420}});
        if (limit == measured) {
            EXPECT_EQ(laidOutSize(store.state()), (Size{640, 420}));
        } else {
            EXPECT_EQ(laidOutSize(store.state()), (Size{400, 300}));
            // 99 ms is one short of the wait and the next millisecond completes it, which pins the
            // delay from both sides.
            clock.advance(99ms);
            EXPECT_EQ(laidOutSize(store.state()), (Size{400, 300}));
            clock.advance(1ms);
            store.receive(Explorer::ResizeSettled{});
            EXPECT_EQ(laidOutSize(store.state()), (Size{640, 420}));
        }
        store.finish();
    }
}

TEST(MapSize, AResizeBackToTheLaidOutSizeSettlesWithoutALayout) {
    TestClock clock;
    const Explorer explorer = onClock(clock);
    TestStore<Explorer> store(shownMusicMap(1), explorer);
    store.setExhaustivity(Exhaustivity::off);
    // The address is kept because a fresh layout at 400 × 300 would have equal bounds; only the
    // identity of the geometry shows that none was made.
    const auto* before = &**store.state().geometry;
    store.send(Explorer::TreemapResized{{500, 300}});
    store.send(Explorer::TreemapResized{{400, 300}});
    clock.advance(100ms);
    store.receive(Explorer::ResizeSettled{});
    EXPECT_EQ(&**store.state().geometry, before);
    store.finish();
}

TEST(MapSize, WithoutATreeAResizeOnlyRecordsTheSize) {
    // A default state has no root, so there is nothing to lay out and the geometry stays empty.
    TestStore<Explorer> store(Explorer::State{}, Explorer::testValue());
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::TreemapResized{{800, 600}});
    EXPECT_EQ(store.state().mapSize, (Size{800, 600}));
    EXPECT_FALSE(store.state().geometry.has_value());
    store.finish();
}

// /home/ada/Music with a folder of two files and two files beside it.
Explorer::State musicWithList() {
    Explorer::State state;
    state.root = makeTree("/home/ada/Music", folder("Music", {folder("Live", {file("x.flac", 5000), file("y.flac", 500)}),
                                                              file("a.flac", 4000), file("b.flac", 3000)}));
    state.mapSize = {400, 300};
    // The list is switched on before layOutMap, and its paths are filled by the time this function
    // returns.
    state.isShowingLargestItems.set(true);
    state.layOutMap();
    return state;
}

TEST(LargestItems, TheListFollowsItsPresentation) {
    Explorer::State state = musicWithList();
    // The order is by size: x.flac 5000, a.flac 4000, b.flac 3000, y.flac 500. The folder Live,
    // 5500 in all, is not listed itself.
    ASSERT_EQ(state.largestItemPaths, (std::vector<IndexPath>{{0, 0}, {1}, {2}, {0, 1}}));
    TestStore<Explorer> store(state, Explorer::testValue());
    store.send(Explorer::LargestItemsPresentationChanged{false}, [](auto& s) {
        s.largestItemPaths.clear();
        s.largestItemsFolder.reset();
    });
    EXPECT_FALSE(store.state().isShowingLargestItems.get());
    // Showing the list again must arrive at the same paths and folder as the first layout, so both
    // are compared with the untouched copy in state.
    store.send(Explorer::LargestItemsPresentationChanged{true}, [&](auto& s) {
        s.largestItemPaths = state.largestItemPaths;
        s.largestItemsFolder = state.largestItemsFolder;
    });
    store.send(Explorer::LargestItemsAppeared{});
    store.finish();
}

TEST(LargestItems, ARowSelectsExactlyItsItem) {
    Explorer::State state = musicWithList();
    // The lock starts on b.flac with a focus depth, so choosing a row has to move the path and
    // also clear the depth.
    state.isSelectionLocked = true;
    state.itemPath = IndexPath{2};
    state.selectionFocusDepth = 0;
    Explorer explorer = Explorer::testValue();
    auto announced = std::make_shared<std::vector<std::string>>();
    explorer.accessibilityAnnouncer.announce = [announced](const std::string& message) { announced->push_back(message); };
    TestStore<Explorer> store(state, explorer);
    store.send(Explorer::LargestItemSelected{std::nullopt}); // the list lost its selection
    store.send(Explorer::LargestItemSelected{IndexPath{0, 1}}, [](auto& s) {
        s.itemPath = IndexPath{0, 1};
        s.selectionFocusDepth.reset();
    });
    // No preview is open yet, so activating both selects the row and opens the preview. The URL
    // follows the path {0, 0} from the root: Live, then x.flac.
    store.send(Explorer::LargestItemActivated{{0, 0}}, [](auto& s) {
        s.itemPath = IndexPath{0, 0};
        s.quickLookURL = URL::fileURL("/home/ada/Music/Live/x.flac");
    });
    // With the preview open, activating only selects; the preview follows.
    store.send(Explorer::LargestItemActivated{{1}}, [](auto& s) {
        s.itemPath = IndexPath{1};
        s.quickLookURL = URL::fileURL("/home/ada/Music/a.flac");
    });
    store.send(Explorer::LargestItemMenuItemChosen{Explorer::Command::zoomIn, {0, 1}}, [](auto& s) {
        // The frame of Live is read before zoomPath changes and layOutMap replaces the geometry,
        // because the zoom starts from where the folder stood in the old map. Zooming in on the
        // file {0, 1} goes into its folder {0}.
        const Rect live = s.frames({0}).back();
        s.itemPath = IndexPath{0, 1};
        s.quickLookURL = URL::fileURL("/home/ada/Music/Live/y.flac");
        s.zoomPath = {0};
        s.layOutMap();
        s.zoom = MapZoom::into(live, s.mapSize, 1);
    });
    EXPECT_EQ(store.state().largestItemPaths, (std::vector<IndexPath>{{0, 0}, {0, 1}})) << "the list follows the zoom";
    store.finish();
    // Only the zoom is announced; the selections and previews before it add no message.
    EXPECT_EQ(*announced, std::vector<std::string>{"Map of Live"});
}

TEST(LargestItems, ARowThatNoLongerNamesAnItemStillLocksButOffersNoCommand) {
    TestStore<Explorer> store(musicWithList(), Explorer::testValue());
    // Music has three children, so {9, 9} names nothing. The closure expects the lock and the
    // path, and no change from the open command.
    store.send(Explorer::LargestItemMenuItemChosen{Explorer::Command::open, {9, 9}}, [](auto& s) {
        s.isSelectionLocked = true;
        s.itemPath = IndexPath{9, 9};
    });
    store.finish();
}

} // namespace
} // namespace ormivale
