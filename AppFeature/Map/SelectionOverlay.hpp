#pragma once

#include "AppFeature/Explorer/ExplorerState.hpp"

#include <QColor>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

namespace ormivale {

// The selection drawn over the map, in the map view's coordinates: a thin outline around each
// folder that encloses the selected item within the zoomed folder, and a thick one around the
// item itself when the layout draws it. Every rectangle is the centre line of its stroke.
struct SelectionOverlay {
    enum class Style {
        following, // the selection follows the pointer: 2 px white
        locked,    // 5 px black at 60 %, then 3 px accent
    };
    struct ItemOutline {
        QRectF rect;
        Style style = Style::following;
        bool operator==(const ItemOutline&) const = default;
    };

    // 1 px lines in the text colour at 50 %, from the zoomed folder inwards.
    std::vector<QRectF> enclosing;
    std::optional<ItemOutline> item;

    static constexpr double lockedOutsetBelow = 16; // a locked item narrower than this is ringed outside

    bool operator==(const SelectionOverlay&) const = default;

    // `primary` is the appearance's text colour.
    void paint(QPainter& painter, const QColor& primary, const QColor& accent) const;
};

SelectionOverlay selectionOverlay(const Explorer::State& state);
// The same from the frames the layout has along the selected item's path (the zoomed folder's
// first), the lengths of that path and of the zoom path, and whether the selection is locked.
SelectionOverlay selectionOverlay(const std::vector<Rect>& frames, size_t selectionLength, size_t zoomPathLength,
                                  bool isLocked);

} // namespace ormivale
