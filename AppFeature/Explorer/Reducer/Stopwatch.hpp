#pragma once

#include <chrono>
#include <ctime>

namespace ormivale {

// Measures how long something took, on one of the system's two monotonic clocks. A refresh's
// duration sets the rest that follows it, so time asleep counts (the continuous clock); a full
// scan's duration bounds the next catch-up, so time asleep must not (the suspending clock).
class Stopwatch {
public:
    static Stopwatch continuous() { return Stopwatch(CLOCK_BOOTTIME); }
    static Stopwatch suspending() { return Stopwatch(CLOCK_MONOTONIC); }

    std::chrono::nanoseconds elapsed() const { return now(clock_) - start_; }

private:
    explicit Stopwatch(clockid_t clock) : clock_(clock), start_(now(clock)) {}
    static std::chrono::nanoseconds now(clockid_t clock) {
        timespec time{};
        clock_gettime(clock, &time);
        return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    }
    clockid_t clock_;
    std::chrono::nanoseconds start_;
};

} // namespace ormivale
