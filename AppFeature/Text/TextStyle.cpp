/*
 * Derives each interface font from the body font by a fixed ratio, with large titles and headlines
 * in bold.
 */
#include "AppFeature/Text/TextStyle.hpp"

#include <cmath>

namespace ormivale {
namespace {

// Sizes relative to a 13-pixel body text.
double ratio(TextStyle style) {
    switch (style) {
    case TextStyle::largeTitle: return 26.0 / 13;
    case TextStyle::title: return 22.0 / 13;
    case TextStyle::headline: return 1;
    case TextStyle::body: return 1;
    case TextStyle::callout: return 12.0 / 13;
    case TextStyle::caption: return 10.0 / 13;
    }
    return 1;
}

} // namespace

QFont textStyleFont(TextStyle style, const QFont& body) {
    QFont font = body;
    // A QFont sized in points reports a pixel size of -1, so each unit is scaled as itself. A
    // 15-pixel body gives a callout of lround(13.85) = 14.
    if (body.pixelSize() > 0) font.setPixelSize(int(std::lround(body.pixelSize() * ratio(style))));
    else font.setPointSizeF(body.pointSizeF() * ratio(style));
    if (style == TextStyle::largeTitle || style == TextStyle::headline) font.setBold(true);
    return font;
}

} // namespace ormivale
