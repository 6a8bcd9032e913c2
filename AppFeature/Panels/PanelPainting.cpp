/*
 * Works out the fonts, colours and chip shapes of the panels from the widget's current font and
 * palette, so callers must ask again when those change.
 */
#include "AppFeature/Panels/PanelPainting.hpp"

#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Text/TextStyle.hpp"

#include <QPainter>
#include <QWidget>

namespace ormivale::panel {

QFont captionFont(const QWidget& widget) { return textStyleFont(TextStyle::caption, widget.font()); }

QColor secondaryText(const QWidget& widget) { return MapPalette::secondaryText(appearanceOf(widget.palette())); }

QColor textTint(const QWidget& widget, double opacity) {
    QColor colour = widget.palette().color(QPalette::WindowText);
    colour.setAlphaF(float(opacity));
    return colour;
}

QColor linkText(const QWidget& widget) {
    constexpr double readable = 4.5;
    const QColor background = widget.palette().color(QPalette::Window);
    QColor link = widget.palette().color(QPalette::Highlight);
    const bool lightens = appearanceOf(widget.palette()) == Appearance::dark;
    // Each step changes the brightness by about 4%. The step limit ends the loop when the contrast
    // cannot be reached this way: lighter() multiplies the brightness, so black stays black.
    for (int step = 0; step < 100 && MapPalette::contrastRatio(link, background) < readable; ++step)
        link = lightens ? link.lighter(104) : link.darker(104);
    return link;
}

void fillChip(QPainter& painter, const QRectF& bounds, const QColor& fill, const QColor& border) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(bounds, 5, 5);
    // The default border is an invalid colour, which means none.
    if (border.isValid()) {
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel inwards, a pen one pixel wide stays inside the bounds; the radius shrinks
        // to match.
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
    }
    painter.restore();
}

} // namespace ormivale::panel

namespace ormivale::panel {
// The wrapper makes Qt read the text as rich text, so the escaped "&lt;b&gt;" shows as "<b>".
QString plainToolTip(const QString& text) { return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>"); }
} // namespace ormivale::panel
