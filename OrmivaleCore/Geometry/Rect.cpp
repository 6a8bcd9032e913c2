/*
 * Gives a rectangle one meaning whatever the signs of its size. The edge readings work from the
 * raw origin and size, and the tests, insets and equality build on those edges or on a
 * standardised copy. An infinite origin coordinate marks null, which most operations rule out
 * first; the minimum and maximum edges do not, and read infinity for the value null() makes.
 */
#include "OrmivaleCore/Geometry/Rect.hpp"

#include <cmath>
#include <limits>
#include <ostream>

namespace ormivale {

namespace {
constexpr double infinity = std::numeric_limits<double>::infinity();
}

Rect Rect::null() { return Rect(infinity, infinity, 0, 0); }

bool Rect::isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }

bool Rect::isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

double Rect::width() const { return isNull() ? 0 : std::fabs(size.width); }
double Rect::height() const { return isNull() ? 0 : std::fabs(size.height); }

// With origin 10 and width −4, the minimum is 10 − 4 = 6 and the maximum is 10.
double Rect::minX() const { return size.width < 0 ? origin.x + size.width : origin.x; }
double Rect::minY() const { return size.height < 0 ? origin.y + size.height : origin.y; }
double Rect::maxX() const { return size.width < 0 ? origin.x : origin.x + size.width; }
double Rect::maxY() const { return size.height < 0 ? origin.y : origin.y + size.height; }
double Rect::midX() const { return minX() + width() / 2; }
double Rect::midY() const { return minY() + height() / 2; }

Rect Rect::standardized() const {
    if (isNull()) return null();
    return Rect(minX(), minY(), width(), height());
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull()) return null();
    const Rect r = standardized();
    const double width = r.size.width - 2 * dx;
    const double height = r.size.height - 2 * dy;
    // Zero is kept: width 4 inset by 2 is empty but not null, while 3 gives −2 and null. NaN
    // passes both "<" tests, so it needs its own.
    if (width < 0 || height < 0 || std::isnan(width) || std::isnan(height)) return null();
    return Rect(r.origin.x + dx, r.origin.y + dy, width, height);
}

bool Rect::contains(Point point) const {
    if (isEmpty()) return false;
    return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
}

bool Rect::intersects(const Rect& other) const {
    if (isEmpty() || other.isEmpty()) return false;
    // Strict comparisons: spans 0 to 4 and 4 to 8 only touch, so they do not intersect.
    return minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() && other.minY() < maxY();
}

bool Rect::operator==(const Rect& other) const {
    if (isNull() || other.isNull()) return isNull() && other.isNull();
    const Rect a = standardized();
    const Rect b = other.standardized();
    return a.origin == b.origin && a.size == b.size;
}

std::ostream& operator<<(std::ostream& stream, const Rect& rect) {
    if (rect.isNull()) return stream << "(null)";
    // Prints the raw fields, so two equal rectangles may print differently.
    return stream << "(" << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << ", " << rect.size.height
                  << ")";
}

} // namespace ormivale
