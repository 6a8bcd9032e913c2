#pragma once

#include "AppFeature/Explorer/Explorer.hpp"

#include <Qt>

#include <chrono>
#include <optional>
#include <vector>

namespace ormivale {

// Turns wheel travel over the map into steps of the selection focus: turning away from the
// user (or fingers moving up a touchpad) selects the enclosing folder, towards selects one level
// down. A wheel notch is 120 angle units and one step; finer wheels and touchpads add up their
// smaller units until a step's worth. What is left of a step is dropped when the next gesture
// begins: at a begin phase where the system reports phases, else after a pause.
class ScrollWheelFocus {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr int unitsPerStep = 120;
    static constexpr std::chrono::milliseconds pauseBetweenGestures{250};

    struct Event {
        int angleDeltaY = 0;     // positive away from the user, as the device reports it
        bool isInverted = false; // the system reversed the direction ("natural" scrolling)
        Qt::ScrollPhase phase = Qt::NoScrollPhase;
        TimePoint at;
    };

    std::vector<Explorer::FocusDirection> steps(const Event& event);
    int accumulated() const { return accumulated_; }

private:
    int accumulated_ = 0;
    std::optional<TimePoint> last_;
};

} // namespace ormivale
