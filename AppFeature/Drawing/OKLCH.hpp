#pragma once

#include "AppFeature/Drawing/LinearSRGB.hpp"
#include "AppFeature/Drawing/OKLab.hpp"

#include <cstddef>
#include <functional>

namespace ormivale {

// A colour in OKLCH: OKLab lightness, chroma (0 is gray) and hue in degrees.
struct OKLCH {
    double lightness = 0;
    double chroma = 0;
    double hue = 0;

    OKLab oklab() const;

    // Converted to linear sRGB; a colour outside the gamut keeps its lightness and hue and loses
    // just enough chroma to fit, then is clamped.
    LinearSRGB linearSRGB() const;

    bool operator==(const OKLCH&) const = default;
};

} // namespace ormivale

template <>
struct std::hash<ormivale::OKLCH> {
    size_t operator()(const ormivale::OKLCH& colour) const noexcept;
};
