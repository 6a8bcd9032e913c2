#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "Architecture/Timing/TestClock.hpp"
#include "../ExplorerFixtures.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace ormivale {
namespace {

using namespace std::chrono_literals;
using testing::file;
using testing::folder;
using testing::makeTree;

// A shown map of four files laid out at 400 × 300; `limit` decides whether it counts as large.
Explorer::State shownMap(int64_t limit) {
    Explorer::State state;
    state.root = makeTree("/home/ada/Music", folder("Music", {file("a.flac", 4000), file("b.flac", 3000),
                                                              file("c.flac", 2000), file("d.flac", 1000)}));
    state.liveResizeItemLimit = limit;
    state.mapSize = {400, 300};
    state.layOutMap();
    return state;
}

Explorer onClock(const TestClock& clock) {
    auto explorer = Explorer::testValue();
    explorer.clock = clock.client();
    return explorer;
}

Size laidOutSize(const Explorer::State& state) { return (*state.geometry)->bounds().size; }

TEST(MapSize, ASmallMapIsLaidOutAtOnceAndTheSameSizeChangesNothing) {
    TestStore<Explorer> store(shownMap(10'000), Explorer::testValue());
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
    TestStore<Explorer> store(shownMap(1), explorer);
    store.setExhaustivity(Exhaustivity::off);
    for (const double width : {500.0, 600.0, 700.0}) {
        store.send(Explorer::TreemapResized{{width, 300}});
        EXPECT_EQ(laidOutSize(store.state()), (Size{400, 300})) << "the old layout is stretched meanwhile";
        clock.advance(50ms);
    }
    clock.advance(50ms);
    store.receive(Explorer::ResizeSettled{});
    EXPECT_EQ(laidOutSize(store.state()), (Size{700, 300}));
    store.finish();
}

TEST(MapSize, AResizeBackToTheLaidOutSizeSettlesWithoutALayout) {
    TestClock clock;
    const Explorer explorer = onClock(clock);
    TestStore<Explorer> store(shownMap(1), explorer);
    store.setExhaustivity(Exhaustivity::off);
    const auto* before = &**store.state().geometry;
    store.send(Explorer::TreemapResized{{500, 300}});
    store.send(Explorer::TreemapResized{{400, 300}});
    clock.advance(100ms);
    store.receive(Explorer::ResizeSettled{});
    EXPECT_EQ(&**store.state().geometry, before);
    store.finish();
}

TEST(MapSize, WithoutATreeAResizeOnlyRecordsTheSize) {
    TestStore<Explorer> store(Explorer::State{}, Explorer::testValue());
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::TreemapResized{{800, 600}});
    EXPECT_EQ(store.state().mapSize, (Size{800, 600}));
    EXPECT_FALSE(store.state().geometry.has_value());
    store.finish();
}

} // namespace
} // namespace ormivale
