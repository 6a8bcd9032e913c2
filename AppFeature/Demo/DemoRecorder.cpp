/*
 * Renders the application's own windows into numbered PNG files and, at the end, may rewrite them
 * to a common size. capture() lists the visible widgets, lets DemoCapture pick and order the ones
 * to draw, composes them and saves the result. It also remembers each file with its area, and
 * finish() needs both lists in the same order to place every picture. finish() therefore belongs
 * after the last capture().
 */
#include "AppFeature/Demo/DemoRecorder.hpp"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QSaveFile>
#include <QWidget>

#include <unistd.h>

namespace ormivale {
namespace {

int64_t levelOf(const QWidget& window) {
    switch (window.windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
        return DemoCapture::popUpMenuLevel;
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return DemoCapture::floatingLevel;
    default:
        return DemoCapture::normalLevel;
    }
}

QWidget* windowNumbered(int64_t number) {
    // internalWinId() only reports an existing native handle, whereas winId() would create one as
    // a side effect of the search.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && int64_t(window->internalWinId()) == number) return window;
    return nullptr;
}

} // namespace

std::optional<std::string> savePNG(const QImage& image, const QString& path) {
    QSaveFile file(path);
    // The chain stops at the first failure. Without commit() QSaveFile drops its temporary file,
    // so an earlier picture at the path stays as it was.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        return "Couldn\u2019t write " + path.toStdString() + ": " + file.errorString().toStdString();
    return std::nullopt;
}

DemoRecorder::DemoRecorder(std::string folder, std::function<QWidget*()> mainWindow)
    : folder_(std::move(folder)), mainWindow_(std::move(mainWindow)) {}

std::vector<DemoCapture::WindowRecord> DemoRecorder::windowRecords() {
    std::vector<QWidget*> visible;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->internalWinId()) visible.push_back(window);
    // Qt keeps popups above every window and dialogs above the window they belong to; the
    // popup that opened last is the frontmost.
    QWidget* activePopup = QApplication::activePopupWidget();
    // The sort must be stable: windows of equal rank keep the order Qt listed them in. Rank 3000
    // puts the active popup ahead of the other popups at 101.
    std::stable_sort(visible.begin(), visible.end(), [&](QWidget* a, QWidget* b) {
        const auto rank = [&](QWidget* w) { return w == activePopup ? 3 * 1000 : int(levelOf(*w)); };
        return rank(a) > rank(b);
    });
    std::vector<DemoCapture::WindowRecord> records;
    for (QWidget* window : visible) {
        const QRect bounds = window->geometry();
        records.push_back({int64_t(::getpid()), int64_t(window->internalWinId()),
                           Rect(bounds.x(), bounds.y(), bounds.width(), bounds.height()), levelOf(*window)});
    }
    return records;
}

QImage DemoRecorder::compose(const std::vector<DemoCapture::Window>& windows, const Rect& frame) {
    // Sizes are in logical units and the image in pixels: at ratio 2 an 800 by 600 frame needs
    // 1600 by 1200 pixels. With the ratio set on the image, the painter below can keep using
    // logical positions.
    const qreal ratio = qApp->devicePixelRatio();
    QImage image(QSize(int(frame.width() * ratio), int(frame.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (const DemoCapture::Window& window : windows) {
        QWidget* widget = windowNumbered(window.number);
        // A window may have gone since it was listed; the rest of the picture is still drawn.
        if (!widget) continue;
        painter.drawPixmap(QPointF(window.bounds.minX() - frame.minX(), window.bounds.minY() - frame.minY()),
                           widget->grab());
    }
    return image;
}

std::optional<std::string> DemoRecorder::capture(int line) {
    QWidget* main = mainWindow_ ? mainWindow_() : nullptr;
    if (!main || !main->isVisible() || !main->internalWinId()) return "There\u2019s no window to capture.";
    const auto windows = DemoCapture::windows(windowRecords(), ::getpid(), int64_t(main->internalWinId()));
    const Rect frame = DemoCapture::frame(windows);
    if (frame.isEmpty()) return "There\u2019s no window to capture.";
    if (!QDir().mkpath(QString::fromStdString(folder_))) return "Couldn\u2019t make the folder " + folder_ + ".";
    const QString path = QDir(QString::fromStdString(folder_))
                             .filePath(QStringLiteral("frame-%1-line-%2.png")
                                           .arg(files_.size() + 1, 4, 10, QLatin1Char('0'))
                                           .arg(line));
    if (auto failure = savePNG(compose(windows, frame), path)) return failure;
    // Both lists grow only after a successful save, so their indexes stay paired and the next
    // frame number has no gap.
    files_.push_back(path);
    areas_.push_back({frame, windows.front().bounds});
    return std::nullopt;
}

std::optional<std::string> DemoRecorder::finish() {
    // The flag is set before any work, so a second call does nothing, even after a failed first
    // one. Placing frames twice would shift them again.
    if (std::exchange(isFinished_, true)) return std::nullopt;
    const auto canvas = DemoCapture::canvas(areas_);
    if (!canvas) return std::nullopt;
    const qreal ratio = qApp->devicePixelRatio();
    for (size_t i = 0; i < files_.size(); ++i) {
        QImage placed(QSize(int(canvas->size.width * ratio), int(canvas->size.height * ratio)),
                      QImage::Format_ARGB32_Premultiplied);
        placed.setDevicePixelRatio(ratio);
        placed.fill(Qt::transparent);
        QImage frame(files_[i]);
        // A loaded PNG doesn't bring the ratio along; without this a frame taken at ratio 2 would
        // be drawn at twice its size.
        frame.setDevicePixelRatio(ratio);
        QPainter painter(&placed);
        painter.drawImage(QPointF(canvas->origins[i].x, canvas->origins[i].y), frame);
        // Painting has to end before the image is saved.
        painter.end();
        if (auto failure = savePNG(placed, files_[i])) return failure;
    }
    return std::nullopt;
}

} // namespace ormivale
