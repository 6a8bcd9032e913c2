/*
 * Draws a finished layout onto a painter without measuring or moving anything. The order matters
 * because later layers cover earlier ones: background, map, colour patches, texts, then the mark.
 * Texts use the same font that FontPortraitTextMeasurer measures with, so widths fitted by it
 * match what is drawn.
 */
#include "AppFeature/Portrait/PortraitPainter.hpp"

#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Drawing/MapScene.hpp"
#include "AppFeature/Drawing/MapScenePainter.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace ormivale {

namespace {

// Reads the number as 0xRRGGBB: 0x262C38 gives red 38, green 44 and blue 56.
QColor opaqueRgb(unsigned value) { return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF); }

QLinearGradient verticalGradient(const QRectF& rect, unsigned top, unsigned bottom) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, opaqueRgb(top));
    gradient.setColorAt(1, opaqueRgb(bottom));
    return gradient;
}

QColor inkColor(PortraitLayout::Ink ink, Appearance appearance) {
    switch (ink) {
    case PortraitLayout::Ink::primary:
        return appearance == Appearance::dark ? QColor::fromRgbF(1, 1, 1, 0.85F) : QColor::fromRgbF(0, 0, 0, 0.85F);
    case PortraitLayout::Ink::secondary: return MapPalette::secondaryText(appearance);
    case PortraitLayout::Ink::chip: return QColor::fromRgbF(0, 0, 0, 0.85F);
    }
    return Qt::black;
}

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QBrush& brush) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawRoundedRect(rect, radius, radius);
}

} // namespace

void PortraitPainter::paintBackground(QPainter& painter, const QRectF& canvas, Appearance appearance) {
    const bool dark = appearance == Appearance::dark;
    painter.fillRect(canvas, verticalGradient(canvas, dark ? 0x262C38 : 0xFAFAFB, dark ? 0x13161D : 0xECEEF2));
}

void PortraitPainter::paintMark(QPainter& painter, const QRectF& square) {
    struct Cell {
        double x, y, width, height, radius;
        unsigned top, bottom;
        bool isWhite;
    };
    // Positions are on a 100 by 100 grid, and later cells cover earlier ones. The white cell must
    // come before the cell at 53, 11.7, which is inset by 1.7 units on each side and leaves the
    // white showing as a ring.
    static constexpr Cell cells[] = {
        {0, 0, 100, 100, 22.5, 0x4E5767, 0x181A27, false},    {10, 10, 38.6, 80, 5.5, 0x9BB5FF, 0x4A6CCD, false},
        {51.3, 10, 38.7, 34.6, 5.5, 0xFFFFFF, 0xFFFFFF, true}, {53, 11.7, 35.3, 31.2, 4, 0xF9A09A, 0xD55962, false},
        {51.3, 47.4, 20.3, 42.6, 5, 0x92DDA6, 0x35AD72, false}, {74, 47.4, 16, 18.2, 4.5, 0xF2BC78, 0xCF9442, false},
        {74, 68.2, 16, 21.8, 4.5, 0x6EE2F8, 0x15A6CE, false},
    };
    const double side = std::min(square.width(), square.height());
    const double unit = side / 100;
    // Centres the mark: in a 200 by 100 rectangle the side is 100 and the mark starts 50 from the
    // left.
    const QPointF origin(square.center().x() - side / 2, square.center().y() - side / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Cell& cell : cells) {
        const QRectF rect(origin.x() + cell.x * unit, origin.y() + cell.y * unit, cell.width * unit, cell.height * unit);
        const QBrush brush = cell.isWhite ? QBrush(Qt::white) : QBrush(verticalGradient(rect, cell.top, cell.bottom));
        fillRounded(painter, rect, cell.radius * unit, brush);
    }
    painter.restore();
}

void PortraitPainter::paint(QPainter& painter, const PortraitLayout& layout, const MapScene* map, Appearance appearance) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintBackground(painter, QRectF(QPointF(0, 0), layout.canvas), appearance);

    if (map && !layout.map.isEmpty()) {
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(layout.map, layout.mapCornerRadius, layout.mapCornerRadius);
        // The clip is set before the translation because the frame is in canvas coordinates; set
        // afterwards, it would be shifted twice. The inner restore drops both, so patches and
        // texts are neither cut off nor displaced.
        painter.setClipPath(clip);
        painter.translate(layout.map.topLeft());
        MapScenePainter::paint(painter, *map, appearance, QColor());
        painter.restore();
    }

    const auto& kindColors = MapPalette::kindColors();
    // The kind's raw value is the index, so the colour table must follow the enum's values.
    for (const auto& patch : layout.patches)
        fillRounded(painter, patch.frame, patch.cornerRadius, kindColors[rawValue(patch.kind)].resolved(appearance));

    for (const auto& text : layout.texts) {
        painter.setFont(FontPortraitTextMeasurer::font(text.font));
        // Needed for each text: filling a patch leaves the painter with no pen, and text is drawn
        // with the pen.
        painter.setPen(inkColor(text.ink, appearance));
        painter.drawText(text.baseline, text.text);
    }

    if (!layout.mark.isEmpty()) paintMark(painter, layout.mark);
    painter.restore();
}

} // namespace ormivale
