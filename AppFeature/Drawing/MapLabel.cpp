/*
 * Chooses which form of a name a map label shows and computes the baseline points of its texts.
 * placed() handles headers and cells apart, but both try whole names in list order before a
 * shortened one. An empty result means that there is no room for a label.
 */
#include "AppFeature/Drawing/MapLabel.hpp"

#include "AppFeature/Drawing/NameShortening.hpp"

namespace ormivale {

namespace {

constexpr double sideMargin = 7;
constexpr double sizeGap = 6;

QColor gray(bool white, double alpha) {
    const float value = white ? 1.0F : 0.0F;
    return QColor::fromRgbF(value, value, value, float(alpha));
}

} // namespace

// Folders A, B and C give "A › B › C", "A › … › C" and "A", from most to least telling. Two
// folders skip the middle form, which would leave nothing out, and an empty chain gives one empty
// string, so the result always has an entry.
std::vector<QString> MapLabel::headerNames(const std::vector<QString>& chain) {
    if (chain.empty()) return {QString()};
    const QString separator = QStringLiteral(" \u203A ");
    QString all = chain.front();
    for (size_t index = 1; index < chain.size(); ++index) all += separator + chain[index];
    std::vector<QString> lines{all};
    if (chain.size() > 2) lines.push_back(chain.front() + separator + QChar(u'\u2026') + separator + chain.back());
    if (chain.size() >= 2) lines.push_back(chain.front());
    return lines;
}

std::vector<QString> MapLabel::wholeNames() const {
    std::vector<QString> result = names;
    if (!names.empty()) {
        // Added at the end, so the name without its extension is tried only after the full names
        // fail.
        if (auto shorter = withoutExtension(names.back())) result.push_back(std::move(*shorter));
    }
    return result;
}

std::optional<FittedLine> MapLabel::wholeName(const std::vector<QString>& candidates, double width,
                                              const MapTextMeasurer& measurer) {
    for (const QString& candidate : candidates) {
        if (auto line = FittedLine::make(candidate, width, false, measurer)) return line;
    }
    return std::nullopt;
}

std::optional<FittedLine> MapLabel::fittedName(double width, const MapTextMeasurer& measurer) const {
    if (auto line = wholeName(wholeNames(), width, measurer)) return line;
    if (names.empty()) return std::nullopt;
    // Only the last name is shortened, with its extension; in a list from headerNames that is the
    // first folder's name.
    return FittedLine::make(names.back(), width, true, measurer);
}

std::vector<PlacedText> MapLabel::placed(const QRectF& rect, Appearance appearance,
                                         const MapTextMeasurer& measurer) const {
    const bool dark = appearance == Appearance::dark;
    const double usableWidth = rect.width() - 2 * sideMargin;
    const double sizeWidth = measurer.width(size, MapFont::size);

    if (isHeader) {
        const QColor nameColor = gray(dark, 0.85);
        const auto baselineOf = [&](const FittedLine& line) {
            // Centres the span from ascent to descent: with an ascent of 10 and a descent of 4 the
            // baseline lies 3 below the middle, leaving 7 on each side.
            return QPointF(rect.left() + sideMargin, rect.center().y() + (line.ascent - line.descent) / 2);
        };
        // The first choice is a whole name with the size beside it. In a header 100 wide with a
        // size text of 30, the name may take 100 - 14 - 30 - 6 = 50.
        if (auto line = wholeName(names, usableWidth - sizeWidth - sizeGap, measurer)) {
            const double sizeTop = rect.center().y() - measurer.height(MapFont::size) / 2;
            return {
                {line->text, MapFont::name, baselineOf(*line), nameColor},
                {size, MapFont::size,
                 QPointF(rect.left() + sideMargin + line->width + sizeGap, sizeTop + measurer.ascent(MapFont::size)),
                 gray(dark, 0.62)},
            };
        }
        // The size is given up before the name is shortened: the whole names are tried again over
        // the full usable width, and only then a shortening.
        if (auto line = fittedName(usableWidth, measurer)) return {{line->text, MapFont::name, baselineOf(*line), nameColor}};
        return {};
    }

    // White text is used only on dimmed cells in the dark appearance; cells that are not dimmed
    // get black text in both appearances.
    const bool white = isDimmed && dark;
    const double nameAlpha = !isDimmed ? 0.9 : dark ? 1.0 : 0.85;
    const double sizeAlpha = !isDimmed ? 0.8 : dark ? 0.9 : 0.62;
    if (rect.width() < minimumCellWidth || rect.height() < minimumCellHeight) return {};
    // Unlike a header, a cell shows name and size together or nothing, so a size that does not fit
    // drops the whole label.
    if (sizeWidth > usableWidth) return {};
    const auto line = fittedName(usableWidth, measurer);
    if (!line) return {};
    // The size line starts at a fixed 20 below the cell's top, whatever the height of the name
    // font, so a larger name font could run into it.
    return {
        {line->text, MapFont::name, QPointF(rect.left() + sideMargin, rect.top() + sideMargin + line->ascent),
         gray(white, nameAlpha)},
        {size, MapFont::size, QPointF(rect.left() + sideMargin, rect.top() + 20 + measurer.ascent(MapFont::size)),
         gray(white, sizeAlpha)},
    };
}

} // namespace ormivale
