/*
 * Draws the small colour squares that stand for map cells. Each public variant picks a colour from
 * the map's palette for the given appearance, and some add an overlay of lines; all of them end in
 * `paint`, which centres the square, clips, fills, runs the overlay and draws the border last. The
 * painter's state is saved and restored around this, so an overlay may change pens freely.
 */
#include "AppFeature/Panels/Swatch.hpp"

#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Drawing/MapPatterns.hpp"

#include <QPainter>
#include <QPainterPath>

namespace ormivale {
namespace {

QColor blended(const QColor& under, const QColor& over, double opacity) {
    return QColor::fromRgbF(float(under.redF() * (1 - opacity) + over.redF() * opacity),
                            float(under.greenF() * (1 - opacity) + over.greenF() * opacity),
                            float(under.blueF() * (1 - opacity) + over.blueF() * opacity));
}

void strokeLines(QPainter& painter, const std::vector<QLineF>& lines, const QColor& colour, double width) {
    QPen pen(colour, width);
    // Flat caps end each line exactly at its end points; Qt's default square cap would add half
    // the pen's width there.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLines(lines.data(), int(lines.size()));
}

} // namespace

void Swatch::paint(QPainter& painter, const QRectF& bounds, const QColor& fill, Appearance appearance,
                   const std::function<void(QPainter&, const QRectF&)>& overlay) {
    // Centred in the bounds whatever their size: bounds of 20 × 16 at the origin put the square at
    // (5, 3). Smaller bounds do not shrink it.
    const QRectF square(bounds.center().x() - side / 2, bounds.center().y() - side / 2, side, side);
    QPainterPath shape;
    shape.addRoundedRect(square, 2, 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps a clip the caller has set, so the fill and overlay stay within both
    // shapes.
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillRect(square, fill);
    if (overlay) overlay(painter, square);
    // The border lies inside the edge: a 1-pixel pen centred half a pixel in.
    painter.setClipping(false);
    painter.setPen(QPen(MapPalette::folderEdge().resolved(appearance), 1));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the same half pixel as the frame, from 2 to 1.5, so the border follows
    // the filled corner.
    painter.drawRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), 1.5, 1.5);
    painter.restore();
}

void Swatch::paintKind(QPainter& painter, const QRectF& bounds, FileKind kind, Appearance appearance) {
    paint(painter, bounds, MapPalette::kindColors()[rawValue(kind)].resolved(appearance), appearance);
}

void Swatch::paintChange(QPainter& painter, const QRectF& bounds, ChangeStep step, Appearance appearance) {
    const QColor colour = MapPalette::changeColors()[rawValue(step)].resolved(appearance);
    switch (step) {
    case ChangeStep::unchanged:
        // Four fifths folder tint and one fifth the step's own colour, mixed beforehand so that
        // the fill itself is opaque.
        paint(painter, bounds, blended(MapPalette::folderTintColors()[0].resolved(appearance), colour, 0.2), appearance);
        return;
    case ChangeStep::added:
        paint(painter, bounds, colour, appearance, [](QPainter& p, const QRectF& square) {
            QColor white(Qt::white);
            white.setAlphaF(0.5f);
            strokeLines(p, MapPatterns::newItemHatching(square), white, 1.5);
        });
        return;
    default:
        paint(painter, bounds, colour, appearance);
        return;
    }
}

void Swatch::paintSmallerItems(QPainter& painter, const QRectF& bounds, Appearance appearance) {
    paint(painter, bounds, MapPalette::kindColors()[rawValue(FileKind::other)].resolved(appearance), appearance,
          [](QPainter& p, const QRectF& square) {
              QColor black(Qt::black);
              black.setAlphaF(0.16f);
              strokeLines(p, MapPatterns::diagonals(square), black, 1);
          });
}

} // namespace ormivale
