/*
 * Checks the window's geometry and the legibility of its texts. Two tests build a whole window on
 * a recorder's state: one measures a drawn pixel, the other compares the map's place before and
 * after a state change. The placement tests pass plain rectangles to the functions that position
 * popovers and windows, so they depend on no real screen. The last test pins down the contrast
 * calculation that the first one relies on.
 */
#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Map/MapViewFixtures.hpp"
#include "AppFeature/Map/TreemapView.hpp"
#include "AppFeature/Support/ExplorerRecorder.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "AppFeature/Window/ExplorerWindow.hpp"
#include "AppFeature/Window/Popover.hpp"
#include "AppFeature/Window/WelcomeView.hpp"
#include "AppFeature/Window/WindowFixtures.hpp"
#include "AppFeature/Window/WindowPlacement.hpp"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::ExplorerRecorder;

TEST(ExplorerWindowLayout, TheStartUpDisksTextsReadOnItsAccent) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        Explorer::State state = testing::windowState(std::nullopt);
        Volume system = testing::volumeNamed("System", 500'000'000'000, 75'800'000'000, "/");
        system.isStartupDisk = true;
        state.volumes = {system, testing::volumeNamed("Backup", 2'000'000'000'000, 900'000'000'000, "/media/ada/Backup")};
        state.hasFullDiskAccess = true;
        ExplorerRecorder recorder(std::move(state));
        ExplorerWindow window(recorder.viewStore(), {[](const URL&) { return true; }, [] {}},
                              ExplorerWindowParts::standard());
        window.resize(1000, 640);
        const QImage image = testing::renderWidget(window, appearance, QStringLiteral("welcome-disks"));
        auto* disk = qobject_cast<QPushButton*>(window.welcome()->defaultButton());
        ASSERT_NE(disk, nullptr);
        // The fill just inside the top edge, where the style's gradient is lightest, between the
        // icon and the texts.
        const QPoint inside = disk->mapTo(&window, QPoint(34, 4));
        const QColor fill = image.pixelColor(inside);
        const QColor text = disk->palette().color(QPalette::HighlightedText);
        // 4.5 to 1 is the least contrast WCAG asks for text of normal size. The text colour is
        // taken from the palette, since a pixel of a letter may be blended with the fill by
        // antialiasing.
        EXPECT_GE(MapPalette::contrastRatio(text, fill), 4.5)
            << testing::appearanceName(appearance) << " " << fill.name().toStdString();
    }
}

// Zooming in puts the first folder button into the path bar: the map under it stays in place.
TEST(ExplorerWindowLayout, TheMapStaysPutWhenThePathBarGetsItsFirstButton) {
    ExplorerRecorder recorder(testing::mapState(testing::projectsTree(), Size{700, 460}));
    ExplorerWindow window(recorder.viewStore(), {[](const URL&) { return true; }, [] {}}, ExplorerWindowParts::standard());
    window.resize(1040, 680);
    window.show();
    QApplication::processEvents();
    // Mapped to the window, because a widget's own position is relative to its parent and would
    // not show that the parent had moved.
    const QRect atTheRoot(window.treemap()->mapTo(&window, QPoint(0, 0)), window.treemap()->size());
    // The map is laid out again in the same change, so that it matches the new zoom path when the
    // window is told of it.
    recorder.change([](Explorer::State& state) {
        state.zoomPath = {1};
        state.layOutMap();
    });
    // Qt posts layout requests as events. Measured before they are handled, the map would still
    // have its old place even if the path bar had grown.
    QApplication::processEvents();
    const QRect zoomed(window.treemap()->mapTo(&window, QPoint(0, 0)), window.treemap()->size());
    EXPECT_EQ(zoomed, atTheRoot);
}

