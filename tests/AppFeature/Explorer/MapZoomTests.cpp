/*
 * Tests how the start rectangle of a zoom animation is derived. Rectangles are stored as fractions
 * of the view, so 1 means its full width or height, and a count tells successive zooms apart.
 * Explorer::State zooms out from the frames of its laid-out map, so it needs a current layout.
 */
#include "AppFeature/Explorer/Explorer.hpp"
#include "ExplorerFixtures.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::makeTree;

TEST(MapZoom, StartRectangles) {
    // Dividing the frame by the view gives 100/400, 50/200, 200/400 and 100/200.
    EXPECT_EQ(MapZoom::into(Rect(100, 50, 200, 100), Size{400, 200}, 1), (MapZoom{Rect(0.25, 0.25, 0.5, 0.5), 1}));
    // The inverse: the view is 400/200 = 2 times the frame, and the frame's offset becomes
    // -100/200 and -50/100.
    EXPECT_EQ(MapZoom::outOf(Rect(100, 50, 200, 100), Size{400, 200}, 1), (MapZoom{Rect(-0.5, -0.5, 2, 2), 1}));
    const MapZoom zoom{Rect(0.25, 0.25, 0.5, 0.5), 1};
    // Fractions nest: 0.25 + 0.25 × 0.5 = 0.375 for the origin and 0.5 × 0.5 = 0.25 for the size.
    EXPECT_EQ(zoom.startFrom(Rect(0.25, 0.25, 0.5, 0.5)), Rect(0.375, 0.375, 0.25, 0.25));
    EXPECT_EQ(zoom.startFrom(MapZoom::inPlace), zoom.start);
}

TEST(MapZoom, TransformsDrawTheMapIntoTheAnimatedRectangle) {
    const MapZoom::Transform quarter = MapZoom::transform(Rect(0.25, 0.25, 0.5, 0.5), Size{400, 200});
    EXPECT_EQ(quarter, (MapZoom::Transform{0.5, 0, 0, 0.5, 100, 50}));

    // Zooming out of a folder starts with that folder's frame covering the whole view.
    const MapZoom out = MapZoom::outOf(Rect(100, 50, 200, 100), Size{400, 200}, 1);
    const MapZoom::Transform start = MapZoom::transform(out.start, Size{400, 200});
    // The start rectangle doubles the map and shifts it by (-200, -100), so 100 × 2 - 200 = 0 and,
    // for the far corner, 300 × 2 - 200 = 400.
    EXPECT_EQ(start.apply(Point{100, 50}), (Point{0, 0}));
    EXPECT_EQ(start.apply(Point{300, 150}), (Point{400, 200}));
}

TEST(MapZoom, ZoomCountsGrowUntilAZoomHasNoFrame) {
    Explorer::State state(std::make_shared<InMemorySharedStorage>(),
                          makeTree("/data", folder("data", {folder("a", {file("x", 5), file("y", 3)}), file("b", 4)})),
                          Size{400, 200});
    state.zoomIn(Rect(100, 50, 200, 100));
    ASSERT_TRUE(state.zoom);
    EXPECT_EQ(state.zoom->count, 1);
    state.zoomIn(Rect(0, 0, 200, 100));
    EXPECT_EQ(state.zoom->count, 2);
    EXPECT_EQ(state.zoom->start, Rect(0, 0, 0.5, 0.5));

    // A missing frame clears the previous zoom and its count with it, so the next real zoom starts
    // again at 1.
    state.zoomIn(std::nullopt);
    EXPECT_FALSE(state.zoom);
    state.zoomIn(Rect(10, 10, 0, 5)); // an empty frame
    EXPECT_FALSE(state.zoom);
    state.zoomIn(Rect(100, 50, 200, 100));
    EXPECT_EQ(state.zoom->count, 1);

    Explorer::State empty(std::make_shared<InMemorySharedStorage>(), std::nullopt, Size{0, 0});
    empty.zoomIn(Rect(100, 50, 200, 100)); // no map to zoom in
    EXPECT_FALSE(empty.zoom);
}

TEST(MapZoom, ZoomingOutStartsFromTheLeftFolderOrItsNearestLaidOutFolder) {
    const FileNode root =
        makeTree("/data", folder("data", {folder("a", {folder("inner", {file("x", 5)}), file("y", 3)}), file("b", 4)}));
    Explorer::State state(std::make_shared<InMemorySharedStorage>(), root, Size{400, 200});
    const auto frames = state.frames({0});
    ASSERT_EQ(frames.size(), 2U);
    // frames({0}) holds the root's frame first and then that of "a", hence frames[1] below.
    state.zoomOut({0});
    ASSERT_TRUE(state.zoom);
    EXPECT_EQ(state.zoom->start, MapZoom::outOf(frames[1], Size{400, 200}, 1).start);

    // One level drawn: the folder inside "a" is not laid out, so the animation starts from "a".
    state.displayDepth = 1;
    // Changing displayDepth alone leaves the old geometry in place, so the map is laid out again
    // before zooming.
    state.layOutMap();
    state.zoomOut({0, 0});
    EXPECT_EQ(state.zoom->start, MapZoom::outOf(frames[1], Size{400, 200}, 2).start);
    EXPECT_EQ(state.zoom->count, 2);

    Explorer::State withoutLayout;
    withoutLayout.zoomOut({0});
    EXPECT_FALSE(withoutLayout.zoom);
}

} // namespace
} // namespace ormivale
