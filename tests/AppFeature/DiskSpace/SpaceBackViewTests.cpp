/*
 * Builds SpaceBackView widgets from hand-made measurements and checks their rows, dividers and
 * label texts. Rows are read from the view's model, dividers are counted among its child widgets
 * after it is shown. The test style is set first in each test, before a widget exists.
 */
#include "AppFeature/DiskSpace/SpaceBackBreakdown.hpp"
#include "AppFeature/DiskSpace/SpaceBackView.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"

#include <QFrame>
#include <QLabel>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ormivale {
namespace {

SpaceBack measurement() {
    SpaceBack spaceBack;
    // The five parts below add up to this size: 3.1 + 2.2 + 0.8 + 5.9 + 0.4 = 12.4 billion bytes.
    spaceBack.allocatedSize = 12'400'000'000;
    spaceBack.freedSize = 3'100'000'000;
    spaceBack.countedAgainSize = 2'200'000'000;
    spaceBack.sharedWithClonesSize = 800'000'000;
    spaceBack.keptBySnapshotsSize = 5'900'000'000;
    spaceBack.keptByHardLinksSize = 400'000'000;
    spaceBack.unreadableFolderCount = 2;
    spaceBack.unmeasuredFileCount = 1;
    spaceBack.unmeasuredSize = 4'000'000;
    spaceBack.snapshots = std::vector<HiddenSpace::Snapshot>{HiddenSpace::Snapshot("daily-2024-03-05", false)};
    return spaceBack;
}

// The dividers of a view: frames that are lines, not labels.
int dividerCount(const QWidget& view) {
    int count = 0;
    // QLabel derives from QFrame, so the search returns labels too and they have to be left out.
    for (QFrame* frame : view.findChildren<QFrame*>())
        if (!qobject_cast<QLabel*>(frame) && frame->frameShape() == QFrame::HLine && frame->isVisibleTo(&view)) ++count;
    return count;
}

TEST(SpaceBackView, OneDividerBeforeEachRowAndTheFootnote) {
    testing::useTestStyle();
    SpaceBack plain;
    // All that is allocated is freed, so there is one row and no footnote to add a second divider.
    plain.allocatedSize = 5'000;
    plain.freedSize = 5'000;
    SpaceBackView simple("notes.txt", 5'000, plain);
    simple.show();
    EXPECT_EQ(dividerCount(simple), 1);
    EXPECT_EQ(simple.model().breakdown.rows.size(), 1u);

    SpaceBackView full("Photos Library", 12'400'000'000, measurement());
    full.show();
    EXPECT_EQ(full.model().breakdown.rows.size(), 5u);
    // Five rows and the footnote: 5 + 1 = 6.
    EXPECT_EQ(dividerCount(full), 6);
}

TEST(SpaceBackView, TheNameIsShownAsPlainText) {
    testing::useTestStyle();
    // The name holds markup, which must not be interpreted, and an escape character, which must
    // not reach a label.
    SpaceBackView view(std::string("<i>x</i>\x1b[31m"), 5'000, measurement());
    view.show();
    for (QLabel* label : view.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_FALSE(label->text().contains(QChar(0x1b)));
    }
}

TEST(SpaceBackView, Screenshots) {
    testing::useTestStyle();
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        SpaceBackView view("Photos Library", 12'400'000'000, measurement());
        const QImage image = testing::renderWidget(view, appearance, "SpaceBackView");
        EXPECT_GT(image.height(), 200);
    }
}

} // namespace
} // namespace ormivale
