#include "AppFeature/Window/PreviewContent.hpp"
#include "AppFeature/Window/PreviewWindow.hpp"

#include "AppFeature/Explorer/ExplorerFixtures.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/TitleLayout.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Scanning/FileScanner.hpp"
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ormivale {
namespace {

using namespace std::chrono_literals;
using testing::TemporaryFolder;

// A reader standing for a slow disk: each item is read only once the test lets it go.
class HeldReader {
public:
    PreviewWindow::Reader reader() {
        return [this](const URL& url, QImage*) {
            std::unique_lock lock(mutex_);
            onMainThread_ = onMainThread_ || QThread::currentThread() == QCoreApplication::instance()->thread();
            ++started_;
            read_.push_back(url.path());
            changed_.notify_all();
            const bool released = changed_.wait_for(lock, 5s, [&] { return released_.contains(url.path()); });
            heldUpTheCaller_ = heldUpTheCaller_ || !released;
            PreviewContent content;
            content.kind = PreviewContent::Kind::text;
            content.title = QString::fromStdString(url.lastPathComponent());
            content.text = QStringLiteral("read ") + content.title;
            return content;
        };
    }
    void release(const std::string& path) {
        std::lock_guard lock(mutex_);
        released_[path] = true;
        changed_.notify_all();
    }
    bool waitForStarts(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return started_ >= count; });
    }
    bool heldUpTheCaller() const { return heldUpTheCaller_; }
    std::vector<std::string> read() {
        std::lock_guard lock(mutex_);
        return read_;
    }
    bool ranOnMainThread() const { return onMainThread_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, bool> released_;
    int started_ = 0;
    std::vector<std::string> read_;
    bool heldUpTheCaller_ = false;
    bool onMainThread_ = false;
};

void processEventsUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done() && std::chrono::steady_clock::now() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(PreviewWindow, ReadsOffTheMainThreadAndShowsOnlyTheItemStillAskedFor) {
    HeldReader disk;
    PreviewWindow window([] {}, nullptr, disk.reader());
    const URL first = URL::fileURL("/slow/first.png");
    const URL second = URL::fileURL("/slow/second.txt");

    // Asking returns at once; the window waits for the read.
    window.show(first);
    disk.release(first.path());
    EXPECT_FALSE(disk.heldUpTheCaller()) << "the item was read while the window waited";
    processEventsUntil([&] { return window.isVisible(); });
    ASSERT_TRUE(window.isVisible());
    EXPECT_FALSE(disk.ranOnMainThread());
    EXPECT_EQ(window.content().text, QStringLiteral("read first.png"));

    // The second item is asked for, then the preview ends before it was read: nothing shows.
    window.dismiss();
    window.show(second);
    ASSERT_TRUE(disk.waitForStarts(2));
    window.dismiss();
    disk.release(second.path());
    QCoreApplication::processEvents();
    QThread::msleep(50);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible()) << "a read that ended after the preview closed opened it again";
    EXPECT_EQ(window.content().text, QStringLiteral("read first.png"));

    // Items asked for while one is read wait, each replacing the one before it: only the newest
    // is read. The earlier item, read late, never replaces it.
    const URL third = URL::fileURL("/slow/third.txt");
    const URL fourth = URL::fileURL("/slow/fourth.txt");
    const URL fifth = URL::fileURL("/slow/fifth.txt");
    window.show(third);
    ASSERT_TRUE(disk.waitForStarts(3));
    window.show(fourth);
    window.show(fifth);
    disk.release(fifth.path());
    disk.release(third.path());
    processEventsUntil([&] { return window.isVisible(); });
    EXPECT_EQ(window.content().text, QStringLiteral("read fifth.txt"));
    EXPECT_EQ(window.path(), fifth.path());
    EXPECT_EQ(disk.read(), (std::vector<std::string>{first.path(), second.path(), third.path(), fifth.path()}));
    EXPECT_FALSE(disk.heldUpTheCaller());
}

// The window's reads run on one worker, which ends with the window: nothing it does can reach
// the window, or the application, once they are gone.
TEST(PreviewWindow, ItsWorkerEndsWithIt) {
    static std::atomic<bool> workerEnded{false};
    struct EndOfThread {
        ~EndOfThread() { workerEnded = true; }
    };
    std::atomic<bool> reading{false};
    {
        PreviewWindow window([] {}, nullptr, [&](const URL& url, QImage*) {
            thread_local EndOfThread end;
            (void)end;
            reading = true;
            std::this_thread::sleep_for(100ms);
            PreviewContent content;
            content.title = QString::fromStdString(url.lastPathComponent());
            return content;
        });
        window.show(URL::fileURL("/slow/first.txt"));
        while (!reading) std::this_thread::yield();
    }
    EXPECT_TRUE(workerEnded) << "the worker outlived its window";
}

