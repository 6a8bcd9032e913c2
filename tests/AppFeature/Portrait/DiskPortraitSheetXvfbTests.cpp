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

QPushButton* button(QWidget& widget, const QString& title) {
    for (auto* candidate : widget.findChildren<QPushButton*>())
        if (candidate->text() == title) return candidate;
    return nullptr;
}

TEST(XvfbPortraitSheet, PicksAShapeAndCopiesWithTheMouse) {
    if (!testing::isOnX11()) GTEST_SKIP() << "needs an X server";
    testing::useTestStyle();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        Explorer::State state;
        const PortraitSubject subject = testing::portraitFixtureSubject(true);
        state.root = subject.root;
        state.destination = ExplorerDestination::State::portrait(subject);
        testing::ExplorerRecorder recorder(std::move(state));
        recorder.setReaction([](Explorer::State& s, const Explorer::Action& action) {
            const auto* destination = std::get_if<Explorer::Destination>(&action);
            if (!destination || !destination->action.presentedAction() || !s.destination.hasValue()) return false;
            ExplorerDestination{}.reduce(*s.destination, *destination->action.presentedAction());
            return true;
        });
        DiskPortraitRenderer renderer;
        DiskPortraitSheetView sheet(recorder.viewStore(), renderer);
        sheet.setPalette(testing::testPalette(appearance));
        ASSERT_TRUE(testing::showOnScreen(sheet));

        QTest::mouseClick(button(sheet, QStringLiteral("Tall")), Qt::LeftButton);
        EXPECT_EQ(sheet.image()->format, DiskPortrait::Format::tall);
        QTest::mouseClick(button(sheet, QStringLiteral("Copy Image")), Qt::LeftButton);
        EXPECT_EQ(recorder.sentOf<Explorer::PortraitCopyImageButtonTapped>().size(), 1U);
        testing::grabFromScreen(sheet, appearance, QStringLiteral("xvfb-portrait-sheet"));
        sheet.close();
    }
}

} // namespace
} // namespace ormivale
