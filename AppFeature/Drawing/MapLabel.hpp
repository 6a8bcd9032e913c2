#pragma once

#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Drawing/FittedLine.hpp"
#include "AppFeature/Drawing/MapTextMeasurer.hpp"
#include "AppFeature/Drawing/PlacedText.hpp"

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace ormivale {

// A text on the map: a folder's header line (name, then size beside it) or a cell's label
// (name, size below). Names are display texts already.
struct MapLabel {
    std::vector<QString> names; // candidate name lines, most preferred first
    QString size;
    QRectF frame; // layout coordinates while the drawing collects labels
    bool isHeader = false;
    bool isDimmed = false;

    // Cell labels smaller than this in view points show nothing.
    static constexpr double minimumCellWidth = 40;
    static constexpr double minimumCellHeight = 38;

    // The header lines of a chain of folders, outermost first: all names joined by " › ", then
    // the first and last around "…" when there are more than two, then the first alone.
    static std::vector<QString> headerNames(const std::vector<QString>& chain);

    // `names`, then the last name without its extension when it has one.
    std::vector<QString> wholeNames() const;

    // The first candidate that fits whole.
    static std::optional<FittedLine> wholeName(const std::vector<QString>& candidates, double width,
                                               const MapTextMeasurer& measurer);

    // The best name line for a width: a whole candidate, else the last name shortened in the middle.
    std::optional<FittedLine> fittedName(double width, const MapTextMeasurer& measurer) const;

    // The lines to draw for the label in a view rectangle: none, a name alone, or name and size.
    std::vector<PlacedText> placed(const QRectF& rect, Appearance appearance, const MapTextMeasurer& measurer) const;

    bool operator==(const MapLabel&) const = default;
};

} // namespace ormivale
