#include "AppFeature/Drawing/MapColor.hpp"

namespace ormivale {

QColor srgbColor(const OKLCH& colour) {
    const LinearSRGB::Encoded encoded = colour.linearSRGB().encoded();
    // Full double precision: QColor keeps 16 bits a channel, finer than any display.
    return QColor::fromRgbF(float(encoded.red), float(encoded.green), float(encoded.blue), 1.0F);
}

AppearanceColor MapColor::color() const { return {srgbColor(light), srgbColor(dark)}; }

} // namespace ormivale
