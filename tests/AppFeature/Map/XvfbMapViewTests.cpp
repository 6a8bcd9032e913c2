/*
 * Walks the treemap and its path bar through one visit to a scanned folder: hover, click, key
 * press, zoom in, and back out by the path bar. The fixture writes files of known sizes, scans
 * them, and puts both widgets over one recording store in a shown window. Input goes in through
 * the widgets; the results are read from the recorded actions, the state and pixels of the screen.
 * The steps build on one another, so their order matters.
 */
#include "AppFeature/Map/PathBar.hpp"
#include "AppFeature/Map/TreemapView.hpp"
#include "AppFeature/Support/ExplorerRecorder.hpp"
#include "AppFeature/Support/MapActionAnswers.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "AppFeature/Support/XvfbTesting.hpp"
#include "OrmivaleCore/Scanning/FileScanner.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::ExplorerRecorder;
using testing::TemporaryFolder;
using namespace std::chrono_literals;

// The map of a real scan in a real window on an X server, driven with synthesized input.
class XvfbMapView : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::isOnX11()) GTEST_SKIP() << "needs an X server";
        // The sizes decide the layout: Projects adds up to 4,990,000 bytes, holiday.mov has
        // 4,000,000, Music 3,200,000 and report.pdf 600,000.
        folder.makeFolder("Projects");
        folder.makeFolder("Projects/Ormivale & <Friends>");
        folder.writeFile("Projects/Ormivale & <Friends>/build.tar", size_t(3'000'000));
        folder.writeFile("Projects/Ormivale & <Friends>/notes.md", size_t(400'000));
        folder.makeFolder("Projects/site");
        folder.writeFile("Projects/site/hero.png", size_t(1'500'000));
        folder.writeFile("Projects/site/index.html", size_t(90'000));
        folder.makeFolder("Music");
        folder.writeFile("Music/album.flac", size_t(2'500'000));
        folder.writeFile("Music/single.mp3", size_t(700'000));
        folder.writeFile("holiday.mov", size_t(4'000'000));
        folder.writeFile("report.pdf", size_t(600'000));
        auto scanned = FileScanner::liveValue().measure(URL::fileURL(folder.path(), true));
        ASSERT_TRUE(scanned);
        recorder = std::make_unique<ExplorerRecorder>(Explorer::State(std::make_shared<InMemorySharedStorage>(), *scanned, Size{}));
        // The test reads the hovered item, the lock and the zoom path back from the state, so
        // actions have to be answered here as well as recorded.
        recorder->setReaction(testing::answerMapActions);

        window.setWindowTitle(QStringLiteral("Map"));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        bar = new PathBar(recorder->viewStore(), &window);
        map = new TreemapView(recorder->viewStore(), &window);
        // The map reads its time from the fixture, so an animation moves on when a test advances
        // `now`, however long the run takes.
        map->setClock([this] { return now; });
        layout->addWidget(bar);
        layout->addWidget(map, 1);
        window.resize(900, 600);
        window.setPalette(testing::testPalette(Appearance::light));
        ASSERT_TRUE(testing::showOnScreen(window));
    }

    QImage screenshot(const QString& name, Appearance appearance = Appearance::light) {
        return testing::grabFromScreen(window, appearance, name);
    }
    // The centre of the item's own frame, the last in the list, in the map's coordinates and cut
    // to whole pixels.
    QPoint centreOf(const IndexPath& path) const {
        const Rect frame = recorder->state().frames(path).back();
        return QPoint(int(frame.midX()), int(frame.midY()));
    }

    TemporaryFolder folder;
    std::unique_ptr<ExplorerRecorder> recorder;
    // Declared after the recorder, so it is destroyed first and takes the bar and the map, its
    // children, with it while their store still exists.
    QWidget window;
    PathBar* bar = nullptr;
    TreemapView* map = nullptr;
    std::chrono::steady_clock::time_point now{10s};
};

TEST_F(XvfbMapView, HoverClickZoomAndThePathBarOnAScannedFolder) {
    const auto& state = recorder->state();
    ASSERT_EQ(state.mapSize, (Size{double(map->width()), double(map->height())}));
    ASSERT_TRUE(state.geometry);

    // Hovering the largest item outlines it in white.
    const IndexPath largest{0};
    const QPoint over = centreOf(largest);
    QTest::mouseMove(map, over);
    QTest::qWait(30);
    EXPECT_FALSE(recorder->sentOf<Explorer::TreemapHovered>().empty());
    // The centre of a folder may fall on something inside it, so the expected path comes from the
    // hit test and not from `largest`.
    EXPECT_EQ(state.itemPath, state.pathAt(Point{double(over.x()), double(over.y())}));
    const Rect hoveredFrame = state.frames(*state.itemPath).back();
    const QImage hovered = screenshot(QStringLiteral("map-view-hovered"));
    // The screenshot covers the whole window, so the point is moved from the map's coordinates to
    // the window's, past the path bar above.
    const QPoint edge = map->mapTo(&window, QPoint(int(hoveredFrame.minX()), int(hoveredFrame.midY())));
    EXPECT_EQ(hovered.pixelColor(edge), QColor(Qt::white));

    // A click locks it: the accent band lies one to four points inside its edge.
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, over);
    QTest::qWait(30);
    ASSERT_EQ(recorder->sentOf<Explorer::TreemapClicked>().size(), 1u);
    EXPECT_TRUE(state.isSelectionLocked);
    const QImage locked = screenshot(QStringLiteral("map-view-locked"));
    EXPECT_EQ(locked.pixelColor(edge + QPoint(2, 0)), map->palette().color(QPalette::Highlight));

    // Keys reach the focused map.
    QTest::keyClick(map, Qt::Key_Down);
    EXPECT_EQ(recorder->sentOf<Explorer::ArrowKeyPressed>().size(), 1u);

    // Zoomed into the largest folder, mid-animation, then settled; the path bar shows the way back.
    const IndexPath into = state.largestItemPath()->size() > 1 ? IndexPath{state.largestItemPath()->front()} : IndexPath{1};
    recorder->change([&](Explorer::State& s) {
        // Read before the new layout, which replaces the frames: the zoom starts from where the
        // folder stood on the old map.
        const Rect from = s.frames(into).back();
        s.zoomPath = into;
        s.itemPath.reset();
        s.isSelectionLocked = false;
        s.layOutMap();
        s.zoomIn(from);
    });
    // The first screenshot is taken 120 ms into the zoom, the second at 120 + 300 = 420 ms.
    now += 120ms;
    map->update();
    screenshot(QStringLiteral("map-view-zooming"));
    now += 300ms;
    map->update();
    ASSERT_EQ(bar->segmentWidgets().size(), 2u);
    screenshot(QStringLiteral("map-view-zoomed"));

    QTest::mouseMove(map, QPoint(map->width() / 3, map->height() / 2));
    screenshot(QStringLiteral("map-view-zoomed"), Appearance::dark);

    auto* root = qobject_cast<QToolButton*>(bar->segmentWidgets().front());
    // The front segment stands for the scanned folder itself, hence depth 0 in the action and an
    // empty zoom path afterwards.
    ASSERT_NE(root, nullptr);
    QTest::mouseClick(root, Qt::LeftButton);
    EXPECT_EQ(recorder->sentOf<Explorer::PathBarFolderTapped>(), (std::vector{Explorer::PathBarFolderTapped{0}}));
    EXPECT_TRUE(state.zoomPath.empty());
    now += 400ms;
    QTest::mouseMove(map, over);
    screenshot(QStringLiteral("map-view-hovered"), Appearance::dark);
}

} // namespace
} // namespace ormivale
