#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QScrollArea;

namespace ormivale {

struct PreviewContent;
struct URL;

// An in-application window bound to the item the explorer previews. Closing it tells
// `closedByUser`, which sends the change to the store.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    PreviewWindow(std::function<void()> closedByUser, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    void show(const URL& url);
    // Closes because the state no longer previews anything.
    void dismiss();
    // The previewed item's path while the window shows one.
    const std::optional<std::string>& path() const { return path_; }
    const PreviewContent& content() const { return *content_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> closedByUser_;
    std::optional<std::string> path_;
    std::unique_ptr<PreviewContent> content_;
    QLabel* image_;
    QScrollArea* imageArea_;
    QPlainTextEdit* text_;
    QLabel* note_;
    bool isDismissing_ = false;
};

} // namespace ormivale
