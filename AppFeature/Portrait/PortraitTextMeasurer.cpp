/*
 * Turns a portrait font into a Qt font and measures single lines with it. Every measurement goes
 * through font() and one shared reference image, so results do not depend on the resolution of a
 * screen.
 */
#include "AppFeature/Portrait/PortraitTextMeasurer.hpp"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>

namespace ormivale {

namespace {

// The device the fonts are measured on: the same resolution as the images painted.
const QImage& referenceDevice() {
    // Built once, on first use, and then shared; only its resolution matters, so one pixel is
    // enough.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(FontPortraitTextMeasurer::dotsPerMeter);
        image.setDotsPerMeterY(FontPortraitTextMeasurer::dotsPerMeter);
        return image;
    }();
    return device;
}

QFont::Weight qtWeight(PortraitFont::Weight weight) {
    switch (weight) {
    case PortraitFont::Weight::regular: return QFont::Normal;
    case PortraitFont::Weight::medium: return QFont::Medium;
    case PortraitFont::Weight::semibold: return QFont::DemiBold;
    case PortraitFont::Weight::bold: return QFont::Bold;
    case PortraitFont::Weight::heavy: return QFont::Black;
    }
    return QFont::Normal;
}

} // namespace

QFont FontPortraitTextMeasurer::font(const PortraitFont& font) {
    // A size of 17 becomes 12.75 points, which at 96 dots per inch is 17 pixels, one per canvas
    // unit.
    QFont result = QGuiApplication::font();
    // Points at 96 dots per inch: 0.75 of a pixel.
    result.setPointSizeF(font.size * 0.75);
    result.setWeight(qtWeight(font.weight));
    // Hinting fits glyphs to the pixel grid and can change their widths with the scale; without
    // it, measured widths hold when the painter is scaled.
    result.setHintingPreference(QFont::PreferNoHinting);
    result.setStyleStrategy(QFont::PreferAntialias);
    return result;
}

double FontPortraitTextMeasurer::width(const QString& text, const PortraitFont& portraitFont) const {
    return QFontMetricsF(font(portraitFont), &referenceDevice()).horizontalAdvance(text);
}

double FontPortraitTextMeasurer::ascent(const PortraitFont& portraitFont) const {
    return QFontMetricsF(font(portraitFont), &referenceDevice()).ascent();
}

double FontPortraitTextMeasurer::descent(const PortraitFont& portraitFont) const {
    return QFontMetricsF(font(portraitFont), &referenceDevice()).descent();
}

} // namespace ormivale
