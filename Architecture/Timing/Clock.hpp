#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

namespace ormivale {

// The clock a feature waits on: the live steady clock in the application, a `TestClock` in tests.
struct Clock {
    using Duration = std::chrono::nanoseconds;
    using Instant = std::chrono::steady_clock::time_point;

    std::function<Instant()> now;
    // Waits for the duration; false when the token was stopped first (the wait ends at once).
    std::function<bool(Duration, const std::stop_token&)> sleep;

    // `start` plus `duration`, held at the clock's first or last instant instead of overflowing.
    static Instant saturatingDeadline(Instant start, Duration duration);

    static Clock live();
    // Every member reports "Unimplemented: 'Clock.<member>'".
    static Clock unimplemented();
};

} // namespace ormivale
