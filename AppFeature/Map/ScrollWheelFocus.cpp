/*
 * Adds up wheel travel across events and pays it out in whole steps, keeping the signed remainder
 * for the same gesture.
 */
#include "AppFeature/Map/ScrollWheelFocus.hpp"

#include <cstdlib>

namespace ormivale {

std::vector<Explorer::FocusDirection> ScrollWheelFocus::steps(const Event& event) {
    std::vector<Explorer::FocusDirection> steps;
    // Coasting after the fingers lift is not the user's travel.
    if (event.phase == Qt::ScrollMomentum) return steps;
    const bool begins = event.phase == Qt::ScrollBegin ||
                        (event.phase == Qt::NoScrollPhase && (!last_ || event.at - *last_ >= pauseBetweenGestures));
    // Coasting events return before this, so they do not extend the gesture.
    last_ = event.at;
    if (begins) accumulated_ = 0;
    const int delta = event.isInverted ? -event.angleDeltaY : event.angleDeltaY;
    accumulated_ += delta;
    // From zero, a delta of 300 gives two up steps and leaves 60.
    while (std::abs(accumulated_) >= unitsPerStep) {
        const bool up = accumulated_ > 0;
        steps.push_back(up ? Explorer::FocusDirection::up : Explorer::FocusDirection::down);
        accumulated_ += up ? -unitsPerStep : unitsPerStep;
    }
    return steps;
}

} // namespace ormivale
