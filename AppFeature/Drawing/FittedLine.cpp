/*
 * Finds a name line that fits a width: the whole text if possible, else a middle shortening found
 * by bisection over the number of characters to keep.
 */
#include "AppFeature/Drawing/FittedLine.hpp"

#include "AppFeature/Drawing/NameShortening.hpp"
#include "AppFeature/Text/Graphemes.hpp"

namespace ormivale {

std::optional<FittedLine> FittedLine::make(const QString& text, double width, bool isShortened,
                                           const MapTextMeasurer& measurer) {
    const auto line = [&](const QString& candidate) {
        return FittedLine{candidate, measurer.width(candidate, MapFont::name), measurer.ascent(MapFont::name),
                          measurer.descent(MapFont::name)};
    };
    FittedLine whole = line(text);
    if (whole.width <= width) return whole;
    if (!isShortened) return std::nullopt;

    const int count = int(Graphemes(text).count());
    // With 8 characters least is 6 and most is 5, so nothing is tried; 9 allow only 6, and 20
    // allow 10 to 17.
    const int least = count + 1 < 12 ? 6 : count + 1 < 26 ? (count + 1) / 2 : 12;
    const int most = count - 3;
    if (most < least) return std::nullopt;

    std::optional<FittedLine> best;
    int bestVisible = 0;
    int low = least;
    int high = most;
    while (low <= high) {
        const int keeping = (low + high) / 2;
        const ShortenedText shortened = shortenedInTheMiddle(text, keeping);
        FittedLine candidate = line(shortened.text);
        if (candidate.width <= width) {
            // A fit is remembered and more characters are tried, which relies on width growing
            // with the count kept.
            best = std::move(candidate);
            bestVisible = shortened.visibleCount;
            low = keeping + 1;
        } else {
            high = keeping - 1;
        }
    }
    // The shortening reports its own visible count, and that count must reach the minimum, not the
    // one asked for.
    if (!best || bestVisible < least) return std::nullopt;
    return best;
}

} // namespace ormivale