// The facts name the kind the map gives the item, as the status bar does: "Audio", not "File".
TEST(PreviewWindow, TheFactsNameTheKindTheMapGives) {
    TemporaryFolder folder;
    folder.writeFile("song.mp3", std::string("\x7f" "ELF\0\0\0binary", 13));
    folder.writeFile("loose.bin", std::string("\x7f" "ELF\0\0\0binary", 13));
    const std::string name = std::filesystem::path(folder.path()).filename().string();
    Explorer::State state(std::make_shared<InMemorySharedStorage>(),
                          testing::makeTree(folder.path(), testing::folder(name, {testing::file("song.mp3", 4'000'000)})),
                          Size{800, 600});
    const struct {
        const char* name;
        std::string item;
        std::optional<QString> kind;
        QString fact;
    } cases[] = {
        {"on the map", "song.mp3", QStringLiteral("Audio"), QStringLiteral("Kind: Audio")},
        {"not on the map", "loose.bin", std::nullopt, QStringLiteral("Kind: File")},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        const URL url = URL::fileURL(folder / example.item, false);
        state.quickLookURL = url;
        const auto kind = previewedKind(state);
        EXPECT_EQ(kind, example.kind);
        if (const auto path = state.root->pathTo(url)) {
            EXPECT_EQ(kind, QString::fromStdString(kindDescription(*state.root->nodeAt(*path))));
        }
        PreviewWindow preview([] {});
        preview.show(url, kind);
        processEventsUntil([&] { return preview.isVisible(); });
        ASSERT_EQ(preview.content().kind, PreviewContent::Kind::facts);
        EXPECT_TRUE(preview.content().text.split(QLatin1Char('\n')).contains(example.fact)) << preview.content().text.toStdString();
        preview.close();
    }
    state.quickLookURL.reset();
    EXPECT_EQ(previewedKind(state), std::nullopt);
}

// The facts give the size the map counts, as the status bar and the list do: a file with two
// hard links counts there with half of its allocation, which the facts say.
TEST(PreviewWindow, TheFactsGiveTheSizeTheMapCounts) {
    TemporaryFolder folder;
    const std::string binary("\x7f" "ELF\0\0\0binary", 13);
    folder.makeFolder("Clips");
    folder.makeFolder("Kept");
    std::string linked = binary;
    linked.resize(2'100'000, '\0');
    folder.writeFile("Clips/clip.bin", linked);
    ASSERT_EQ(::link((folder / "Clips/clip.bin").c_str(), (folder / "Kept/clip.bin").c_str()), 0);
    folder.writeFile("Clips/small.bin", binary);
    auto tree = FileScanner::liveValue().measure(URL::fileURL(folder.path(), true));
    ASSERT_TRUE(tree);
    Explorer::State state(std::make_shared<InMemorySharedStorage>(), *tree, Size{800, 600});
    struct stat clip {};
    ASSERT_EQ(::stat((folder / "Clips/clip.bin").c_str(), &clip), 0);
    const auto text = [](std::int64_t size) { return QString::fromStdString(FileSizeFormatStyle{}.format(size)); };
    const struct {
        const char* name;
        std::string item;
        QString links; // after the size
    } cases[] = {
        {"two hard links", "Clips/clip.bin",
         QStringLiteral(" (a share of ") + text(std::int64_t(clip.st_blocks) * 512) + QStringLiteral(" among 2 hard links)")},
        {"one link", "Clips/small.bin", QString()},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        state.quickLookURL = URL::fileURL(folder / example.item, false);
        const auto size = previewedSize(state);
        ASSERT_TRUE(size);
        EXPECT_EQ(*size, state.root->nodeAt(*state.root->pathTo(*state.quickLookURL))->size());
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            PreviewWindow preview([] {});
            preview.setPalette(testing::testPalette(appearance));
            preview.show(*state.quickLookURL, previewedKind(state), size);
            processEventsUntil([&] { return preview.isVisible(); });
            ASSERT_EQ(preview.content().kind, PreviewContent::Kind::facts);
            EXPECT_TRUE(preview.content().text.split(QLatin1Char('\n')).contains(QStringLiteral("Size: ") + text(*size) + example.links))
                << preview.content().text.toStdString();
            if (!example.links.isEmpty()) testing::renderWidget(preview, appearance, QStringLiteral("preview-hard-link-facts"));
            preview.close();
        }
    }
    state.quickLookURL.reset();
    EXPECT_EQ(previewedSize(state), std::nullopt);
}

