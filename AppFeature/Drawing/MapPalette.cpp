/*
 * Turns designs given as lightness, chroma and hue into ready light and dark colours, and measures
 * how well a text stands out from a background. The lists sit in function-local statics, so
 * conversion runs on the first call and later calls return a reference to the same array. Folder
 * tint colours are derived from the folder tint designs, and backgroundFor calls contrastRatio
 * again after each small change.
 */
#include "AppFeature/Drawing/MapPalette.hpp"

#include "AppFeature/Drawing/LinearSRGB.hpp"

#include <algorithm>

namespace ormivale {

namespace {

// The dark design is the light one 0.03 darker, same chroma and hue.
MapColor darkened(double lightness, double chroma, double hue) {
    return {{lightness, chroma, hue}, {lightness - 0.03, chroma, hue}};
}

// Keeps the order, so a design's index is also its colour's index.
template <size_t N>
std::array<AppearanceColor, N> colors(const std::array<MapColor, N>& designs) {
    std::array<AppearanceColor, N> result;
    for (size_t index = 0; index < N; ++index) result[index] = designs[index].color();
    return result;
}

} // namespace

const std::array<AppearanceColor, fileKindCount>& MapPalette::kindColors() {
    // Position carries the meaning: rows must follow the kinds' raw values, and two swapped rows
    // would still compile.
    static const auto colours = colors(std::array<MapColor, fileKindCount>{
        darkened(0.640, 0.102, 253), // apps
        darkened(0.810, 0.067, 292), // video
        darkened(0.721, 0.141, 36),  // images
        darkened(0.794, 0.129, 85),  // audio
        darkened(0.866, 0.155, 121), // documents
        darkened(0.875, 0.080, 215), // archives
        darkened(0.659, 0.129, 352), // disk images
        darkened(0.702, 0.124, 154), // code
        darkened(0.653, 0.109, 81),  // support files
        darkened(0.695, 0.173, 307), // caches
        darkened(0.719, 0.016, 193), // other
    });
    return colours;
}

const std::array<AppearanceColor, changeStepCount>& MapPalette::changeColors() {
    // Shrinking in violet, growing in orange, chroma rising with the change; unchanged near-white.
    static const auto colours = colors(std::array<MapColor, changeStepCount>{
        darkened(0.653, 0.171, 296),
        darkened(0.765, 0.114, 296),
        darkened(0.878, 0.057, 296),
        darkened(0.990, 0, 0),
        darkened(0.897, 0.050, 49),
        darkened(0.803, 0.100, 49),
        darkened(0.710, 0.150, 49),
        darkened(0.691, 0.057, 166),
    });
    return colours;
}

// Index 0 is depth 1. Lightness moves in even steps: down by 0.044 from 0.925 to 0.793 in light,
// up by 0.04 from 0.24 to 0.36 in dark.
const std::array<MapColor, 4>& MapPalette::folderTints() {
    // Light tints darken with depth, dark ones lighten.
    static const std::array<MapColor, 4> tints = {
        MapColor{{0.925, 0.03, 188}, {0.24, 0.012, 188}},
        MapColor{{0.881, 0.03, 188}, {0.28, 0.012, 188}},
        MapColor{{0.837, 0.03, 188}, {0.32, 0.012, 188}},
        MapColor{{0.793, 0.03, 188}, {0.36, 0.012, 188}},
    };
    return tints;
}

const std::array<AppearanceColor, 4>& MapPalette::folderTintColors() {
    static const auto colours = colors(folderTints());
    return colours;
}

const AppearanceColor& MapPalette::folderEdge() {
    static const AppearanceColor colour = AppearanceColor::fromRGB(0xC9CCD1, 0x111111);
    return colour;
}

const AppearanceColor& MapPalette::dimmedDivider() { return folderEdge(); }

const AppearanceColor& MapPalette::freeSpace() {
    static const AppearanceColor colour = AppearanceColor::fromRGB(0xFFFFFF, 0x1E1E1E);
    return colour;
}

double MapPalette::contrastRatio(const QColor& first, const QColor& second) {
    const auto luminance = [](const QColor& colour) {
        const LinearSRGB linear = LinearSRGB::fromEncoded(colour.redF(), colour.greenF(), colour.blueF());
        return 0.2126 * linear.red + 0.7152 * linear.green + 0.0722 * linear.blue;
    };
    const double a = luminance(first), b = luminance(second);
    // The brighter one goes on top, so argument order does not matter. White on black gives 1.05 /
    // 0.05 = 21; the 0.05 also keeps black from dividing by zero.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor MapPalette::backgroundFor(const QColor& text, QColor background, double ratio) {
    const bool darkens = text.lightnessF() >= background.lightnessF();
    // The cap ends the loop when the ratio cannot be reached, such as one above 21; the last
    // background tried is then returned.
    for (int step = 0; step < 100 && contrastRatio(text, background) < ratio; ++step)
        background = darkens ? background.darker(104) : background.lighter(104);
    return background;
}

QColor MapPalette::secondaryText(Appearance appearance, Contrast contrast) {
    const bool dark = appearance == Appearance::dark;
    const float white = dark ? 1.0F : 0.0F;
    float alpha = dark ? 0.7F : 0.65F;
    // High contrast raises only the alpha; the text stays translucent black or white.
    if (contrast == Contrast::high) alpha = dark ? 0.85F : 0.8F;
    return QColor::fromRgbF(white, white, white, alpha);
}

} // namespace ormivale
