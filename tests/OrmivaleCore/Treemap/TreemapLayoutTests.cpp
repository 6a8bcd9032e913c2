/*
 * Checks how values are laid out as rectangles and how a style divides a frame into header and
 * contents. The layout cases compare hand-worked frames within a tolerance, and a further test
 * checks areas and bounds for values without written frames. The style cases compare exactly,
 * since they only add and subtract numbers that a double holds exactly.
 */
#include "OrmivaleCore/Treemap/TreemapLayout.hpp"
#include "OrmivaleCore/Treemap/TreemapStyle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ormivale {
namespace {

// Frames come from divisions such as 33/7, so exact equality could fail on rounding alone.
void expectFrameNear(const Rect& actual, const Rect& expected, const std::string& label) {
    constexpr double tolerance = 1e-9;
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance) << label;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance) << label;
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance) << label;
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance) << label;
}

TEST(TreemapLayout, Squarify) {
    // Area follows value over total: with {5, 0, 3} the total is 8, so the first frame is 5/8 of
    // 100, or 62.5 wide, and the 3 after the zero still gets an empty frame. In the published
    // example the total equals the area, 24, so values are areas: the two sixes fill a column 12/4
    // = 3 wide, then 4 and 3 share a row 7/3 high. In {-1, 4} the total is positive, but the
    // leading value ends the layout at once.
    const struct {
        const char* label;
        std::vector<double> values;
        Rect rect;
        std::vector<Rect> expected;
    } cases[] = {
        {"nothing", {}, Rect(0, 0, 10, 10), {}},
        {"two halves", {1, 1}, Rect(0, 0, 2, 1), {Rect(0, 0, 1, 1), Rect(1, 0, 1, 1)}},
        {"three and one", {3, 1}, Rect(0, 0, 4, 1), {Rect(0, 0, 3, 1), Rect(3, 0, 1, 1)}},
        {"a zero ends the layout but counts in the total",
         {5, 0, 3},
         Rect(0, 0, 100, 100),
         {Rect(0, 0, 62.5, 100), Rect(), Rect()}},
        {"the published example",
         {6, 6, 4, 3, 2, 2, 1},
         Rect(0, 0, 6, 4),
         {Rect(0, 0, 3, 2), Rect(0, 2, 3, 2), Rect(3, 0, 12.0 / 7, 7.0 / 3), Rect(33.0 / 7, 0, 9.0 / 7, 7.0 / 3),
          Rect(3, 7.0 / 3, 1.2, 5.0 / 3), Rect(4.2, 7.0 / 3, 1.2, 5.0 / 3), Rect(5.4, 7.0 / 3, 0.6, 5.0 / 3)}},
        {"moved origin", {1, 1}, Rect(10, 20, 2, 1), {Rect(10, 20, 1, 1), Rect(11, 20, 1, 1)}},
        {"zero width", {3, 2}, Rect(0, 0, 0, 10), {Rect(), Rect()}},
        {"non-positive total", {2, -3}, Rect(0, 0, 10, 10), {Rect(), Rect()}},
        {"negative leading value", {-1, 4}, Rect(0, 0, 10, 10), {Rect(), Rect()}},
        {"tall rectangle runs rows along the top", {1, 1}, Rect(0, 0, 1, 2), {Rect(0, 0, 1, 1), Rect(0, 1, 1, 1)}},
    };
    for (const auto& c : cases) {
        const std::vector<Rect> frames = TreemapLayout::squarify(c.values, c.rect);
        // Values that are not laid out still get an empty frame, so frame i belongs to value i.
        // The loop below indexes both lists and needs equal lengths.
        ASSERT_EQ(frames.size(), c.expected.size()) << c.label;
        for (size_t i = 0; i < frames.size(); ++i) expectFrameNear(frames[i], c.expected[i], std::string(c.label) + " #" + std::to_string(i));
    }
}

