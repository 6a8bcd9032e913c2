#pragma once

#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Drawing/ChangeStep.hpp"
#include "OrmivaleCore/FileKinds/FileKind.hpp"

#include <QColor>
#include <QRectF>

#include <functional>

class QPainter;

namespace ormivale {

// The small colour square of the legends and the largest-files list: 10 × 10, rounded by 2,
// with a 1-pixel border of the map's folder-edge gray inside its edge, so it reads as a map cell.
class Swatch {
public:
    Swatch() = delete;
    static constexpr double side = 10;

    // `overlay` draws over the fill, clipped to the swatch, given the swatch's bounds.
    static void paint(QPainter& painter, const QRectF& bounds, const QColor& fill, Appearance appearance,
                      const std::function<void(QPainter&, const QRectF&)>& overlay = {});
    // The kind's map colour.
    static void paintKind(QPainter& painter, const QRectF& bounds, FileKind kind, Appearance appearance);
    // The change step's map colour: new items hatched as on the map, unchanged ones as the
    // lightly tinted folder colour the map gives them.
    static void paintChange(QPainter& painter, const QRectF& bounds, ChangeStep step, Appearance appearance);
    // The striped cell of a folder's smaller items.
    static void paintSmallerItems(QPainter& painter, const QRectF& bounds, Appearance appearance);
};

} // namespace ormivale
