/*
 * Checks that rectangles with negative sizes read as their positive equivalents, that insetting
 * can end in a distinct null rectangle, and that containment is half-open.
 */
#include "OrmivaleCore/Geometry/Rect.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

TEST(Rect, ReadsThroughTheStandardisedForm) {
    // The origin moves by the negative size: 10 - 4 gives minX 6 and 5 - 2 gives minY 3.
    const Rect flipped(10, 5, -4, -2);
    EXPECT_EQ(flipped.width(), 4);
    EXPECT_EQ(flipped.height(), 2);
    EXPECT_EQ(flipped.minX(), 6);
    EXPECT_EQ(flipped.maxX(), 10);
    EXPECT_EQ(flipped.minY(), 3);
    EXPECT_EQ(flipped.maxY(), 5);
    EXPECT_EQ(flipped, Rect(6, 3, 4, 2));
}

TEST(Rect, InsetPastNothingIsNull) {
    // An inset takes twice its amount from each dimension. With width 10, a dx of 5 leaves 0,
    // which is empty but still has a position, while 6 would leave -2 and gives null.
    const struct {
        Rect rect;
        double dx, dy;
        Rect expected;
    } cases[] = {
        {Rect(0, 0, 10, 10), 1, 1, Rect(1, 1, 8, 8)},
        {Rect(0, 0, 10, 10), 5, 5, Rect(5, 5, 0, 0)},
        {Rect(0, 0, 10, 10), 6, 0, Rect::null()},
        {Rect(0, 0, 10, 10), -1, -1, Rect(-1, -1, 12, 12)},
        {Rect(10, 10, -10, -10), 1, 2, Rect(1, 2, 8, 6)},
    };
    for (const auto& c : cases) {
        const Rect inset = c.rect.insetBy(c.dx, c.dy);
        EXPECT_EQ(inset, c.expected) << c.rect << " by " << c.dx << ", " << c.dy;
    }
    EXPECT_TRUE(Rect(0, 0, 2, 2).insetBy(2, 0).isNull());
    EXPECT_EQ(Rect::null().width(), 0);
    EXPECT_EQ(Rect::null().height(), 0);
    // Null has zero size yet must stay distinguishable from a default rectangle.
    EXPECT_NE(Rect::null(), Rect());
}

TEST(Rect, ContainsItsMinimumEdgesButNotItsMaximumOnes) {
    const Rect rect(0, 0, 10, 20);
    const struct {
        Point point;
        bool contained;
    } cases[] = {
        {{0, 0}, true},     {{9.999, 19.999}, true}, {{10, 5}, false}, {{5, 20}, false},
        {{-0.001, 5}, false}, {{5, 0}, true},          {{0, 19}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rect.contains(c.point), c.contained) << c.point.x << ", " << c.point.y;
    }
    EXPECT_FALSE(Rect::null().contains({0, 0}));
    // With zero width, x = 0 is also the excluded maximum edge, so no point fits.
    EXPECT_FALSE(Rect(0, 0, 0, 5).contains({0, 1}));
}

} // namespace
} // namespace ormivale
