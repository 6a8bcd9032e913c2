#pragma once

#include <QScrollArea>

#include <memory>
#include <vector>

namespace ormivale {

struct ExplorerViewStore;
struct PathBarModel;

// A one-line breadcrumb of the folders from the scanned root to the zoomed folder, above the
// map. Every folder before the last is a flat button that zooms the map out to it; the last is
// the current one, in semibold. A path too long for the bar scrolls sideways, without a scroll
// bar, and is kept scrolled to its end so the current folder stays in view.
class PathBar : public QScrollArea {
    Q_OBJECT
public:
    explicit PathBar(ExplorerViewStore store, QWidget* parent = nullptr);
    ~PathBar() override;

    const PathBarModel& model() const;
    // The widget showing each segment, in order: a button for each folder before the last.
    const std::vector<QWidget*>& segmentWidgets() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void apply();
    void rebuild();
    void scrollToEnd();

    // Outside the class so its header stays free of the state's.
    struct Parts;
    std::unique_ptr<Parts> d_;
};

} // namespace ormivale
