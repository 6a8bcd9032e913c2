/*
 * Checks how a demo capture picks its windows and lays out its frames, using plain tables of
 * window records and rectangles and no real windows. The first test passes a front-to-back list of
 * records to the window choice and compares the numbers and bounds that come back. The second
 * covers the next two steps: the frame around the chosen windows, and the canvas on which several
 * frames keep the main window in one place. Each case is named, and the name is printed when it
 * fails.
 */
#include "AppFeature/Demo/DemoCapture.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ormivale {
namespace {

using CapturedWindow = DemoCapture::Window;
using Record = DemoCapture::WindowRecord;

// The case with a process id beyond 32 bits adds 2^32 to this, which leaves the low 32 bits the
// same, so a comparison cut to 32 bits would fail it.
constexpr int64_t me = 4242;
const Rect mainBounds(100, 100, 800, 600);

// The defaults describe an own window at level 0, so a case spells out only what differs.
Record record(int64_t number, Rect bounds, int64_t owner = me, std::optional<int64_t> level = 0) {
    return Record{owner, number, bounds, level};
}

// Records run from front to back, while the result starts with the main window and goes on from
// the nearest to the farthest in front. Input 3, 2, 1 thus gives 1, 2, 3, and a record listed
// after the main window is left out.
TEST(DemoCaptureTest, TakesTheMainWindowAndTheOwnWindowsInFrontThatOverlapIt) {
    const Rect menu(120, 110, 200, 300);
    const Rect sheet(300, 130, 400, 200);
    const struct {
        std::string name;
        std::vector<Record> records;
        std::vector<CapturedWindow> expected;
    } cases[] = {
        {"no windows", {}, {}},
        {"no main window", {record(7, menu)}, {}},
        {"the main window of another process", {record(1, mainBounds, 99)}, {}},
        {"the main window first", {record(1, mainBounds), record(2, menu)}, {{1, mainBounds}}},
        {"in front, nearest first", {record(3, menu), record(2, sheet), record(1, mainBounds)},
         {{1, mainBounds}, {2, sheet}, {3, menu}}},
        {"in front without overlap", {record(2, Rect(2000, 0, 50, 50)), record(1, mainBounds)}, {{1, mainBounds}}},
        {"another process in front", {record(2, menu, 99), record(1, mainBounds)}, {{1, mainBounds}}},
        {"a hairline window", {record(2, Rect(150, 150, 1, 300)), record(3, Rect(150, 150, 300, 1)), record(1, mainBounds)},
         {{1, mainBounds}}},
        {"a window 1.5 points wide", {record(2, Rect(150, 150, 1.5, 1.5)), record(1, mainBounds)},
         {{1, mainBounds}, {2, Rect(150, 150, 1.5, 1.5)}}},
        {"sizes that are no number",
         {record(2, Rect(150, 150, std::numeric_limits<double>::quiet_NaN(), 10)), record(1, mainBounds)},
         {{1, mainBounds}}},
        {"menu bar and status levels",
         {record(2, menu, me, DemoCapture::mainMenuLevel), record(3, menu, me, DemoCapture::statusLevel),
          record(4, menu, me, std::nullopt), record(1, mainBounds)},
         {{1, mainBounds}, {4, menu}}},
        {"a main window at the menu bar's level", {record(1, mainBounds, me, DemoCapture::mainMenuLevel)}, {}},
        {"records with missing values",
         {Record{std::nullopt, 5, menu, 0}, Record{me, std::nullopt, menu, 0}, Record{me, 6, std::nullopt, 0},
          record(2, sheet), record(1, mainBounds)},
         {{1, mainBounds}, {2, sheet}}},
        {"a process id beyond 32 bits", {record(2, menu, me + (int64_t(1) << 32)), record(1, mainBounds)}, {{1, mainBounds}}},
        {"two with the main window's number", {record(2, sheet), record(1, mainBounds), record(1, menu)},
         {{1, mainBounds}, {2, sheet}}},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(DemoCapture::windows(example.records, me, 1), example.expected) << example.name;
    }
}

TEST(DemoCaptureTest, FramesCoverTheirWindowsAndCanvasesKeepTheMainWindowStill) {
    EXPECT_TRUE(DemoCapture::frame({}).isNull());
    EXPECT_EQ(DemoCapture::frame({{1, mainBounds}}), mainBounds);
    // The union runs from the first window's corner at (0, 0) to the second's far corner at (100 +
    // 10, 50 + 10), so the gap between them is included.
    EXPECT_EQ(DemoCapture::frame({{1, Rect(0, 0, 10, 10)}, {2, Rect(100, 50, 10, 10)}}), Rect(0, 0, 110, 60));

    using Area = DemoCapture::Area;
    using Canvas = DemoCapture::Canvas;
    // An area pairs a frame with the main window's bounds in it, and a canvas has a size and one
    // offset per area. With the menu, the window lies 0 points into the first frame and 50 into
    // the second, so the first frame moves right by 50 and the width becomes 50 + 800 = 850. No
    // canvas is expected where the frames already agree in size and window position.
    const struct {
        std::string name;
        std::vector<Area> areas;
        std::optional<Canvas> expected;
    } cases[] = {
        {"no frames", {}, std::nullopt},
        {"one frame", {{Rect(0, 0, 900, 700), mainBounds}}, std::nullopt},
        {"frames alike around a moved window",
         {{mainBounds, mainBounds}, {Rect(200, 300, 800, 600), Rect(200, 300, 800, 600)}}, std::nullopt},
        {"a menu reaching left of the window",
         {{mainBounds, mainBounds}, {Rect(50, 100, 850, 600), mainBounds}},
         Canvas{Size{850, 600}, {Point{50, 0}, Point{0, 0}}}},
        {"a sheet reaching below",
         {{mainBounds, mainBounds}, {Rect(100, 100, 800, 650), mainBounds}},
         Canvas{Size{800, 650}, {Point{0, 0}, Point{0, 0}}}},
    };
    for (const auto& example : cases) EXPECT_EQ(DemoCapture::canvas(example.areas), example.expected) << example.name;
}

} // namespace
} // namespace ormivale
