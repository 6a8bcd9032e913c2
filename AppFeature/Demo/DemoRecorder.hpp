#pragma once

#include "AppFeature/Demo/DemoCapture.hpp"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace ormivale {

// Frames of a demo as PNG files: the main window with whatever of the application is drawn over
// it (an open menu, a popover, a sheet) composed in place, each picture rendered by the window
// itself rather than read back from the screen. Main thread only.
class DemoRecorder {
public:
    DemoRecorder(std::string folder, std::function<QWidget*()> mainWindow);

    // Writes the next frame ("frame-0001-line-3.png"); a message when it could not be written.
    std::optional<std::string> capture(int line);
    // Once, at the end: puts every frame on one canvas when their areas differ around the main window, so that the
    // main window stands still from frame to frame; a message when a frame could not be rewritten.
    std::optional<std::string> finish();

    // The application's visible windows as a front-to-back window list: popups in front, then
    // tooltips, dialogs and tool windows, then the ordinary windows.
    static std::vector<DemoCapture::WindowRecord> windowRecords();
    // The windows composed back to front into one picture of `frame`.
    static QImage compose(const std::vector<DemoCapture::Window>& windows, const Rect& frame);

    const std::vector<QString>& files() const { return files_; }

private:
    std::string folder_;
    std::function<QWidget*()> mainWindow_;
    std::vector<QString> files_;
    std::vector<DemoCapture::Area> areas_;
    bool isFinished_ = false;
};

// Writes the image as PNG through a temporary file put in place at once; a message on failure.
std::optional<std::string> savePNG(const QImage& image, const QString& path);

} // namespace ormivale
