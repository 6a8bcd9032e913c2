/*
 * Checks that the welcome turns compact as soon as its disks no longer fit, and that its help link
 * has enough contrast in the light and the dark appearance. Both tests put volumes into an
 * Explorer::State, move it into an ExplorerRecorder and build a WelcomeView on the recorder's view
 * store. The choice of layout is read from the view's model after apply(), so that call follows a
 * change of the state or of the size.
 */
#include "AppFeature/Support/ExplorerRecorder.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "AppFeature/Window/WelcomeModel.hpp"
#include "AppFeature/Window/WelcomeView.hpp"
#include "AppFeature/Window/WindowFixtures.hpp"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ormivale {
namespace {

using testing::appearanceName;
using testing::ExplorerRecorder;
using testing::linkContrast;
using testing::renderWidget;
using testing::useTestStyle;
using testing::volumeNamed;

std::vector<Volume> disks(int count) {
    std::vector<Volume> volumes;
    for (int index = 0; index < count; ++index)
        volumes.push_back(volumeNamed("Disk " + std::to_string(index + 1), 500'000'000'000, 120'000'000'000,
                                      "/media/ada/disk" + std::to_string(index + 1)));
    return volumes;
}

// The height the full layout asks for with `count` disks.
int fullHeightWith(int count) {
    Explorer::State state(std::make_shared<InMemorySharedStorage>());
    state.volumes = disks(count);
    ExplorerRecorder recorder(std::move(state));
    WelcomeView view(recorder.viewStore(), [] {});
    // A height of 2000 leaves room for the full layout. Were the view compact all the same, the
    // hint returned below would measure the wrong layout, which the check of isCompact reports.
    view.resize(800, 2000);
    view.show();
    view.apply();
    EXPECT_FALSE(view.model().isCompact);
    return view.widget()->sizeHint().height();
}

TEST(WelcomeView, AMountedDiskThatNoLongerFitsMakesTheLayoutCompactAtOnce) {
    useTestStyle();
    const int oneDisk = fullHeightWith(1);
    const int fiveDisks = fullHeightWith(5);
    ASSERT_LT(oneDisk, fiveDisks);

    Explorer::State state(std::make_shared<InMemorySharedStorage>());
    state.volumes = disks(1);
    ExplorerRecorder recorder(std::move(state));
    WelcomeView view(recorder.viewStore(), [] {});
    // Halfway between the two heights, so that one disk fits and five don't: with 400 and 600 the
    // window would be 500 high.
    view.resize(800, (oneDisk + fiveDisks) / 2);
    view.show();
    QApplication::processEvents();
    view.apply();
    ASSERT_FALSE(view.model().isCompact);

    // Four disks are mounted; the window keeps its size.
    recorder.change([](Explorer::State& s) { s.volumes = disks(5); });
    view.apply();
    EXPECT_TRUE(view.model().isCompact) << "the full layout stays until the next resize";
}

TEST(WelcomeView, TheHelpLinkReadsInBothAppearances) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        Explorer::State state(std::make_shared<InMemorySharedStorage>());
        state.volumes = disks(1);
        ExplorerRecorder recorder(std::move(state));
        WelcomeView view(recorder.viewStore(), [] {});
        view.resize(800, 700);
        view.apply();
        const QImage image = renderWidget(view, appearance, QStringLiteral("welcome-help-link"));
        QPushButton* link = nullptr;
        for (auto* button : view.findChildren<QPushButton*>())
            if (button->text() == WelcomeModel::howItWorksTitle) link = button;
        ASSERT_NE(link, nullptr);
        // 4.5 to 1 is the contrast WCAG asks of text in normal size.
        EXPECT_GE(linkContrast(image, view, *link), 4.5) << appearanceName(appearance);
    }
}

} // namespace
} // namespace ormivale
