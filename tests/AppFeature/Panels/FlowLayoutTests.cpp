/*
 * Checks how a wrapping layout places items, first through the free function flowFrames, which
 * turns sizes, a width and a spacing into frames, and then through the FlowLayout widget layout.
 * Items line up in columns as wide as their widest member, and width left over after wrapping goes
 * into the gaps. The widget test feeds the same five sizes as the table test, so both must agree
 * on heights and positions.
 */
#include "AppFeature/Panels/FlowLayout.hpp"

#include <QWidget>

#include <gtest/gtest.h>

#include <limits>

namespace ormivale {
namespace {

// The widths add up to 200, so with four gaps of 4 a single row needs exactly 216; the table below
// tests that edge and one unit less.
std::vector<QSizeF> fiveItems() { return {{60, 16}, {50, 16}, {40, 16}, {30, 16}, {20, 16}}; }

std::vector<QPointF> origins(const std::vector<QRectF>& frames) {
    std::vector<QPointF> points;
    for (const QRectF& frame : frames) points.push_back(frame.topLeft());
    return points;
}

// Starts from 0, so an empty list has height 0.
double bottom(const std::vector<QRectF>& frames) {
    double lowest = 0;
    for (const QRectF& frame : frames) lowest = std::max(lowest, frame.bottom());
    return lowest;
}

// At 215 four columns would fit as well (192), but they need two rows just as three do, and three
// is expected. At 1000 the single row keeps its gaps of 4, so spare width is spread only once the
// items wrap.
TEST(FlowLayout, FiveItemsAtEveryWidthOfTheExample) {
    const struct {
        double width;
        std::vector<QPointF> origins;
        double height;
    } cases[] = {
        {216, {{0, 0}, {64, 0}, {118, 0}, {162, 0}, {196, 0}}, 16},
        {1000, {{0, 0}, {64, 0}, {118, 0}, {162, 0}, {196, 0}}, 16},
        // Three columns (60, 50, 40; 158 in all) spread over 215: gaps of 32.5.
        {215, {{0, 0}, {92.5, 0}, {175, 0}, {0, 20}, {92.5, 20}}, 36},
        // Three columns would need 158: three rows of two (60, 50), gap 40.
        {150, {{0, 0}, {100, 0}, {0, 20}, {100, 20}, {0, 40}}, 56},
        // Nothing fits until a single column.
        {100, {{0, 0}, {0, 20}, {0, 40}, {0, 60}, {0, 80}}, 96},
        // Narrower than the widest item: still one column, never a negative gap.
        {10, {{0, 0}, {0, 20}, {0, 40}, {0, 60}, {0, 80}}, 96},
    };
    const auto sizes = fiveItems();
    for (const auto& example : cases) {
        SCOPED_TRACE(example.width);
        const auto frames = flowFrames(sizes, example.width, 4);
        EXPECT_EQ(origins(frames), example.origins);
        EXPECT_DOUBLE_EQ(bottom(frames), example.height);
        // Frames keep the size of their item; a wider column or taller row never stretches it.
        for (size_t index = 0; index < frames.size(); ++index) EXPECT_EQ(frames[index].size(), sizes[index]);
    }
}

TEST(FlowLayout, EdgeCountsAndUnlimitedWidth) {
    EXPECT_TRUE(flowFrames({}, 100, 4).empty());
    const std::vector<QSizeF> one{{300, 12}};
    EXPECT_EQ(flowFrames(one, 10, 4), std::vector<QRectF>{QRectF(0, 0, 300, 12)});

    // With no limit on the width the gaps must stay at 4, since spreading infinite spare room
    // would give no usable positions.
    const auto frames = flowFrames(fiveItems(), std::numeric_limits<double>::infinity(), 4);
    EXPECT_DOUBLE_EQ(frames.back().right(), 60 + 50 + 40 + 30 + 20 + 4 * 4);
}

TEST(FlowLayout, ItemsSitAtTheTopLeftOfTheirCells) {
    // The second row's first item is narrower than its column, the first row's second lower.
    const std::vector<QSizeF> sizes{{40, 20}, {40, 10}, {10, 10}, {40, 10}};
    // One row would need 142, so two columns of 40 remain.
    const auto frames = flowFrames(sizes, 90, 4);
    EXPECT_EQ(frames[1].topLeft(), QPointF(50, 0)); // justified: 40 + (90 − 84) + 4
    EXPECT_EQ(frames[2].topLeft(), QPointF(0, 24)); // under the taller first row
    EXPECT_EQ(frames[2].size(), QSizeF(10, 10));
}

TEST(FlowLayout, TheWidgetLayoutGrowsTallerWhenNarrower) {
    QWidget box;
    auto* layout = new FlowLayout(&box, 4);
    // Default margins come from the style and would shift the numbers below.
    layout->setContentsMargins(0, 0, 0, 0);
    for (const QSizeF& size : fiveItems()) {
        auto* item = new QWidget(&box);
        // A plain QWidget has no size hint of its own; the fixed size is what the layout item
        // reports instead.
        item->setFixedSize(size.toSize());
        layout->addWidget(item);
    }
    EXPECT_EQ(layout->sizeHint(), QSize(216, 16));
    EXPECT_EQ(layout->heightForWidth(216), 16);
    EXPECT_EQ(layout->heightForWidth(150), 56);
    // The box is never shown, so the test itself hands the layout its rectangle.
    layout->setGeometry(QRect(0, 0, 150, 56));
    EXPECT_EQ(layout->itemAt(1)->geometry().topLeft(), QPoint(100, 0));
    EXPECT_EQ(layout->itemAt(4)->geometry().topLeft(), QPoint(0, 40));
}

} // namespace
} // namespace ormivale
