/*
 * Drives the map window as a user would: it scans real folders, opens saved scans and looks at the
 * title, message, tree and pixels that result. Scans finish while events are served, so the tests
 * wait in waitForMapOrMessage before they look at the outcome; a saved scan is there as soon as
 * openSavedScan returns. The last test goes through the explorer host, which takes actions before
 * a window exists and creates it later.
 */
#include "AppFeature/Support/QtTestApplication.hpp"
#include "Ormivale/InterimMapWindow.hpp"
#include "Ormivale/Shell/ExplorerHost.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/SavedScans/SavedScan.hpp"
#include "OrmivaleCore/SavedScans/SavedScanError.hpp"
#include "OrmivaleCore/Scanning/FileScanner.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

// Serves events until the window has drawn a map or said why it cannot.
bool waitForMapOrMessage(InterimMapWindow& window, int milliseconds = 10'000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        // A tree means the scan is done. repaint() draws at once instead of queueing a paint
        // event, so the map has been drawn when the caller goes on.
        if (window.root()) {
            window.repaint();
            return true;
        }
        // A text that begins with "Scanning" is progress and keeps the wait going; another
        // non-empty text is taken as the final word.
        if (!window.message().isEmpty() && !window.message().startsWith(QStringLiteral("Scanning"))) return true;
    }
    return false;
}

class InterimMapWindowTest : public ::testing::Test {
protected:
    // Builds two separate folders for each test, so that a second scan can be told from the first
    // by its root name.
    void SetUp() override {
        temporary.makeFolder("Photos");
        temporary.makeFolder("Photos/2024");
        temporary.writeFile("Photos/2024/beach.jpg", size_t(400'000));
        temporary.writeFile("Photos/2024/city.png", size_t(250'000));
        temporary.writeFile("Photos/notes.txt", size_t(90'000));
        temporary.makeFolder("Other");
        temporary.writeFile("Other/movie.mp4", size_t(300'000));
    }
    TemporaryFolder temporary;
};

TEST_F(InterimMapWindowTest, ScansTheFolderAndDrawsItsMap) {
    InterimMapWindow window;
    EXPECT_EQ(window.size(), QSize(1040, 680));
    EXPECT_EQ(window.minimumSize(), QSize(640, 420));
    int drawings = 0;
    // Connected before the scan starts, so no drawing is missed.
    QObject::connect(&window, &InterimMapWindow::mapDrawn, [&] { ++drawings; });
    window.show();
    window.scan(URL::fileURL(temporary / "Photos"));
    // The title changes in the call to scan itself, before events are served.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Photos"));
    ASSERT_TRUE(waitForMapOrMessage(window));
    ASSERT_TRUE(window.root()) << window.message().toStdString();
    EXPECT_EQ(window.root()->name(), "Photos");
    // Counted before grab(), which renders the window once more.
    EXPECT_EQ(drawings, 1);

    const QImage image = window.grab().toImage();
    testing::saveTestImage(image, QStringLiteral("interim-map-window"));
    const QColor background = window.palette().color(QPalette::Window);
    int mapPixels = 0;
    for (int y = 0; y < image.height(); y += 8) {
        for (int x = 0; x < image.width(); x += 8) mapPixels += image.pixelColor(x, y) != background;
    }
    // One pixel in 8 is sampled in each direction, so width * height / 64 is the number of
    // samples, and more than half must differ from the background. At 1040 by 680 that is 130 * 85
    // = 11,050 samples, of which more than 5,525 must differ.
    EXPECT_GT(mapPixels, image.width() * image.height() / 64 / 2) << "the map covers the window";

    // Another folder replaces the first.
    window.scan(URL::fileURL(temporary / "Other"));
    ASSERT_TRUE(waitForMapOrMessage(window));
    ASSERT_TRUE(window.root());
    EXPECT_EQ(window.root()->name(), "Other");
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Other"));
}

TEST_F(InterimMapWindowTest, SavedScansAndFailures) {
    const auto root = FileScanner::liveValue().measure(URL::fileURL(temporary / "Photos"));
    ASSERT_TRUE(root);
    ASSERT_TRUE(SavedScan(root.value(), std::chrono::system_clock::now()).write(URL::fileURL(temporary / "p.ormivale")));
    // Begins like an SQLite file but holds no database. Either of two errors is accepted below, as
    // it may be turned down by its header or on reading.
    temporary.writeFile("damaged.ormivale", "SQLite format 3 but not really");

    InterimMapWindow window;
    window.openSavedScan(URL::fileURL(temporary / "p.ormivale"));
    ASSERT_TRUE(window.root());
    EXPECT_EQ(window.root()->size(), root->size());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Photos"));

    window.openSavedScan(URL::fileURL(temporary / "damaged.ormivale"));
    // A failed opening also drops the map shown before, so the old folder doesn't stay next to an
    // error.
    EXPECT_FALSE(window.root());
    EXPECT_FALSE(window.message().isEmpty());
    EXPECT_TRUE(window.message() == QString::fromUtf8(description(SavedScanError::notASavedScan)) ||
                window.message() == QString::fromUtf8(description(SavedScanError::damaged)))
        << window.message().toStdString();

    window.scan(URL::fileURL(temporary / "vanished"));
    ASSERT_TRUE(waitForMapOrMessage(window));
    EXPECT_FALSE(window.root());
    EXPECT_FALSE(window.message().isEmpty());
}

TEST_F(InterimMapWindowTest, HostKeepsWhatArrivesBeforeTheWindow) {
    const auto host = makeInterimExplorerHost();
    host->send({ShellAction::AppLaunched{}});
    // The file comes first in the list and the folder second, so the title tells whether the host
    // picks by kind or by position.
    host->send({ShellAction::URLsDropped{{URL::fileURL(temporary / "Photos/notes.txt"), URL::fileURL(temporary / "Other")}}});
    host->openMainWindow();
    const auto windows = QApplication::topLevelWidgets();
    InterimMapWindow* window = nullptr;
    for (QWidget* widget : windows) {
        // The host hands out no pointer to its window, so it is looked up by type among the
        // application's top-level widgets.
        if (auto* candidate = qobject_cast<InterimMapWindow*>(widget)) window = candidate;
    }
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Other")) << "the first folder of the list";
    ASSERT_TRUE(waitForMapOrMessage(*window));
    // A second call while the window is open must not create another one.
    host->openMainWindow();
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) count += qobject_cast<InterimMapWindow*>(widget) != nullptr;
    EXPECT_EQ(count, 1) << "two main windows never exist at once";
    window->close();
}

} // namespace
} // namespace ormivale
