/*
 * Has the disk space parts build their widgets on a recorded explorer store and checks both
 * directions: what each widget shows of the state, and which action a click sends back. The state
 * is built by hand and changed as the test goes on, from the hidden space panel through the
 * space-back popover to the guide. All three share one recorder, so its list of actions is cleared
 * before the guide's click is checked.
 */
#include "AppFeature/Window/DiskSpaceWindowParts.hpp"
#include "AppFeature/DiskSpace/FullDiskAccessGuideView.hpp"
#include "AppFeature/DiskSpace/HiddenSpaceView.hpp"
#include "AppFeature/DiskSpace/HiddenSpaceViewModel.hpp"
#include "AppFeature/DiskSpace/SpaceBackBreakdown.hpp"
#include "AppFeature/DiskSpace/SpaceBackView.hpp"
#include "AppFeature/Support/ExplorerRecorder.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "AppFeature/Window/ExplorerWindowParts.hpp"
#include "AppFeature/DiskSpace/DiskSpaceFixtures.hpp"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::makeTree;

// Half of the 2 GB is in use, which leaves room for both the 30 MB film and the 900 MB the panel
// is told are hidden.
Volume mediaDiskVolume() {
    Volume volume;
    volume.url = URL::fileURL("/media/disk", true);
    volume.name = "disk";
    volume.totalCapacity = 2'000'000'000;
    volume.availableCapacity = 1'000'000'000;
    return volume;
}

// The window's store seen through the parts: each part shows its own feature of the explorer's
// state and sends its actions wrapped as the explorer's.
TEST(DiskSpaceWindowParts, EachPartFollowsItsFeatureInTheExplorersState) {
    testing::useTestStyle();
    ExplorerWindowParts parts;
    addDiskSpaceParts(parts);
    // The parts start out empty; stopping here keeps the test from calling one that was not filled
    // in.
    ASSERT_TRUE(parts.hiddenSpace && parts.spaceBack && parts.fullDiskAccessGuide);

    const FileNode root = makeTree("/media/disk", folder("disk", {folder("Films", {file("a.mkv", 30'000'000)})}));
    Explorer::State state;
    state.root = root;
    HiddenSpaceDetail::State panel(root, 900'000'000, mediaDiskVolume());
    // The only row carries an action, which gives the panel the single button clicked below.
    panel.status = HiddenSpaceDetail::State::Unexplained{{HiddenSpaceBreakdown::Row{
        "caches", "Caches", "1 GB", "detail", std::nullopt,
        HiddenSpaceBreakdown::RowAction::showInMap(URL::fileURL("/media/disk/Films", true))}}};
    state.destination = ExplorerDestination::State::hiddenSpace(panel);
    testing::ExplorerRecorder recorder(state);

    // Made without a parent, the widget has no other owner, so the test holds it and deletes it.
    std::unique_ptr<QWidget> hidden(parts.hiddenSpace(recorder.viewStore(), nullptr));
    auto* panelView = dynamic_cast<HiddenSpaceView*>(hidden.get());
    ASSERT_NE(panelView, nullptr);
    panelView->show();
    EXPECT_EQ(panelView->model().headline, "Not in this map: 900 MB");
    ASSERT_EQ(panelView->buttons().size(), 1u);
    QTest::mouseClick(panelView->buttons()[0], Qt::LeftButton);
    // The panel's action is wrapped as the destination's, then as presented, then as the
    // explorer's. Comparing the whole list also shows that building and showing the panel sent
    // nothing.
    EXPECT_EQ(recorder.sent(), std::vector<Explorer::Action>{Explorer::Destination{
                                   PresentationAction<ExplorerDestination::Action>::presented(ExplorerDestination::HiddenSpace{
                                       HiddenSpaceDetail::ShowInMapButtonTapped{URL::fileURL("/media/disk/Films", true)}})}});

    // The space-back popover shows the locked item's finished measurement.
    std::unique_ptr<QWidget> spaceBack(parts.spaceBack(recorder.viewStore(), nullptr));
    // This part returns a widget that holds the view, so the view is looked up among its children
    // and not cast.
    auto* spaceBackView = spaceBack->findChild<SpaceBackView*>();
    ASSERT_NE(spaceBackView, nullptr);
    SpaceBack measured;
    measured.allocatedSize = 30'000'000;
    measured.freedSize = 12'000'000;
    // The state changes after the view is built, so the headline shows that the view follows the
    // store. Path {0} is Films, the folder the measurement names, and the headline gives the 12 MB
    // freed, not the 30 MB allocated.
    recorder.change([&](Explorer::State& s) {
        s.isSelectionLocked = true;
        s.itemPath = IndexPath{0};
        s.spaceBack = MeasuredSpaceBack{SpaceBackSubject{URL::fileURL("/media/disk/Films", true), 30'000'000, 1}, measured};
    });
    ASSERT_TRUE(recorder.state().selectedNode());
    EXPECT_EQ(spaceBackView->model().headline, "Deleting frees 12 MB");

    // The guide's sheet sends the guide's actions wrapped as the explorer's.
    recorder.clear();
    // Here the state is set before the sheet is built, so the guide finds its state from the
    // start.
    recorder.change([](Explorer::State& s) {
        s.fullDiskAccessGuide = FullDiskAccessGuide::State(std::nullopt, false, s.folderAwaitingFullDiskAccess);
    });
    std::unique_ptr<QWidget> sheet(parts.fullDiskAccessGuide(recorder.viewStore(), nullptr));
    auto* guideView = dynamic_cast<FullDiskAccessGuideView*>(sheet.get());
    ASSERT_NE(guideView, nullptr);
    guideView->show();
    QTest::mouseClick(guideView->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(recorder.sent(), std::vector<Explorer::Action>{Explorer::FullDiskAccessGuide{
                                   PresentationAction<FullDiskAccessGuide::Action>::presented(
                                       FullDiskAccessGuide::CancelButtonTapped{})}});
}

} // namespace
} // namespace ormivale
