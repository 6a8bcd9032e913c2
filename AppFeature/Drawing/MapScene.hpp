#pragma once

#include "AppFeature/Drawing/PlacedText.hpp"

#include <QLineF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <optional>
#include <vector>

namespace ormivale {

// Everything one drawing of the map paints, decided without a display: rectangles grouped by
// colour, the rings of dimmed cells, pattern pieces, outlines and placed texts. Fills and
// patterns are in layout coordinates and painted scaled; outlines and texts are in view
// coordinates, so their sizes do not follow the scale.
struct MapScene {
    enum class Colours { kinds, changes };

    struct FreeSpace {
        QRectF fill;    // layout coordinates: the free-space frame inset by 0.5
        QRectF outline; // view coordinates: the dashed rounded rectangle
        double cornerRadius = 0;
        std::vector<PlacedText> texts;

        bool operator==(const FreeSpace&) const = default;
    };

    Colours colours = Colours::kinds;
    QRectF bounds;
    QSizeF scale{1, 1};
    // Cells of colour i at full strength.
    std::vector<std::vector<QRectF>> fills;
    // Dimmed cells: colour i at 20 % over what lies beneath them, the folder edge or a folder's
    // tint, at dimmedIndex(i, background). Knowing the background lets a dimmed cell be painted
    // opaque over its divider ring, two fills instead of one fill and four thin sides.
    std::vector<std::vector<QRectF>> dimmedFills;
    // Folder frames by depth 1 to 4 (deeper folders share the last).
    std::array<std::vector<QRectF>, 4> tints;
    // Dimmed cells whose ring (the cell less its inner rectangle, 0.5 wide) shows the divider:
    // painted whole under their dimmed fill.
    std::vector<QRectF> rings;
    // Pieces of the diagonal pattern over groups of smaller items.
    std::vector<QLineF> stripes;
    // Pieces of the hatching over new items: [0] at full strength, [1] dimmed.
    std::array<std::vector<QLineF>, 2> hatching;
    // Search match outlines, view coordinates.
    std::vector<QRectF> outlines;
    // Folder headers first, then cell labels.
    std::vector<PlacedText> labels;
    std::optional<FreeSpace> freeSpace;

    static constexpr double ringWidth = 0.5;
    // 0: the folder edge; 1 to 4: the tint of a folder of that depth.
    static constexpr size_t backgroundCount = 5;
    static size_t dimmedIndex(size_t colour, size_t background) { return colour * backgroundCount + background; }
};

} // namespace ormivale