TEST(ExplorerWindowLayout, PopoversStayOnTheScreenOfTheirControl) {
    const QRect screen(0, 0, 1280, 1024);
    const QRect secondScreen(1280, 0, 1920, 1080);
    // A window that does not fill its screen, its status bar's controls 20 pixels high at y 770.
    const QRect window(100, 100, 900, 700);
    // A popover goes above its control with a gap of 4 pixels: 1000 - 300 - 4 = 696. Without room
    // there it goes below, 50 + 20 + 4 = 74, and if neither side has room it ends at the screen's
    // bottom, 1024 - 900 = 124. Sideways it starts at the control and is moved left to end at the
    // window's edge, 100 + 900 - 400 = 600, but not past the window's left edge. The screen has
    // the last word: 1280 - 400 = 880.
    const struct {
        const char* name;
        QRect anchor;
        QSize size;
        QRect window;
        QRect available;
        QPoint expected;
    } cases[] = {
        {"above the control", {100, 1000, 80, 20}, {400, 300}, screen, screen, {100, 696}},
        {"below it without room above", {100, 50, 80, 20}, {400, 300}, screen, screen, {100, 74}},
        {"too tall for either side: up from the screen's bottom", {100, 500, 80, 20}, {400, 900}, screen, screen, {100, 124}},
        {"taller than the screen: from its top", {100, 500, 80, 20}, {400, 1500}, screen, screen, {100, 0}},
        {"pulled in from the right edge", {1200, 1000, 80, 20}, {400, 300}, screen, screen, {880, 696}},
        {"on the second screen", {1300, 1000, 80, 20}, {400, 300}, secondScreen, secondScreen, {1300, 696}},
        {"at the second screen's right edge", {3100, 1000, 80, 20}, {400, 300}, secondScreen, secondScreen, {2800, 696}},
        {"inside the window: from the control", {300, 770, 80, 20}, {400, 300}, window, screen, {300, 466}},
        {"near the window's right edge: ends at it", {800, 770, 120, 20}, {400, 300}, window, screen, {600, 466}},
        {"wider than the window: from its left edge", {800, 770, 120, 20}, {1000, 300}, window, screen, {100, 466}},
        {"the window past the screen's edge: on the screen", {1200, 770, 60, 20}, {400, 300}, {700, 100, 900, 700},
         screen, {880, 466}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Popover::placement(c.anchor, c.size, c.window, c.available), c.expected) << c.name;
}

// Help, Settings and the portrait sheet open over the main window and wholly on its screen.
TEST(ExplorerWindowLayout, WindowsOpenOverTheMainWindow) {
    const QRect screen(0, 0, 1280, 800);
    const QRect belowAPanel(0, 30, 1280, 770); // a desktop's panel holds the screen's top
    const QRect secondScreen(1280, 0, 1920, 1080);
    // The window is centred first, then moved into the available area. Over a window at x 100 and
    // 1000 wide, a width of 400 gives 100 + 300 = 400. With the window half off the bottom, y
    // would be 600 + 150 = 750 and becomes 800 - 300 = 500. A height of 900 is cut to the 770
    // pixels below the panel.
    const struct {
        const char* name;
        QSize size;
        QRect over;
        QRect available;
        QRect expected;
    } cases[] = {
        {"centred over the window", {400, 300}, {100, 100, 1000, 600}, screen, {400, 250, 400, 300}},
        {"over a window at the screen's right", {400, 300}, {700, 100, 560, 600}, screen, {780, 250, 400, 300}},
        {"taller than the window: within the screen", {600, 700}, {100, 400, 1000, 400}, screen, {300, 100, 600, 700}},
        {"the window half off the screen's bottom", {400, 300}, {100, 600, 1000, 600}, screen, {400, 500, 400, 300}},
        {"the window half off the screen's left", {400, 300}, {-700, 100, 1000, 600}, screen, {0, 250, 400, 300}},
        {"below the panel", {600, 760}, {100, 30, 1000, 400}, belowAPanel, {300, 30, 600, 760}},
        {"taller than the screen: as tall as its room", {600, 900}, {100, 100, 1000, 600}, belowAPanel,
         {300, 30, 600, 770}},
        {"on the second screen", {400, 300}, {1500, 200, 1000, 600}, secondScreen, {1800, 350, 400, 300}},
    };
    for (const auto& c : cases) EXPECT_EQ(placementOver(c.size, c.over, c.available), c.expected) << c.name;
}

// White on black is the largest ratio, 1.05 / 0.05 = 21, and a colour on itself gives 1. The grey
// lies just above the limit of 4.5, so a small error in the calculation shows here.
TEST(ExplorerWindowLayout, ContrastRatios) {
    EXPECT_NEAR(MapPalette::contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(MapPalette::contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
    EXPECT_NEAR(MapPalette::contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
    const QColor accent(0x30, 0x8c, 0xc6);
    // White on this accent reaches only about 3.7, so backgroundFor has to change the accent until
    // the text reads. A background that already gives enough contrast, as white does under black
    // text, comes back unchanged.
    EXPECT_LT(MapPalette::contrastRatio(Qt::white, accent), 4.5);
    EXPECT_GE(MapPalette::contrastRatio(Qt::white, MapPalette::backgroundFor(Qt::white, accent)), 4.5);
    EXPECT_EQ(MapPalette::backgroundFor(Qt::black, Qt::white), QColor(Qt::white));
}

} // namespace
} // namespace ormivale
