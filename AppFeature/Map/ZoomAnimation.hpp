#pragma once

#include "AppFeature/Explorer/MapZoom.hpp"

#include <chrono>
#include <optional>

namespace ormivale {

// The map's zoom animation: the rectangle, in unit coordinates of the map, into which the whole
// freshly drawn map is placed at a moment. A zoom jumps the map to the zoom's start rectangle
// (placed inside wherever a running animation had the map) and eases it to fill the view.
// Time comes from the caller, so a test steps it.
class ZoomAnimation {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::milliseconds duration{300};

    // A new trigger: the explorer started `zoom`, or ended zooming (none), at `now`.
    void restart(const std::optional<MapZoom>& zoom, TimePoint now);
    // Where the map is at `now`; the whole view once the animation ended.
    Rect rect(TimePoint now) const;
    bool isRunning(TimePoint now) const;

    // How far (0 to 1) a cubic ease with no speed at either end has come at `progress` (0 to 1).
    static double eased(double progress);

private:
    Rect from_ = MapZoom::inPlace;
    std::optional<TimePoint> start_;
};

} // namespace ormivale
