#include "Architecture/Timing/Clock.hpp"

#include "Architecture/Dependencies/Unimplemented.hpp"

#include <condition_variable>
#include <mutex>

namespace ormivale {

Clock::Instant Clock::saturatingDeadline(Instant start, Duration duration) {
    // The sum past the clock's last instant would wrap to a time already gone.
    if (duration > Duration::zero() && start.time_since_epoch() > Duration::max() - duration) return Instant::max();
    if (duration < Duration::zero() && start.time_since_epoch() < Duration::min() - duration) return Instant::min();
    return start + duration;
}

Clock Clock::live() {
    return Clock{
        .now = [] { return std::chrono::steady_clock::now(); },
        .sleep =
            [](Duration duration, const std::stop_token& token) {
                if (token.stop_requested()) return false;
                if (duration <= Duration::zero()) return true;
                std::mutex mutex;
                std::condition_variable_any wakeUp;
                std::unique_lock lock(mutex);
                const auto deadline = saturatingDeadline(std::chrono::steady_clock::now(), duration);
                // Only a stop ends the wait early; the predicate is never true otherwise.
                wakeUp.wait_until(lock, token, deadline, [] { return false; });
                return !token.stop_requested();
            },
    };
}

Clock Clock::unimplemented() {
    return Clock{
        .now = unimplementedFunction<Instant()>("Clock", "now"),
        .sleep = unimplementedFunction<bool(Duration, const std::stop_token&)>("Clock", "sleep"),
    };
}

} // namespace ormivale
