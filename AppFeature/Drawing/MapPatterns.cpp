/*
 * Computes 45° line patterns, either whole or cut to one cell. Both ways number the lines from the
 * same origin, the outer rectangle, so pieces cut for separate cells join up as long as the same
 * `across` is passed for them.
 */
#include "AppFeature/Drawing/MapPatterns.hpp"

#include <algorithm>
#include <cmath>

namespace ormivale {

namespace {

// Rising lines of the pattern satisfy x + y = across.minX + across.minY + k × spacing;
// falling ones x − y = across.minX − across.maxY + k × spacing, for k = 0, 1, … while the
// line's start on the edge stays left of across.maxX.
void appendPieces(const QRectF& across, const QRectF& inside, double spacing, bool rising, std::vector<QLineF>& lines) {
    const double height = across.height();
    // Counts the lines wholePattern would draw: 100 wide, 50 high and spacing 4 give ceil(150 / 4)
    // = 38.
    const double lineCount = std::ceil((across.width() + height) / spacing);
    if (lineCount <= 0 || inside.width() <= 0 || inside.height() <= 0) return;
    const double base = rising ? across.left() + across.top() : across.left() - across.bottom();
    const double low = rising ? inside.left() + inside.top() : inside.left() - inside.bottom();
    const double high = rising ? inside.right() + inside.bottom() : inside.right() - inside.top();
    // Skips straight to the lines that can meet the cell. With `across` 100 by 50 at the origin,
    // spacing 4 and a cell from (10, 10) to (20, 15), x + y runs from 20 to 35, so k goes from 5
    // to 8.
    const double first = std::max(0.0, std::ceil((low - base) / spacing));
    const double last = std::min(lineCount - 1, std::floor((high - base) / spacing));
    for (double k = first; k <= last; ++k) {
        const double constant = base + k * spacing;
        if (rising) {
            const double x1 = std::max(inside.left(), constant - inside.bottom());
            const double x2 = std::min(inside.right(), constant - inside.top());
            // In that cell k = 6 gives x + y = 24 and the piece (10, 14) to (14, 10). The strict
            // test drops k = 5, which only touches the corner.
            if (x2 > x1) lines.emplace_back(x1, constant - x1, x2, constant - x2);
        } else {
            const double x1 = std::max(inside.left(), constant + inside.top());
            const double x2 = std::min(inside.right(), constant + inside.bottom());
            if (x2 > x1) lines.emplace_back(x1, x1 - constant, x2, x2 - constant);
        }
    }
}

std::vector<QLineF> wholePattern(const QRectF& across, double spacing, bool rising) {
    std::vector<QLineF> lines;
    const double height = across.height();
    // Starts one height to the left, because a line moves that far sideways on its way across;
    // lines therefore overrun the left and right edges.
    for (double x = across.left() - height; x < across.right(); x += spacing) {
        if (rising) lines.emplace_back(x, across.bottom(), x + height, across.top());
        else lines.emplace_back(x, across.top(), x + height, across.bottom());
    }
    return lines;
}

} // namespace

std::vector<QLineF> MapPatterns::diagonals(const QRectF& across) { return wholePattern(across, diagonalSpacing, true); }

std::vector<QLineF> MapPatterns::newItemHatching(const QRectF& across) {
    return wholePattern(across, hatchingSpacing, false);
}

void MapPatterns::appendDiagonals(const QRectF& across, const QRectF& inside, std::vector<QLineF>& lines) {
    appendPieces(across, inside, diagonalSpacing, true, lines);
}

void MapPatterns::appendNewItemHatching(const QRectF& across, const QRectF& inside, std::vector<QLineF>& lines) {
    appendPieces(across, inside, hatchingSpacing, false, lines);
}

} // namespace ormivale
