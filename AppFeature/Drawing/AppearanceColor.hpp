#pragma once

#include "AppFeature/Drawing/Appearance.hpp"

#include <QColor>

namespace ormivale {

// A colour prepared for both appearances; resolving it converts nothing.
struct AppearanceColor {
    QColor light;
    QColor dark;

    const QColor& resolved(Appearance appearance) const { return appearance == Appearance::dark ? dark : light; }

    // A colour given as 24-bit sRGB values 0xRRGGBB.
    static AppearanceColor fromRGB(unsigned light, unsigned dark);

    bool operator==(const AppearanceColor&) const = default;
};

} // namespace ormivale
