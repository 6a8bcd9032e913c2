#pragma once

namespace ormivale {

// A width and a height in points; either may be negative, as with a rectangle built from a drag.
struct Size {
    double width = 0;
    double height = 0;

    bool operator==(const Size&) const = default;
};

} // namespace ormivale
