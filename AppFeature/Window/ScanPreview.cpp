/*
 * Paints a running scan's largest items as tinted rectangles that glide to new places as the
 * counts grow. Both setProgress() and a resize go through layOut(), which keeps the frames drawn
 * so far in `previous_`, takes new ones from previewCells() into `cells_` and starts or stops the
 * animation. The animation moves `animationStep_` from 0 to 1 and asks for a repaint at each step,
 * and paintCells() blends the two sets of frames by it. A step of 1 means the cells have settled,
 * and labels are drawn only then.
 */
#include "AppFeature/Window/ScanPreview.hpp"

#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Drawing/AppearanceColor.hpp"
#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Text/AccessibleWidgets.hpp"

#include <QApplication>
#include <QPainter>
#include <QVariantAnimation>

namespace ormivale {
namespace {

QFont sizedFont(int pixels, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// The options run from the preferred text to the last resort: when even the last is too wide it is
// cut with an ellipsis. No options give an empty string.
QString firstThatFits(const std::vector<QString>& options, const QFontMetricsF& metrics, double width) {
    for (const auto& option : options)
        if (metrics.horizontalAdvance(option) <= width) return option;
    return options.empty() ? QString() : metrics.elidedText(options.back(), Qt::ElideRight, width);
}

// Blends position and size separately: at t = 0.25 a width going from 100 to 200 is 125.
Rect between(const Rect& from, const Rect& to, double t) {
    return Rect(from.minX() + (to.minX() - from.minX()) * t, from.minY() + (to.minY() - from.minY()) * t,
                from.width() + (to.width() - from.width()) * t, from.height() + (to.height() - from.height()) * t);
}

QRectF qt(const Rect& rect) { return QRectF(rect.minX(), rect.minY(), rect.width(), rect.height()); }

} // namespace

ScanPreview::ScanPreview(QWidget* parent) : QWidget(parent), animation_(new QVariantAnimation(this)) {
    // A picture of the scan so far, told by its description.
    readAs(*this, QAccessible::Graphic);
    setAccessibleName(QStringLiteral("Map so far"));
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(300);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        animationStep_ = value.toDouble();
        update();
    });
}

void ScanPreview::setProgress(const ScanProgress& progress) {
    // Compared before `progress_` is overwritten, since only a change in the items themselves
    // starts a glide.
    const bool itemsChanged = progress.topLevelItems != progress_.topLevelItems;
    progress_ = progress;
    setAccessibleDescription(previewAccessibilityValue(progress_));
    layOut(itemsChanged && !reducesMotion_);
}

void ScanPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut(false);
}

void ScanPreview::layOut(bool animated) {
    if (animated && isVisible()) {
        // Each rectangle glides from where it is drawn now.
        std::vector<ScanPreviewCell> shown = cells_;
        // A glide cut short hands its halfway frames to the next one: a cell halfway from x = 0 to
        // x = 100 is kept at 50 and moves on from there without a jump. This has to read `cells_`
        // before the new layout replaces it.
        for (auto& cell : shown)
            for (const auto& old : previous_)
                if (old.id == cell.id) cell.frame = between(old.frame, cell.frame, animationStep_);
        previous_ = std::move(shown);
    }
    cells_ = previewCells(progress_, Rect(0, 0, width(), height()));
    if (animated && isVisible()) {
        // Back to 0 together with the new cells, so that a paint before the first animation step
        // still shows the old frames.
        animationStep_ = 0;
        animation_->stop();
        animation_->start();
    } else {
        // A resize, an update with the same items, reduced motion or a hidden widget ends a
        // running glide at its target.
        animation_->stop();
        animationStep_ = 1;
        previous_.clear();
    }
    update();
}

void ScanPreview::paintCells(QPainter& painter) const {
    const Appearance appearance = appearanceOf(palette());
    painter.fillRect(QRectF(0, 0, width(), height()), MapPalette::folderEdge().resolved(appearance));
    const QColor accent = palette().color(QPalette::Highlight);
    const QFont nameFont = sizedFont(11, QFont::Medium);
    const QFont sizeFont = sizedFont(10, QFont::Normal);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF sizeMetrics(sizeFont);
    const QColor quiet = MapPalette::secondaryText(appearance);
    const bool isGliding = animationStep_ < 1;
    for (const auto& cell : cells_) {
        Rect frame = cell.frame;
        bool isNew = true;
        if (isGliding)
            for (const auto& old : previous_)
                if (old.id == cell.id) {
                    frame = between(old.frame, frame, animationStep_);
                    isNew = false;
                }
        const QRectF bounds = qt(frame);
        const double inset = previewCellInset(frame);
        QColor fill = accent;
        // A new item fades in where it will stand while the others glide off that place.
        const double opacity = previewCellOpacity(cell.isFinished, appearance == Appearance::dark);
        // An unfinished item is filled at 0.2 in a light appearance, so a new one halfway through
        // the glide is painted at 0.1.
        fill.setAlphaF(float(isGliding && isNew ? opacity * animationStep_ : opacity));
        painter.fillRect(bounds.adjusted(inset, inset, -inset, -inset), fill);
        // Labels wait until the cells have settled: mid-glide they would run over one another.
        if (isGliding) continue;
        ScanPreviewCell placed = cell;
        placed.frame = frame;
        const auto label = previewLabel(placed);
        if (!label) continue;
        painter.save();
        painter.setClipRect(bounds);
        // Four pixels stay free on either side of the text.
        const double room = bounds.width() - 8;
        painter.setFont(nameFont);
        painter.setPen(palette().color(QPalette::WindowText));
        const QPointF origin = bounds.topLeft() + QPointF(4, 4);
        painter.drawText(origin + QPointF(0, nameMetrics.ascent()), firstThatFits(label->names, nameMetrics, room));
        painter.setFont(sizeFont);
        painter.setPen(quiet);
        painter.drawText(origin + QPointF(0, nameMetrics.height() + sizeMetrics.ascent()),
                         firstThatFits(label->sizes, sizeMetrics, room));
        painter.restore();
    }
}

void ScanPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCells(painter);
}

} // namespace ormivale
