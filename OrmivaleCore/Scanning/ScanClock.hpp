#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>

namespace ormivale {

// The clock a scan's progress sampling sleeps on: the continuous clock, or one a test moves.
struct ScanClock {
    using Instant = std::chrono::steady_clock::time_point;

    std::function<Instant()> now;
    // Sleeps until the instant; false when the stop came first.
    std::function<bool(Instant deadline, std::stop_token stop)> sleepUntil;

    static ScanClock continuous() {
        ScanClock clock;
        clock.now = [] { return std::chrono::steady_clock::now(); };
        clock.sleepUntil = [](Instant deadline, std::stop_token stop) {
            std::mutex mutex;
            std::condition_variable_any wakeUp;
            std::unique_lock lock(mutex);
            wakeUp.wait_until(lock, stop, deadline, [] { return false; });
            return !stop.stop_requested();
        };
        return clock;
    }
};

} // namespace ormivale
