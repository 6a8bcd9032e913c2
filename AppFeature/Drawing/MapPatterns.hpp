#pragma once

#include <QLineF>
#include <QRectF>

#include <vector>

namespace ormivale {

// The map's two line patterns. Each is one family of 45° lines laid across a whole rectangle
// (the map's bounds), so that cells far apart show the same pattern in step. Rather than
// clipping one pattern to a shape made of many cells, which is slow, the map asks for the
// pieces of the pattern that fall inside each cell.
class MapPatterns {
public:
    MapPatterns() = delete;

    // Lines rising to the right, 4 units apart: the mark of grouped smaller items.
    static std::vector<QLineF> diagonals(const QRectF& across);
    // Lines falling to the right, 6 units apart: the mark of new items.
    static std::vector<QLineF> newItemHatching(const QRectF& across);

    // The pieces of the pattern laid across `across` that lie inside `inside`, appended to `lines`.
    static void appendDiagonals(const QRectF& across, const QRectF& inside, std::vector<QLineF>& lines);
    static void appendNewItemHatching(const QRectF& across, const QRectF& inside, std::vector<QLineF>& lines);

    static constexpr double diagonalSpacing = 4;
    static constexpr double hatchingSpacing = 6;
};

} // namespace ormivale
