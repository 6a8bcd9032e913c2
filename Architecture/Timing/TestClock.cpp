/*
 * Keeps a simulated time that sleepers wait on. `sleep` records a deadline and waits until `now`
 * reaches it; `advance` moves `now` and wakes the waiters. With a current scheduler, `advance`
 * also settles the effects before, between and after its steps; without one it jumps straight to
 * the target.
 */
#include "Architecture/Timing/TestClock.hpp"

#include "Architecture/Runtime/EffectScheduler.hpp"
#include "Architecture/Runtime/Waiting.hpp"

namespace ormivale {

struct TestClock::Shared {
    mutable std::mutex mutex;
    std::condition_variable_any changed;
    Clock::Instant now{};
    // A multiset, as several sleepers may share one instant; each erases its own entry by
    // iterator.
    std::multiset<Clock::Instant> deadlines;

    bool sleep(Clock::Duration duration, const std::stop_token& token) {
        std::unique_lock lock(mutex);
        if (token.stop_requested()) return false;
        if (duration <= Clock::Duration::zero()) return true;
        const auto deadline = Clock::saturatingDeadline(now, duration);
        const auto entry = deadlines.insert(deadline);
        const bool slept = waitUntil(lock, changed, token, [&] { return now >= deadline; });
        deadlines.erase(entry);
        return slept;
    }
};

TestClock::TestClock() : shared_(std::make_shared<Shared>()) {}

Clock TestClock::client() const {
    return Clock{
        .now = [shared = shared_] {
            std::lock_guard lock(shared->mutex);
            return shared->now;
        },
        .sleep = [shared = shared_](Clock::Duration duration,
                                    const std::stop_token& token) { return shared->sleep(duration, token); },
    };
}

Clock::Instant TestClock::now() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->now;
}

std::size_t TestClock::sleeperCount() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->deadlines.size();
}

void TestClock::advance(Clock::Duration by) {
    auto* scheduler = EffectScheduler::current();
    // Lets effects already started register their sleeps before time moves.
    if (scheduler) scheduler->settle();
    std::unique_lock lock(shared_->mutex);
    const auto target = Clock::saturatingDeadline(shared_->now, by);
    if (scheduler) {
        // Step from deadline to deadline so what a woken sleeper does happens at its own time.
        for (;;) {
            // Searched anew each round, so sleeps begun by a woken effect count too. Advancing
            // from 0 by 4 with deadlines 2 and 5 stops at 2, then ends at 4.
            const auto next = shared_->deadlines.upper_bound(shared_->now);
            if (next == shared_->deadlines.end() || *next > target) break;
            shared_->now = *next;
            // Woken sleepers need this mutex, so it can't be held while the scheduler settles.
            lock.unlock();
            shared_->changed.notify_all();
            scheduler->settle();
            lock.lock();
        }
    }
    shared_->now = target;
    lock.unlock();
    shared_->changed.notify_all();
    if (scheduler) scheduler->settle();
}

} // namespace ormivale
