#pragma once

#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Portrait/PortraitLayout.hpp"

#include <QRectF>

class QPainter;

namespace ormivale {

struct MapScene;

// Paints the parts of a laid-out portrait in canvas points: the background, the map's scene
// clipped to its rounded frame, the kind chips and swatches, the texts and the product's mark.
class PortraitPainter {
public:
    PortraitPainter() = delete;

    static void paint(QPainter& painter, const PortraitLayout& layout, const MapScene* map, Appearance appearance);

    static void paintBackground(QPainter& painter, const QRectF& canvas, Appearance appearance);
    // The product's mark: a small treemap of five cells on a dark tile, one cell ringed in white.
    static void paintMark(QPainter& painter, const QRectF& square);
};

} // namespace ormivale
