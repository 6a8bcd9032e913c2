/*
 * Converts colours between linear light and sRGB encoding, one channel at a time, and tests them
 * against the gamut.
 */
#include "AppFeature/Drawing/LinearSRGB.hpp"

#include <cmath>

namespace ormivale {

namespace {

double encode(double c) {
    // 1.2 encodes like 1 and -0.1 like 0, while a linear 0.5 becomes about 0.735.
    if (c <= 0) c = 0;
    else if (c > 1) c = 1;
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

double decode(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// 1.00005 still passes; encode then clamps it to 1.
bool channelInGamut(double c) { return c >= -0.0001 && c <= 1.0001; }

} // namespace

LinearSRGB LinearSRGB::fromEncoded(double red, double green, double blue) {
    return {decode(red), decode(green), decode(blue)};
}

LinearSRGB::Encoded LinearSRGB::encoded() const { return {encode(red), encode(green), encode(blue)}; }

bool LinearSRGB::isInGamut() const { return channelInGamut(red) && channelInGamut(green) && channelInGamut(blue); }

} // namespace ormivale
