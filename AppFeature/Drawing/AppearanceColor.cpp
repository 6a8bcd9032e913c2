/*
 * Turns packed 24-bit values into pairs of opaque colours.
 */
#include "AppFeature/Drawing/AppearanceColor.hpp"

namespace ormivale {

namespace {

QColor rgb(unsigned value) {
    // 0xFF8000 gives 1.0, about 0.502 and 0; bits above the lowest 24 are ignored.
    return QColor::fromRgbF(float(((value >> 16) & 0xFF) / 255.0), float(((value >> 8) & 0xFF) / 255.0),
                            float((value & 0xFF) / 255.0), 1.0F);
}

} // namespace

AppearanceColor AppearanceColor::fromRGB(unsigned light, unsigned dark) { return {rgb(light), rgb(dark)}; }

} // namespace ormivale
