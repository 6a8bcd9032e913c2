/*
 * Makes threads take turns, so their order doesn't depend on the system: `holder_` names the slot
 * whose thread may run, and the others wait on `turn_`. A worker gets its slot in `ring_` from
 * `spawn`, waits for its turn in `enter` and gives it up in `decline` or `leave`. The test
 * thread's slot is outside the ring; it lets the workers run through `settle` and continues when
 * none is left or all have declined in a row.
 */
#include "Architecture/Runtime/EffectScheduler.hpp"

#include <algorithm>
#include <utility>

namespace ormivale {

struct EffectScheduler::Slot {};

namespace {
struct CurrentSchedule {
    EffectScheduler* scheduler = nullptr;
};
thread_local CurrentSchedule currentSchedule;
} // namespace

EffectScheduler::EffectScheduler() : testSlot_(std::make_unique<Slot>()), holder_(testSlot_.get()) {}

EffectScheduler::~EffectScheduler() {
    if (currentSchedule.scheduler == this) currentSchedule.scheduler = nullptr;
}

void EffectScheduler::attachTestThread() { currentSchedule.scheduler = this; }

void EffectScheduler::detachTestThread() {
    if (currentSchedule.scheduler == this) currentSchedule.scheduler = nullptr;
}

EffectScheduler* EffectScheduler::current() { return currentSchedule.scheduler; }

bool EffectScheduler::isTestThread() const {
    std::lock_guard lock(mutex_);
    return currentSchedule.scheduler == this && holder_ == testSlot_.get();
}

std::thread EffectScheduler::spawnThread(std::function<void()> body) {
    if (auto* scheduler = current()) return scheduler->spawn(std::move(body));
    return std::thread(std::move(body));
}

std::thread EffectScheduler::spawn(std::function<void()> body) {
    Slot* slot;
    {
        std::lock_guard lock(mutex_);
        // Taken on the spawning thread, so the ring keeps the order of the calls, whichever thread
        // starts first.
        slot = adoptLocked();
    }
    return std::thread([this, slot, body = std::move(body)]() mutable {
        enter(slot);
        body();
        // Destroys what the body captured while this worker still has its turn.
        body = nullptr;
        leave(slot);
    });
}

EffectScheduler::Slot* EffectScheduler::adoptLocked() {
    ring_.push_back(std::make_unique<Slot>());
    declines_ = 0;
    // A worker alone in the ring is its own next turn; once it has a companion, the companion
    // is, or the worker would take its own turn back when it waits for it.
    if (next_ < ring_.size() - 1 && ring_[next_].get() == holder_) next_ = (next_ + 1) % ring_.size();
    return ring_.back().get();
}

void EffectScheduler::enter(Slot* slot) {
    std::unique_lock lock(mutex_);
    waitForBatonLocked(lock, slot);
    currentSchedule.scheduler = this;
    declines_ = 0;
}

void EffectScheduler::leave(Slot* slot) {
    std::unique_lock lock(mutex_);
    currentSchedule.scheduler = nullptr;
    const auto found = std::find_if(ring_.begin(), ring_.end(), [&](const auto& s) { return s.get() == slot; });
    const auto index = static_cast<std::size_t>(found - ring_.begin());
    // Frees the slot `holder_` still points to, so the baton must move on before the lock is
    // released.
    ring_.erase(found);
    // Keeps the same worker next: with `next_` 2, removing index 0 moves that worker to index 1.
    if (index < next_) --next_;
    if (!ring_.empty()) next_ %= ring_.size();
    else next_ = 0;
    declines_ = 0;
    passBatonLocked();
    turn_.notify_all();
}

void EffectScheduler::passBatonLocked() {
    // With two workers, the first decline passes the turn to the other; the second makes
    // `declines_` 2 and wakes the test thread.
    if (ring_.empty() || declines_ >= ring_.size()) {
        holder_ = testSlot_.get();
        return;
    }
    next_ %= ring_.size();
    holder_ = ring_[next_].get();
    next_ = (next_ + 1) % ring_.size();
}

void EffectScheduler::waitForBatonLocked(std::unique_lock<std::mutex>& lock, const Slot* slot) {
    turn_.wait(lock, [&] { return holder_ == slot; });
}

void EffectScheduler::setMainThreadWork(std::function<bool()> work) { mainThreadWork_ = std::move(work); }

void EffectScheduler::settle() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (!ring_.empty()) {
                // Each round starts with the oldest worker: of two woken at once, the one started
                // first runs first.
                declines_ = 0;
                next_ = 0;
                passBatonLocked();
                turn_.notify_all();
                waitForBatonLocked(lock, testSlot_.get());
            }
        }
        // Runs without the lock; true means workers may have something new to do, so another round
        // follows.
        if (!mainThreadWork_ || !mainThreadWork_()) return;
    }
}

void EffectScheduler::decline() {
    std::unique_lock lock(mutex_);
    // The caller must hold the baton, since the holder's slot is taken as its own.
    const Slot* me = holder_;
    if (me == testSlot_.get()) {
        lock.unlock();
        settle();
        return;
    }
    ++declines_;
    passBatonLocked();
    turn_.notify_all();
    waitForBatonLocked(lock, me);
}

void EffectScheduler::progress() {
    std::lock_guard lock(mutex_);
    declines_ = 0;
}

} // namespace ormivale
