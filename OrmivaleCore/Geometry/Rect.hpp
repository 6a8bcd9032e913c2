#pragma once

#include "OrmivaleCore/Geometry/Point.hpp"
#include "OrmivaleCore/Geometry/Size.hpp"

#include <iosfwd>

namespace ormivale {

// An axis-aligned rectangle: an origin and a size that may be negative. Every reading goes through
// the standardised form (non-negative width and height), so (10, 0, −4, 2) and (6, 0, 4, 2) are
// the same place. The null rectangle (what insetting past nothing gives) has an infinite origin
// and reads width and height 0; it contains no point and equals only itself.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point origin, Size size) : origin(origin), size(size) {}
    constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    static Rect null();

    bool isNull() const;
    // Null, or without area.
    bool isEmpty() const;

    double width() const;
    double height() const;
    double minX() const;
    double minY() const;
    double maxX() const;
    double maxY() const;
    double midX() const;
    double midY() const;

    // The same place with non-negative width and height; the null rectangle stays null.
    Rect standardized() const;
    // Moves every edge inward by dx and dy (outward when negative); null when the result would
    // have a negative width or height.
    Rect insetBy(double dx, double dy) const;
    // Includes the minimum edges and excludes the maximum ones, so rectangles that share an
    // edge never both contain a point on it.
    bool contains(Point point) const;
    bool intersects(const Rect& other) const;

    // Equal when the standardised rectangles are equal; null equals null.
    bool operator==(const Rect& other) const;
};

std::ostream& operator<<(std::ostream& stream, const Rect& rect);

} // namespace ormivale
