/*
 * Follows an empty map's panel from state to click: the model is built from a state zoomed into an
 * empty inner folder, applied to the view, drawn in both appearances, then its button is pressed.
 * Zoomed in, the panel offers a way out and no scan buttons. The view sends through the recorder's
 * store, so the click has to arrive there as one action.
 */
#include "AppFeature/Support/ExplorerRecorder.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "AppFeature/Window/EmptyMapView.hpp"
#include "AppFeature/Window/ExplorerViewModel.hpp"
#include "AppFeature/Window/WindowFixtures.hpp"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::ExplorerRecorder;
using testing::folder;
using testing::makeTree;
using testing::renderWidget;
using testing::useTestStyle;
using testing::windowState;

TEST(EmptyMapView, ItsButtonsSendTheirActions) {
    useTestStyle();
    Explorer::State state = windowState(makeTree("/home/ada/Empty", folder("Empty", {folder("Inner", {})})));
    state.zoomPath = IndexPath{0};
    ExplorerRecorder recorder(state);
    EmptyMapView view(recorder.viewStore());
    view.resize(640, 420);
    view.apply(emptyMapModel(recorder.state(), Explorer::EmptyMap::noItems()));
    for (const auto appearance : {Appearance::light, Appearance::dark})
        renderWidget(view, appearance, QStringLiteral("empty-map-zoomed"));
    const auto buttons = view.findChildren<QPushButton*>();
    // Stops the test on any other count, so buttons[0] below exists.
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Zoom Out"));
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_EQ(recorder.sentOf<Explorer::CommandInvoked>(),
              (std::vector{Explorer::CommandInvoked{Explorer::Command::zoomOut}}));
}

} // namespace
} // namespace ormivale
