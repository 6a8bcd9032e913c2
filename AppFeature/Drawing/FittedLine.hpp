#pragma once

#include "AppFeature/Drawing/MapTextMeasurer.hpp"

#include <QString>

#include <optional>

namespace ormivale {

// One measured name line that fits a width, in the map's name font.
struct FittedLine {
    QString text;
    double width = 0;
    double ascent = 0;
    double descent = 0;

    // The text when it fits whole; else, when shortening is allowed, the longest shortening in
    // the middle that fits and keeps at least half the characters (6 to 12 of them). Names of
    // 8 characters or fewer are never shortened.
    static std::optional<FittedLine> make(const QString& text, double width, bool isShortened,
                                          const MapTextMeasurer& measurer);

    bool operator==(const FittedLine&) const = default;
};

} // namespace ormivale
