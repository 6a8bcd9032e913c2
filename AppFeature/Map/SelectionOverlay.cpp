/*
 * Works out the selection's outlines as plain rectangles and draws them separately. The state
 * overload gathers the frames and path lengths for the second overload, which tells enclosing
 * folders from the item and insets each rectangle. paint then strokes the finished rectangles
 * without changing their geometry.
 */
#include "AppFeature/Map/SelectionOverlay.hpp"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace ormivale {

namespace {

// A negative `by` grows the rectangle, which puts a small locked item's ring outside it.
QRectF inset(const Rect& frame, double by) {
    return QRectF(frame.minX() + by, frame.minY() + by, frame.width() - 2 * by, frame.height() - 2 * by);
}

void stroke(QPainter& painter, const QRectF& rect, double width, QColor colour) {
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

} // namespace

SelectionOverlay selectionOverlay(const Explorer::State& state) {
    const auto selection = state.selection();
    if (!selection) return {};
    return selectionOverlay(state.frames(*selection), selection->size(), state.zoomPath.size(),
                            state.isSelectionLocked);
}

SelectionOverlay selectionOverlay(const std::vector<Rect>& frames, size_t selectionLength, size_t zoomPathLength,
                                  bool isLocked) {
    SelectionOverlay overlay;
    // The length check also keeps the unsigned subtraction below from wrapping around.
    if (frames.empty() || selectionLength < zoomPathLength) return overlay;
    // The layout draws the item itself only when it has a frame for every level of the path;
    // inside a group of smaller items or below the drawn depth only its folders have frames.
    const bool reachesItem = selectionLength - zoomPathLength == frames.size() - 1;
    // With a zoom path of 1 and a selection of 4, four frames reach the item; with three, all are
    // enclosing folders.
    const size_t enclosingCount = reachesItem ? frames.size() - 1 : frames.size();
    for (size_t i = 0; i < enclosingCount; ++i) overlay.enclosing.push_back(inset(frames[i], 0.5));
    if (!reachesItem) return overlay;
    const Rect& frame = frames.back();
    if (isLocked) {
        const double shorter = std::min(frame.width(), frame.height());
        // A 10 by 40 item grows to 15 by 45, while a 16 by 40 one shrinks to 11 by 35.
        const double by = shorter < SelectionOverlay::lockedOutsetBelow ? -2.5 : 2.5;
        overlay.item = SelectionOverlay::ItemOutline{inset(frame, by), SelectionOverlay::Style::locked};
    } else {
        overlay.item = SelectionOverlay::ItemOutline{inset(frame, 1), SelectionOverlay::Style::following};
    }
    return overlay;
}

void SelectionOverlay::paint(QPainter& painter, const QColor& primary, const QColor& accent) const {
    if (enclosing.empty() && !item) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor thin = primary;
    thin.setAlphaF(0.5f);
    for (const QRectF& rect : enclosing) stroke(painter, rect, 1, thin);
    if (item) {
        if (item->style == Style::locked) {
            // The wider black goes first, so 1 px of it stays visible on either side of the
            // accent.
            stroke(painter, item->rect, 5, QColor(0, 0, 0, 153));
            stroke(painter, item->rect, 3, accent);
        } else {
            stroke(painter, item->rect, 2, Qt::white);
        }
    }
    painter.restore();
}

} // namespace ormivale