TEST(PreviewWindow, AnImageFitsTheWindowWhole) {
    TemporaryFolder folder;
    // Wider and taller than the window: red on the left half, blue on the right.
    QImage picture(1600, 1000, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QPainter(&picture).fillRect(800, 0, 800, 1000, Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString(folder / "wide.png")));

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        PreviewWindow preview([] {});
        preview.setPalette(testing::testPalette(appearance));
        preview.show(URL::fileURL(folder / "wide.png", false));
        processEventsUntil([&] { return preview.isVisible(); });
        const QImage shown = testing::renderWidget(preview, appearance, QStringLiteral("preview-image"));
        // Both halves show, side by side, and the window's bottom-right corner is not cut off.
        const int middle = shown.height() / 2;
        EXPECT_EQ(QColor(shown.pixel(shown.width() / 4, middle)), QColor(Qt::red));
        EXPECT_EQ(QColor(shown.pixel(shown.width() * 3 / 4, middle)), QColor(Qt::blue));
        preview.close();
    }
}

TEST(PreviewWindow, TextIsMonospacedAndSpaceClosesIt) {
    TemporaryFolder folder;
    folder.writeFile("notes.txt", std::string("columns   line up\nvalues    10  200\n"));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        int closed = 0;
        PreviewWindow preview([&] { ++closed; });
        preview.setPalette(testing::testPalette(appearance));
        preview.show(URL::fileURL(folder / "notes.txt", false));
        processEventsUntil([&] { return preview.isVisible(); });
        testing::renderWidget(preview, appearance, QStringLiteral("preview-text"));
        auto* text = preview.findChild<QPlainTextEdit*>();
        ASSERT_NE(text, nullptr);
        // Columns line up: every character takes the same width. (Whether the font found for
        // the system's fixed font calls itself fixed-pitch varies: fonts spaced for two widths,
        // as many with Chinese, Japanese and Korean letters are, do not.)
        const QFontMetricsF metrics(text->font());
        for (const QChar character : QStringLiteral("iMW .0|"))
            EXPECT_EQ(metrics.horizontalAdvance(character), metrics.horizontalAdvance(QLatin1Char('m'))) << int(character.unicode());
        // The text holds the focus and would take Space to scroll a page.
        text->setFocus();
        QTest::keyClick(text, Qt::Key_Space);
        EXPECT_FALSE(preview.isVisible());
        EXPECT_EQ(closed, 1);
    }
}

// The window system lays the title out as one line: a right-to-left name keeps its own order,
// and " — Preview" stays after it.
TEST(PreviewWindow, ItsTitleKeepsARightToLeftNameApart) {
    TemporaryFolder folder;
    QString report = QStringLiteral("تقرير السنة");
    const std::string reportName = report.toStdString() + ".txt";
    folder.writeFile(reportName, std::string("a line\n"));
    folder.writeFile("notes.txt", std::string("a line\n"));
    std::reverse(report.begin(), report.end());
    const struct {
        std::string name;
        QString shown;
    } cases[] = {
        // As the name shows on its own in a right-to-left line: its extension on the left.
        {reportName, QStringLiteral("txt.") + report + QStringLiteral(" — Preview")},
        {"notes.txt", QStringLiteral("notes.txt — Preview")},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        PreviewWindow preview([] {});
        preview.show(URL::fileURL(folder / example.name, false));
        processEventsUntil([&] { return preview.isVisible(); });
        EXPECT_EQ(testing::titleAsShown(preview.windowTitle()), example.shown);
        preview.close();
    }
}

// The preview is a window of the main window's, which the window manager keeps with it; it
// closes with each key that closes a window or that opened it.
TEST(PreviewWindow, BelongsToTheMainWindowAndClosesWithItsKeys) {
    TemporaryFolder folder;
    folder.writeFile("notes.txt", std::string("a line\n"));
    QWidget main;
    main.show();
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Ctrl+W", Qt::Key_W, Qt::ControlModifier}, {"Escape", Qt::Key_Escape, Qt::NoModifier},
                {"Space", Qt::Key_Space, Qt::NoModifier}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.name);
        int closed = 0;
        PreviewWindow preview([&] { ++closed; }, &main);
        preview.show(URL::fileURL(folder / "notes.txt", false));
        processEventsUntil([&] { return preview.isVisible(); });
        ASSERT_TRUE(preview.isVisible());
        EXPECT_EQ(preview.windowType(), Qt::Dialog);
        ASSERT_NE(preview.windowHandle(), nullptr);
        EXPECT_EQ(preview.windowHandle()->transientParent(), main.windowHandle());
        preview.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : &preview, key.key, key.modifiers);
        EXPECT_FALSE(preview.isVisible());
        EXPECT_EQ(closed, 1);
    }
}

} // namespace
} // namespace ormivale
