/*
 * Converts folder frames in view points to unit rectangles, and those to drawing transforms; into
 * divides by the map's size and outOf by the frame, so neither may be zero.
 */
#include "AppFeature/Explorer/MapZoom.hpp"

namespace ormivale {

MapZoom MapZoom::into(const Rect& frame, Size size, int64_t count) {
    const Rect f = frame.standardized();
    return {Rect(f.minX() / size.width, f.minY() / size.height, f.width() / size.width, f.height() / size.height),
            count};
}

// The inverse of into: in a 100 by 100 map, frame (50, 0, 50, 100) gives (-1, 0, 2, 1), which
// spreads that frame over the whole view.
MapZoom MapZoom::outOf(const Rect& frame, Size size, int64_t count) {
    const Rect f = frame.standardized();
    return {Rect(-f.minX() / f.width(), -f.minY() / f.height(), size.width / f.width(), size.height / f.height()),
            count};
}

Rect MapZoom::startFrom(const Rect& rect) const {
    const Rect r = rect.standardized();
    const Rect s = start.standardized();
    return Rect(r.minX() + r.width() * s.minX(), r.minY() + s.minY() * r.height(), s.width() * r.width(),
                s.height() * r.height());
}

MapZoom::Transform MapZoom::transform(const Rect& placing, Size size) {
    const Rect r = placing.standardized();
    return Transform{r.width(), 0, 0, r.height(), r.minX() * size.width, r.minY() * size.height};
}

} // namespace ormivale
