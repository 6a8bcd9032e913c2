#pragma once

#include "AppFeature/Drawing/AppearanceColor.hpp"
#include "AppFeature/Drawing/OKLCH.hpp"

namespace ormivale {

// A fixed colour designed in OKLCH, once for each appearance.
struct MapColor {
    OKLCH light;
    OKLCH dark;

    // Both values converted to sRGB now; callers keep the result rather than converting per frame.
    AppearanceColor color() const;

    bool operator==(const MapColor&) const = default;
};

// The sRGB colour of one OKLCH value, gamut-mapped and encoded.
QColor srgbColor(const OKLCH& colour);

} // namespace ormivale

template <>
struct std::hash<ormivale::MapColor> {
    size_t operator()(const ormivale::MapColor& colour) const noexcept {
        const size_t light = std::hash<ormivale::OKLCH>{}(colour.light);
        return light ^ (std::hash<ormivale::OKLCH>{}(colour.dark) + 0x9e3779b97f4a7c15ULL + (light << 6) + (light >> 2));
    }
};
