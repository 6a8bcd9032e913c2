/*
 * Places items on one line when they fit, and otherwise in a grid with the fewest rows whose
 * columns fit the width. flowFrames() does the arithmetic on plain sizes, and framesFor() feeds it
 * the size hints of the layout's non-empty items. The height, the preferred size and the final
 * placement all come from those same frames, so what the layout asks for agrees with what it does.
 */
#include "AppFeature/Panels/FlowLayout.hpp"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ormivale {
namespace {

// `total` includes the spacing between the columns.
struct ColumnWidths {
    std::vector<double> widths;
    double total = 0;
};

// Items fill the grid row by row, so item i falls in column i % columns, and columns must be at
// least 1. Widths 50, 30, 20, 40 in two columns with spacing 10 give columns of 50 and 40 and a
// total of 100.
ColumnWidths columnWidths(std::span<const QSizeF> sizes, size_t columns, double spacing) {
    ColumnWidths result;
    result.widths.assign(columns, 0);
    for (size_t index = 0; index < sizes.size(); ++index)
        result.widths[index % columns] = std::max(result.widths[index % columns], sizes[index].width());
    for (const double width : result.widths) result.total += width;
    result.total += spacing * double(columns - 1);
    return result;
}

} // namespace

std::vector<QRectF> flowFrames(std::span<const QSizeF> sizes, double width, double spacing) {
    const size_t count = sizes.size();
    if (count == 0) return {};
    double lineWidth = spacing * double(count - 1);
    for (const QSizeF& size : sizes) lineWidth += size.width();
    size_t rows = 1;
    if (count > 1 && width < lineWidth) {
        // If no grid fits, the loop ends with rows equal to count: a single column, used even when
        // it is wider than the width.
        for (rows = 2; rows < count; ++rows) {
            // Division rounded up: 7 items in 3 rows need 3 columns. The rows really filled can be
            // fewer than tried, as 5 items at rows = 4 give 2 columns and so 3 lines.
            const size_t columns = (count + rows - 1) / rows;
            if (columnWidths(sizes, columns, spacing).total <= width) break;
        }
    }
    const size_t columns = (count + rows - 1) / rows;
    const ColumnWidths grid = columnWidths(sizes, columns, spacing);
    // A grid spreads its spare width between the columns: a total of 100 in a width of 120 with
    // two columns and spacing 10 gives a gap of 30, so the last column ends at the right edge. A
    // single column has no gap to divide by.
    const double gap = (rows == 1 || columns == 1) ? spacing : (width - grid.total) / double(columns - 1) + spacing;

    std::vector<QRectF> frames;
    frames.reserve(count);
    double y = 0;
    for (size_t first = 0; first < count; first += columns) {
        const size_t end = std::min(first + columns, count);
        double x = 0;
        double rowHeight = 0;
        for (size_t index = first; index < end; ++index) {
            frames.emplace_back(QPointF(x, y), sizes[index]);
            x += (rows == 1 ? sizes[index].width() : grid.widths[index - first]) + gap;
            rowHeight = std::max(rowHeight, sizes[index].height());
        }
        y += rowHeight + spacing;
    }
    return frames;
}

FlowLayout::FlowLayout(QWidget* parent, double spacing) : QLayout(parent), spacing_(spacing) {}

// The layout owns its items; takeAt(0) gives null once the list is empty, which ends the loop.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }
int FlowLayout::count() const { return int(items_.size()); }
// Qt walks a layout until it gets null, so an index out of range must return null here and in
// takeAt().
QLayoutItem* FlowLayout::itemAt(int index) const { return index >= 0 && index < items_.size() ? items_[index] : nullptr; }
QLayoutItem* FlowLayout::takeAt(int index) { return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr; }
Qt::Orientations FlowLayout::expandingDirections() const { return Qt::Horizontal; }
bool FlowLayout::hasHeightForWidth() const { return true; }

// Empty items, such as hidden widgets, get no frame, so frames match the non-empty items in order,
// not the item indexes.
std::vector<QRectF> FlowLayout::framesFor(double width) const {
    std::vector<QSizeF> sizes;
    sizes.reserve(size_t(items_.size()));
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) sizes.emplace_back(item->sizeHint());
    return flowFrames(sizes, width, spacing_);
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    double bottom = 0;
    for (const QRectF& frame : framesFor(double(width - margins.left() - margins.right())))
        bottom = std::max(bottom, frame.bottom());
    return int(std::ceil(bottom)) + margins.top() + margins.bottom();
}

// A legend never forces the window wider than its narrowest column.
QSize FlowLayout::minimumSize() const {
    int widest = 0;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) widest = std::max(widest, item->sizeHint().width());
    const QMargins margins = contentsMargins();
    // The margins go into the width passed on because heightForWidth() takes them off again.
    return {widest + margins.left() + margins.right(), heightForWidth(widest + margins.left() + margins.right())};
}

QSize FlowLayout::sizeHint() const {
    double right = 0;
    double bottom = 0;
    // An endless width always keeps everything on one line, so the preferred size is that of a
    // single row.
    for (const QRectF& frame : framesFor(std::numeric_limits<double>::infinity())) {
        right = std::max(right, frame.right());
        bottom = std::max(bottom, frame.bottom());
    }
    const QMargins margins = contentsMargins();
    return {int(std::ceil(right)) + margins.left() + margins.right(),
            int(std::ceil(bottom)) + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const std::vector<QRectF> frames = framesFor(double(inner.width()));
    size_t next = 0;
    for (QLayoutItem* item : items_) {
        // Must skip the same items as framesFor(), or each later item would get its neighbour's
        // frame.
        if (item->isEmpty()) continue;
        const QRectF& frame = frames[next++];
        // Shared-out gaps can put a column at a fraction of a pixel, so positions are rounded to
        // the nearest one.
        item->setGeometry(QRect(inner.x() + int(std::lround(frame.x())), inner.y() + int(std::lround(frame.y())),
                                int(std::ceil(frame.width())), int(std::ceil(frame.height()))));
    }
}

} // namespace ormivale
