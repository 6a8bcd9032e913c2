#pragma once

#include <chrono>
#include <mutex>

namespace ormivale {

// The summed durations of the three phases of partial refreshes, for whoever wants the
// breakdown: bind one around a refresh with `RefreshTimes::Binding` (on the refreshing thread)
// and read the totals afterwards. Nothing is measured while none is bound.
class RefreshTimes {
public:
    using Duration = std::chrono::steady_clock::duration;

    Duration picking() const {
        const std::lock_guard lock(mutex_);
        return picking_;
    }
    Duration reading() const {
        const std::lock_guard lock(mutex_);
        return reading_;
    }
    Duration grafting() const {
        const std::lock_guard lock(mutex_);
        return grafting_;
    }
    void addPicking(Duration duration) {
        const std::lock_guard lock(mutex_);
        picking_ += duration;
    }
    void addReading(Duration duration) {
        const std::lock_guard lock(mutex_);
        reading_ += duration;
    }
    void addGrafting(Duration duration) {
        const std::lock_guard lock(mutex_);
        grafting_ += duration;
    }

    // The times bound on this thread, if any.
    static RefreshTimes* current() { return bound; }

    class Binding {
    public:
        explicit Binding(RefreshTimes& times) : previous_(bound) { bound = &times; }
        ~Binding() { bound = previous_; }
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;

    private:
        RefreshTimes* previous_;
    };

private:
    mutable std::mutex mutex_;
    Duration picking_{};
    Duration reading_{};
    Duration grafting_{};
    static inline thread_local RefreshTimes* bound = nullptr;
};

} // namespace ormivale
