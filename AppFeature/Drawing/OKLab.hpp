#pragma once

#include "AppFeature/Drawing/LinearSRGB.hpp"

namespace ormivale {

// A colour in the OKLab space: lightness and the two opponent axes.
struct OKLab {
    double lightness = 0;
    double a = 0;
    double b = 0;

    // The published inverse transform, without clamping.
    LinearSRGB linearSRGB() const;

    bool operator==(const OKLab&) const = default;
};

} // namespace ormivale
