#pragma once

#include "OrmivaleCore/Geometry/Rect.hpp"

#include <span>
#include <vector>

namespace ormivale {

// The squarified placement every treemap in the program uses, and what counts as drawn.
struct TreemapLayout {
    TreemapLayout() = delete;

    static constexpr double minimumVisibleSide = 1;

    // One frame per value, in the order given (callers pass sizes largest first; nothing is
    // sorted). Only the leading run of positive values is placed, in rows whose worst aspect ratio
    // is kept low; every other value, and every value when there is no area or no positive total,
    // keeps the zero rectangle.
    static std::vector<Rect> squarify(std::span<const double> values, const Rect& rect);
    // Both sides at least one point.
    static bool isVisible(const Rect& rect);
};

} // namespace ormivale
