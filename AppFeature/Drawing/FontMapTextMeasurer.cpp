/*
 * Defines the font of each kind of map text and measures with metrics made once in the
 * constructor. An existing measurer therefore keeps its metrics when the application font changes
 * later.
 */
#include "AppFeature/Drawing/FontMapTextMeasurer.hpp"

#include <QGuiApplication>

namespace ormivale {

QFont FontMapTextMeasurer::font(MapFont kind) {
    // Family and other attributes come from the application font; only pixel size and weight are
    // replaced below.
    QFont result = QGuiApplication::font();
    switch (kind) {
    case MapFont::name:
        result.setPixelSize(11);
        result.setWeight(QFont::DemiBold);
        break;
    case MapFont::size:
        // Digits of the usual sans fonts are already of equal width.
        result.setPixelSize(10);
        result.setWeight(QFont::Normal);
        break;
    case MapFont::freeSpaceAmount:
        result.setPixelSize(22);
        result.setWeight(QFont::DemiBold);
        break;
    case MapFont::freeSpaceCaption:
        result.setPixelSize(11);
        result.setWeight(QFont::DemiBold);
        break;
    }
    return result;
}

// The order must match the numeric values of MapFont, because width, ascent and descent index the
// array by casting the kind; a swapped entry would measure with the wrong font.
FontMapTextMeasurer::FontMapTextMeasurer()
    : metrics_{QFontMetricsF(font(MapFont::name)), QFontMetricsF(font(MapFont::size)),
               QFontMetricsF(font(MapFont::freeSpaceAmount)), QFontMetricsF(font(MapFont::freeSpaceCaption))} {}

double FontMapTextMeasurer::width(const QString& text, MapFont font) const {
    return metrics_[size_t(font)].horizontalAdvance(text);
}

double FontMapTextMeasurer::ascent(MapFont font) const { return metrics_[size_t(font)].ascent(); }

double FontMapTextMeasurer::descent(MapFont font) const { return metrics_[size_t(font)].descent(); }

} // namespace ormivale
