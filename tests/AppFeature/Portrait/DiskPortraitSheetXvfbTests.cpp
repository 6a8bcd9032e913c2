#include "AppFeature/Explorer/Explorer.hpp"
#include "AppFeature/Portrait/DiskPortraitRenderer.hpp"
#include "AppFeature/Portrait/DiskPortraitSheetView.hpp"
#include "tests/AppFeature/Portrait/PortraitFixtures.hpp"
#include "tests/AppFeature/Support/ExplorerRecorder.hpp"
#include "tests/AppFeature/Support/QtTestApplication.hpp"
#include "tests/AppFeature/Support/WidgetTesting.hpp"
#include "tests/AppFeature/Support/XvfbTesting.hpp"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

TEST(XvfbPortraitSheet, PicksAShapeAndCopiesWithTheMouse) {
    if (!testing::isOnX11()) GTEST_SKIP() << "needs an X server";
    testing::useTestStyle();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        auto recorder = testing::presentingPortrait(testing::portraitFixtureSubject(true));
        DiskPortraitRenderer renderer;
        DiskPortraitSheetView sheet(recorder.viewStore(), renderer);
        sheet.setPalette(testing::testPalette(appearance));
        ASSERT_TRUE(testing::showOnScreen(sheet));

        QTest::mouseClick(testing::buttonTitled(sheet, QStringLiteral("Tall")), Qt::LeftButton);
        EXPECT_EQ(sheet.image()->format, DiskPortrait::Format::tall);
        QTest::mouseClick(testing::buttonTitled(sheet, QStringLiteral("Copy Image")), Qt::LeftButton);
        EXPECT_EQ(recorder.sentOf<Explorer::PortraitCopyImageButtonTapped>().size(), 1U);
        testing::grabFromScreen(sheet, appearance, QStringLiteral("xvfb-portrait-sheet"));
        sheet.close();
    }
}

} // namespace
} // namespace ormivale
