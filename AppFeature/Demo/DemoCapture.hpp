#pragma once

#include "OrmivaleCore/Geometry/Point.hpp"
#include "OrmivaleCore/Geometry/Rect.hpp"
#include "OrmivaleCore/Geometry/Size.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace ormivale {

// The geometry of recording a demo: which on-screen windows one frame shows, the rectangle the
// frame covers, and the canvas that holds frames of different areas with the main window in one
// place. Pure functions over values, in screen coordinates; nothing is flipped.
struct DemoCapture {
    struct Window {
        int64_t number = 0;
        Rect bounds;
        bool operator==(const Window&) const = default;
    };

    // One on-screen window as the window list describes it; a missing value leaves the window
    // out (the level counts as 0).
    struct WindowRecord {
        std::optional<int64_t> ownerProcess;
        std::optional<int64_t> number;
        std::optional<Rect> bounds;
        std::optional<int64_t> level;
    };

    // The window levels of menu bars and status items, never part of a frame.
    static const std::set<int64_t>& menuBarLevels();
    static constexpr int64_t normalLevel = 0;
    static constexpr int64_t floatingLevel = 3;
    static constexpr int64_t mainMenuLevel = 24;
    static constexpr int64_t statusLevel = 25;
    static constexpr int64_t popUpMenuLevel = 101;

    // From a front-to-back window list: the main window, then the owner's windows in front of it
    // that overlap it, from the nearest to the frontmost (drawing them in order paints back to
    // front). Empty when the main window is not among them.
    static std::vector<Window> windows(const std::vector<WindowRecord>& records, int64_t owner, int64_t main);

    // The rectangle that covers all the windows; null for none.
    static Rect frame(const std::vector<Window>& windows);

    struct Area {
        Rect area; // what a frame captured
        Rect main; // the main window's rectangle then
    };
    struct Canvas {
        Size size;
        std::vector<Point> origins; // where each area goes, in input order
        bool operator==(const Canvas&) const = default;
    };
    // The shared canvas of frames whose areas sit differently around their main windows; none when
    // they all sit alike (or there are fewer than two).
    static std::optional<Canvas> canvas(const std::vector<Area>& areas);
};

} // namespace ormivale
