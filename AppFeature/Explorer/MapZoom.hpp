#pragma once

#include "Architecture/Testing/FieldPrinter.hpp"
#include "OrmivaleCore/Geometry/Point.hpp"
#include "OrmivaleCore/Geometry/Rect.hpp"
#include "OrmivaleCore/Geometry/Size.hpp"

#include <cstdint>

namespace ormivale {

// One zoom animation of the map: where the whole new map is drawn when the animation begins,
// in unit coordinates of the view ((0, 0) top left, (1, 1) bottom right; a zoom out starts
// larger than the view), and a counter that makes every zoom a new animation.
struct MapZoom {
    // a, b, c, d, tx, ty as in every 2-D graphics library: (x, y) → (a x + c y + tx, b x + d y + ty).
    struct Transform {
        double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
        Point apply(Point point) const { return {a * point.x + c * point.y + tx, b * point.x + d * point.y + ty}; }
        bool operator==(const Transform&) const = default;
    };

    Rect start;
    int64_t count = 0;

    // Where every animation ends: the whole view.
    static constexpr Rect inPlace{0, 0, 1, 1};

    // Zooming into the folder whose frame (view points) was `frame` in a map of `size`.
    static MapZoom into(const Rect& frame, Size size, int64_t count);
    // Zooming out of the folder whose frame is `frame` in the new, outer map of `size`.
    static MapZoom outOf(const Rect& frame, Size size, int64_t count);
    // `start` read as relative to `rect`, so a zoom arriving mid-animation continues from where
    // the map is now (the field already holds the name `start`).
    Rect startFrom(const Rect& rect) const;
    // Draws the whole map of `size` into the unit rectangle `placing`.
    static Transform transform(const Rect& placing, Size size);

    bool operator==(const MapZoom&) const = default;
    void describe(FieldPrinter& p) const { p.field("start", start).field("count", count); }
};

} // namespace ormivale
