/*
 * Drives the portrait sheet with simulated mouse clicks on an X server, first by itself and then
 * as a dialog of the explorer window. A click sends an action to the recorder's store, the
 * recorder's reaction may change the state, and the widgets follow that state, so the tests check
 * both the recorded actions and what is on screen. Both tests are skipped when there is no X11
 * display.
 */
#include "AppFeature/Explorer/Explorer.hpp"
#include "AppFeature/Portrait/DiskPortraitRenderer.hpp"
#include "AppFeature/Portrait/DiskPortraitSheetView.hpp"
#include "AppFeature/Window/ExplorerChildStores.hpp"
#include "AppFeature/Window/ExplorerWindow.hpp"
#include "AppFeature/Window/ExplorerWindowParts.hpp"
#include "tests/AppFeature/Portrait/PortraitFixtures.hpp"
#include "tests/AppFeature/Support/ExplorerRecorder.hpp"
#include "tests/AppFeature/Support/QtTestApplication.hpp"
#include "tests/AppFeature/Support/WidgetTesting.hpp"
#include "tests/AppFeature/Support/XvfbTesting.hpp"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

TEST(XvfbPortraitSheet, PicksAShapeAndCopiesWithTheMouse) {
    if (!testing::isOnX11()) GTEST_SKIP() << "needs an X server";
    testing::useTestStyle();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        // A fresh recorder for each appearance keeps the copy actions at one per pass; a shared
        // one would hold two in the dark pass.
        auto recorder = testing::presentingPortrait(testing::portraitFixtureSubject(true));
        DiskPortraitRenderer renderer;
        DiskPortraitSheetView sheet(portraitSheetViewStore(recorder.viewStore()), renderer);
        sheet.setPalette(testing::testPalette(appearance));
        ASSERT_TRUE(testing::showOnScreen(sheet));

        // The new format is read straight after the click, with no wait, so the sheet has to have
        // its tall image by the time the click returns.
        QTest::mouseClick(testing::buttonTitled(sheet, QStringLiteral("Tall")), Qt::LeftButton);
        EXPECT_EQ(sheet.image()->format, DiskPortrait::Format::tall);
        QTest::mouseClick(testing::buttonTitled(sheet, QStringLiteral("Copy Image")), Qt::LeftButton);
        EXPECT_EQ(recorder.sentOf<Explorer::PortraitCopyImageButtonTapped>().size(), 1U);
        testing::grabFromScreen(sheet, appearance, QStringLiteral("xvfb-portrait-sheet"));
        sheet.close();
    }
}

TEST(XvfbPortraitSheet, TheWindowPresentsItAndDoneEndsThePresentation) {
    if (!testing::isOnX11()) GTEST_SKIP() << "needs an X server";
    testing::useTestStyle();
    const PortraitSubject subject = testing::portraitFixtureSubject(true);
    auto recorder = testing::presentingPortrait(subject);
    // The fixture starts with the portrait already presented. Clearing it lets the window open
    // without a sheet, so the later state change is what brings the sheet up.
    recorder.change([](Explorer::State& state) { state.destination = std::nullopt; });
    // Plays the reducer's part on dismissal: only a change to not presented clears the
    // destination, and other actions return false with the state untouched.
    recorder.setReaction([](Explorer::State& state, const Explorer::Action& action) {
        const auto* presentation = std::get_if<Explorer::PortraitPresentationChanged>(&action);
        if (!presentation || presentation->isPresented) return false;
        state.destination = std::nullopt;
        return true;
    });
    ExplorerWindowParts parts;
    // Handing the parent on keeps the sheet in the window's object tree, where findChild looks for
    // it.
    parts.portraitSheet = [](ExplorerViewStore store, QWidget* parent) -> QWidget* {
        return new DiskPortraitSheetView(portraitSheetViewStore(std::move(store)), parent);
    };
    ExplorerWindow window(recorder.viewStore(), {[](const URL&) { return true; }, [] {}}, parts);
    window.setPalette(testing::testPalette(Appearance::light));
    ASSERT_TRUE(testing::showOnScreen(window));

    recorder.change([&](Explorer::State& state) { state.destination = ExplorerDestination::State::portrait(subject); });
    QApplication::processEvents();
    auto* sheet = window.findChild<DiskPortraitSheetView*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->isVisible(); }, 2000));
    EXPECT_EQ(sheet->image()->subject, subject);
    // A dialog of the main window, titled with what it shows, not a window of its own.
    const auto frame = testing::windowManagerView(*sheet->window());
    EXPECT_EQ(frame.title, QStringLiteral("Disk Portrait"));
    EXPECT_TRUE(frame.isDialog);
    EXPECT_EQ(frame.transientFor, window.winId());
    EXPECT_FALSE(frame.allowsMinimize);
    EXPECT_FALSE(frame.allowsMaximize);

    QTest::mouseClick(testing::buttonTitled(*sheet, QStringLiteral("Done")), Qt::LeftButton);
    // Comparing the whole list also rules out a repeated dismissal or one that carries true.
    EXPECT_EQ(recorder.sentOf<Explorer::PortraitPresentationChanged>(),
              std::vector<Explorer::PortraitPresentationChanged>{{false}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->isVisible(); }, 2000));
    window.close();
}

} // namespace
} // namespace ormivale
