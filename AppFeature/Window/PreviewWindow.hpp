#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <optional>

class QImage;
class QLabel;
class QPlainTextEdit;
class QScrollArea;

namespace ormivale {

struct PreviewContent;
struct URL;

// An in-application window bound to the item the explorer previews. Closing it tells
// `closedByUser`, which sends the change to the store. Items are read and decoded off the main
// thread, one at a time by one worker (a slow or hung mount never freezes the window): an item
// asked for replaces one still waiting, and the window shows what was read only while that item
// is still the one asked for. The worker ends with the window.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    // Reads what the preview shows of an item; called on the window's worker thread.
    using Reader = std::function<PreviewContent(const URL&, QImage*)>;

    PreviewWindow(std::function<void()> closedByUser, QWidget* parent = nullptr, Reader read = {});
    ~PreviewWindow() override;

    // Starts reading the item; the window shows once it was read. `kind` and `size` are the map's
    // kind of the item and the size it counts, which the facts name.
    void show(const URL& url, const std::optional<QString>& kind = std::nullopt,
              std::optional<std::int64_t> size = std::nullopt);
    // Closes because the state no longer previews anything.
    void dismiss();
    // The previewed item's path while the window shows one or reads one.
    const std::optional<std::string>& path() const { return path_; }
    const PreviewContent& content() const { return *content_; }
    bool isReading() const { return isReading_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Reading;
    void present(std::uint64_t request, PreviewContent content, const QImage& image);

    std::function<void()> closedByUser_;
    Reader read_;
    std::uint64_t request_ = 0;
    bool isReading_ = false;
    std::optional<std::string> path_;
    std::optional<QString> kind_;
    std::optional<std::int64_t> size_;
    std::unique_ptr<PreviewContent> content_;
    QLabel* image_;
    QScrollArea* imageArea_;
    QPlainTextEdit* text_;
    QLabel* note_;
    bool isDismissing_ = false;
    std::shared_ptr<Reading> reading_; // shared with the worker, which may outlive a read it cannot leave
};

} // namespace ormivale
