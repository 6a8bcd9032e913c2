/*
 * Splits a rectangle among a list of values so that each placed frame's area is proportional to
 * its value and frames stay close to square. squarify scales values to areas, grows a row while
 * worstRatio does not get worse, and hands each closed row to placeRow, which writes its frames
 * and shrinks the free rectangle the next row is measured against.
 */
#include "OrmivaleCore/Treemap/TreemapLayout.hpp"

#include <algorithm>
#include <limits>

namespace ormivale {

namespace {

constexpr double unboundedRatio = std::numeric_limits<double>::infinity();

// The row is sum / side thick and an item of area a is a * side / sum long, so only the largest
// and smallest items can be the worst, which is why `first` and `last` must come from a descending
// run. Areas 3 and 3 on a side of 3 give max(36 / 27, 27 / 36), about 1.33.
double worstRatio(double sum, double side, double first, double last) {
    if (sum <= 0 || last <= 0) return unboundedRatio;
    const double side2 = side * side;
    return std::max(sum * sum / (side2 * last), side2 * first / (sum * sum));
}

// Lays the row of areas [begin, end) along the shorter edge of `remaining` and takes it off.
void placeRow(std::vector<Rect>& frames, const std::vector<double>& areas, size_t begin, size_t end, double sum,
              Rect& remaining) {
    const double width = remaining.width();
    const double height = remaining.height();
    const double minX = remaining.minX();
    const double minY = remaining.minY();
    if (width >= height) {
        const double thickness = sum / height;
        double y = minY;
        for (size_t i = begin; i < end; ++i) {
            // Dividing by the shared thickness makes the lengths add up to the full edge.
            const double length = areas[i] / thickness;
            frames[i] = Rect(minX, y, thickness, length);
            y += length;
        }
        remaining = Rect(minX + thickness, minY, width - thickness, height);
    } else {
        const double thickness = sum / width;
        double x = minX;
        for (size_t i = begin; i < end; ++i) {
            const double length = areas[i] / thickness;
            frames[i] = Rect(x, minY, length, thickness);
            x += length;
        }
        remaining = Rect(minX, minY + thickness, width, height - thickness);
    }
}

} // namespace

std::vector<Rect> TreemapLayout::squarify(std::span<const double> values, const Rect& rect) {
    std::vector<Rect> frames(values.size());
    if (values.empty()) return frames;
    double total = 0;
    for (const double value : values) total += value;
    const double width = rect.width();
    const double height = rect.height();
    if (!(total > 0) || !(width > 0) || !(height > 0)) return frames;

    const double scale = width * height / total;
    // Stops at the first value that is not positive; a positive value after it still counted in
    // `total`, so its share of the rectangle stays empty.
    size_t placed = 0;
    while (placed < values.size() && values[placed] > 0) ++placed;
    std::vector<double> areas(placed);
    for (size_t i = 0; i < placed; ++i) areas[i] = values[i] * scale;

    Rect remaining = rect.standardized();
    size_t rowStart = 0;
    double sum = 0;
    for (size_t i = 0; i < placed; ++i) {
        const double area = areas[i];
        if (i > rowStart) {
            const double side = std::min(remaining.width(), remaining.height());
            const double first = areas[rowStart];
            const double current = worstRatio(sum, side, first, areas[i - 1]);
            const double extended = worstRatio(sum + area, side, first, area);
            // A tie extends the row. Values 6, 6, 4, 3, 2, 2, 1 in a 6 by 4 rectangle: the second
            // 6 improves 2.67 to 1.5 and joins, the 4 would make it 4, so the row closes as two
            // frames 3 wide and 2 high.
            if (!(extended <= current)) {
                placeRow(frames, areas, rowStart, i, sum, remaining);
                rowStart = i;
                sum = 0;
            }
        }
        sum += area;
    }
    // The loop closes a row only when a later item is refused, so the last row is still open here.
    if (rowStart < placed) placeRow(frames, areas, rowStart, placed, sum, remaining);
    return frames;
}

bool TreemapLayout::isVisible(const Rect& rect) {
    return rect.width() >= minimumVisibleSide && rect.height() >= minimumVisibleSide;
}

} // namespace ormivale
