#pragma once

#include "AppFeature/Window/ScanPreviewModel.hpp"

#include <QWidget>

#include <optional>
#include <vector>

class QVariantAnimation;

namespace ormivale {

// A running scan's largest top-level items as a live map so far. Read-only: it sends nothing.
class ScanPreview : public QWidget {
    Q_OBJECT
public:
    explicit ScanPreview(QWidget* parent = nullptr);

    void setProgress(const ScanProgress& progress);
    void setReducesMotion(bool reduces) { reducesMotion_ = reduces; }
    const std::vector<ScanPreviewCell>& cells() const { return cells_; }

    // Paints the cells as they stand into `painter` (also what the benchmark measures).
    void paintCells(QPainter& painter) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut(bool animated);

    ScanProgress progress_;
    std::vector<ScanPreviewCell> cells_;
    std::vector<ScanPreviewCell> previous_;
    double animationStep_ = 1; // 0 at the old frames, 1 at the new ones
    bool reducesMotion_ = false;
    QVariantAnimation* animation_;
};

} // namespace ormivale