TEST(TreemapLayout, AreasAreProportionalAndTileTheRectangle) {
    const std::vector<double> values = {900, 80, 10, 5, 3, 2, 0.5};
    const Rect rect(3, 7, 98, 83);
    const std::vector<Rect> frames = TreemapLayout::squarify(values, rect);
    double total = 0;
    for (const double value : values) total += value;
    double covered = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        // The total is 1000.5, so the 900 should cover about 7316.94 of the 8134 units. The
        // factors 98 and 83 repeat the size of rect and must change with it.
        EXPECT_NEAR(frames[i].width() * frames[i].height(), values[i] / total * 98 * 83, 1e-6) << i;
        EXPECT_GE(frames[i].minX(), rect.minX() - 1e-9);
        EXPECT_LE(frames[i].maxX(), rect.maxX() + 1e-9);
        EXPECT_GE(frames[i].minY(), rect.minY() - 1e-9);
        EXPECT_LE(frames[i].maxY(), rect.maxY() + 1e-9);
        covered += frames[i].width() * frames[i].height();
    }
    EXPECT_NEAR(covered, 98 * 83, 1e-6);
}

TEST(TreemapLayout, Visibility) {
    // Both sides must be at least 1, and the limit itself counts as visible. A negative size
    // counts by its extent, so -2 by -2 is seen as 2 by 2.
    const struct {
        Rect rect;
        bool visible;
    } cases[] = {
        {Rect(0, 0, 1, 1), true}, {Rect(0, 0, 0.999, 50), false}, {Rect(0, 0, 50, 0.5), false}, {Rect(), false},
        {Rect::null(), false},    {Rect(5, 5, -2, -2), true},
    };
    for (const auto& c : cases) EXPECT_EQ(TreemapLayout::isVisible(c.rect), c.visible) << c.rect;
}

TEST(TreemapStyle, HeaderAndContentsFrames) {
    // A header replaces the top border: the 100 by 100 frame at (10, 20) has contents from y = 20
    // + 16 = 36, with height 100 - 16 - 1 = 83. Without a header the border of 1 is taken from all
    // four sides, so 79 by 100 leaves 77 by 98. The least size is inclusive: 80 by 46 gets a
    // header. Contents with no width or height left become an empty Rect.
    const struct {
        const char* label;
        TreemapStyle style;
        Rect frame;
        std::optional<Rect> header;
        Rect contents;
    } cases[] = {
        {"readable with header", TreemapStyle::readable, Rect(10, 20, 100, 100), Rect(10, 20, 100, 16),
         Rect(11, 36, 98, 83)},
        {"readable too narrow for a header", TreemapStyle::readable, Rect(0, 0, 79, 100), std::nullopt,
         Rect(1, 1, 77, 98)},
        {"readable too low for a header", TreemapStyle::readable, Rect(0, 0, 100, 45.5), std::nullopt,
         Rect(1, 1, 98, 43.5)},
        {"readable at the header's least size", TreemapStyle::readable, Rect(0, 0, 80, 46), Rect(0, 0, 80, 16),
         Rect(1, 16, 78, 29)},
        {"border eats everything", TreemapStyle::readable, Rect(0, 0, 2, 30), std::nullopt, Rect()},
        {"plain", TreemapStyle::plain, Rect(0, 0, 100, 100), std::nullopt, Rect(0, 0, 100, 100)},
        {"header without room below", TreemapStyle{1, 50, {10, 10}, 0, 0}, Rect(0, 0, 20, 50), Rect(0, 0, 20, 50),
         Rect()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.style.headerFrame(c.frame), c.header) << c.label;
        EXPECT_EQ(c.style.contentsFrame(c.frame), c.contents) << c.label;
    }
    EXPECT_NE(TreemapStyle::readable, TreemapStyle::plain);
    // Pins the readable values that the frames above were worked out from.
    EXPECT_EQ(TreemapStyle::readable, (TreemapStyle{1, 16, {80, 46}, 36, 2}));
}

} // namespace
} // namespace ormivale
