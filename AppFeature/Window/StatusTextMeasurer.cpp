/*
 * Measures status bar texts with two fonts derived once, in the constructor, from the body font's
 * caption style; a changed body font therefore needs a new measurer.
 */
#include "AppFeature/Window/StatusTextMeasurer.hpp"

#include "AppFeature/Text/TextStyle.hpp"

#include <QFontMetricsF>

namespace ormivale {

FontStatusTextMeasurer::FontStatusTextMeasurer(const QFont& body, double buttonPadding)
    : caption_(textStyleFont(TextStyle::caption, body)), semibold_(caption_), buttonPadding_(buttonPadding) {
    // Copied from the caption font, so only the weight differs.
    semibold_.setWeight(QFont::DemiBold);
}

QFont FontStatusTextMeasurer::font(StatusFont font) const {
    return font == StatusFont::captionSemibold ? semibold_ : caption_;
}

double FontStatusTextMeasurer::width(const QString& text, StatusFont which) const {
    return QFontMetricsF(font(which)).horizontalAdvance(text);
}

} // namespace ormivale
