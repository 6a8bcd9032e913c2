#pragma once

#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Drawing/MapScene.hpp"

#include <QColor>

class QPainter;

namespace ormivale {

// Paints a map scene: one brush per colour over grouped rectangles, the pattern pieces as one
// batch of lines each, then outlines and texts.
class MapScenePainter {
public:
    MapScenePainter() = delete;

    // `accent` is the application's accent colour, for search match outlines.
    static void paint(QPainter& painter, const MapScene& scene, Appearance appearance, const QColor& accent);
};

} // namespace ormivale
