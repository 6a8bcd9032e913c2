/*
 * Converts OKLab to linear sRGB through two linear steps with a cube between them.
 */
#include "AppFeature/Drawing/OKLab.hpp"

namespace ormivale {

LinearSRGB OKLab::linearSRGB() const {
    const double lPrime = lightness + 0.3963377774 * a + 0.2158037573 * b;
    const double mPrime = lightness - 0.1055613458 * a - 0.0638541728 * b;
    const double sPrime = lightness - 0.0894841775 * a - 1.2914855480 * b;
    // Cubing keeps the sign, so out-of-gamut colours stay detectable. With a and b 0, lightness
    // 0.5 gives 0.125 in every channel.
    const double l = lPrime * lPrime * lPrime;
    const double m = mPrime * mPrime * mPrime;
    const double s = sPrime * sPrime * sPrime;
    return {
        +4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
        -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
        -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s,
    };
}

} // namespace ormivale
