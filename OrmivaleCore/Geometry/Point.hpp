#pragma once

namespace ormivale {

// A point in the map's coordinate space, in points of double precision; y grows downwards.
struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

} // namespace ormivale
