/*
 * Turns polar colours into linear sRGB by way of OKLab, reducing chroma when the result falls
 * outside the gamut, and hashes them by value.
 */
#include "AppFeature/Drawing/OKLCH.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ormivale {

OKLab OKLCH::oklab() const {
    const double radians = hue * std::numbers::pi / 180;
    return {lightness, chroma * std::cos(radians), chroma * std::sin(radians)};
}

LinearSRGB OKLCH::linearSRGB() const {
    const LinearSRGB direct = oklab().linearSRGB();
    if (direct.isInGamut()) return direct;

    // Bisection: low rises to each chroma that fits and high drops to each that doesn't, so 24
    // halvings narrow the gap to chroma / 2^24.
    double low = 0;
    double high = chroma;
    for (int step = 0; step < 24; ++step) {
        const double middle = (low + high) * 0.5;
        if (OKLCH{lightness, middle, hue}.oklab().linearSRGB().isInGamut()) low = middle;
        else high = middle;
    }
    const LinearSRGB fitted = OKLCH{lightness, low, hue}.oklab().linearSRGB();
    // If no chroma fitted, low is still 0 and the gray is clamped here.
    const auto clamp = [](double c) { return c <= 0 ? 0.0 : std::min(c, 1.0); };
    return {clamp(fitted.red), clamp(fitted.green), clamp(fitted.blue)};
}

} // namespace ormivale

size_t std::hash<ormivale::OKLCH>::operator()(const ormivale::OKLCH& colour) const noexcept {
    // +0.0 folds -0 into 0 so that equal values hash equally.
    size_t seed = std::hash<double>{}(colour.lightness + 0.0);
    // Mixing in the shifted seed makes the order of the parts count.
    for (const double part : {colour.chroma, colour.hue}) {
        seed ^= std::hash<double>{}(part + 0.0) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
}
