#pragma once

namespace ormivale {

// Linear-light sRGB. Before gamut mapping a channel may lie outside 0…1.
struct LinearSRGB {
    double red = 0;
    double green = 0;
    double blue = 0;

    struct Encoded {
        double red;
        double green;
        double blue;
    };

    // The linear colour of three sRGB-encoded components; the inverse of encoded(). Not clamped.
    static LinearSRGB fromEncoded(double red, double green, double blue);

    // The gamma-encoded components, each clamped to 0…1 first.
    Encoded encoded() const;

    // Inside the gamut with a small tolerance, so that conversions rounding just past an edge count.
    bool isInGamut() const;

    bool operator==(const LinearSRGB&) const = default;
};

} // namespace ormivale
