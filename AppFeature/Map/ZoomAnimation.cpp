/*
 * Blends a start rectangle into the unit rectangle over a fixed duration, working out each
 * position from the time it is given, with no timer or per-frame state of its own.
 */
#include "AppFeature/Map/ZoomAnimation.hpp"

#include <algorithm>

namespace ormivale {

void ZoomAnimation::restart(const std::optional<MapZoom>& zoom, TimePoint now) {
    // A zoom arriving mid-animation starts from where the map is now, so it never jumps back.
    const Rect current = rect(now);
    // `current` is read before these two writes, because rect() depends on both members.
    from_ = zoom ? zoom->startFrom(current) : MapZoom::inPlace;
    start_ = now;
}

Rect ZoomAnimation::rect(TimePoint now) const {
    if (!isRunning(now)) return MapZoom::inPlace;
    const double progress = std::chrono::duration<double>(now - *start_) / std::chrono::duration<double>(duration);
    const double t = eased(std::clamp(progress, 0.0, 1.0));
    const Rect& from = from_;
    const auto towards = [t](double a, double b) { return a + (b - a) * t; };
    // At t = 0.5, a start with x 0.4 and width 0.2 gives x 0.2 and width 0.6.
    return Rect(towards(from.minX(), 0), towards(from.minY(), 0), towards(from.width(), 1), towards(from.height(), 1));
}

bool ZoomAnimation::isRunning(TimePoint now) const { return start_ && now < *start_ + duration; }

double ZoomAnimation::eased(double progress) { return progress * progress * (3 - 2 * progress); }

} // namespace ormivale
