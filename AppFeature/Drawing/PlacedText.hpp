#pragma once

#include "AppFeature/Drawing/MapTextMeasurer.hpp"

#include <QColor>
#include <QPointF>
#include <QString>

namespace ormivale {

// One line of text ready to draw: plain text (never markup) at a baseline point in view coordinates.
struct PlacedText {
    QString text;
    MapFont font = MapFont::name;
    QPointF baseline;
    QColor color;

    bool operator==(const PlacedText&) const = default;
};

} // namespace ormivale
