#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ormivale {

// Runs the worker threads of a test one at a time, in a fixed order, so a test store's effects
// behave the same on every run. A thread holds the baton while it runs; it passes it on only
// where the framework makes it wait (a send, a clock's sleep, a channel's next value, a race),
// and the test thread gets it back once every worker is waiting on a condition that is false.
// Outside a test store no scheduler is current and these waits block normally.
class EffectScheduler {
public:
    struct Slot;

    EffectScheduler();
    ~EffectScheduler();
    EffectScheduler(const EffectScheduler&) = delete;
    EffectScheduler& operator=(const EffectScheduler&) = delete;

    // Makes the calling thread the test thread of this scheduler (it holds the baton).
    void attachTestThread();
    void detachTestThread();

    // Starts a worker thread that takes part in the schedule. Called by the baton holder.
    std::thread spawn(std::function<void()> body);

    // Lets the other threads run until every one of them waits; from the test thread. Then the
    // main-thread work runs (the test store reduces what the workers sent), and when it did
    // something the workers run again, until neither has anything left to do.
    void settle();
    // The work `settle` does on the test thread whenever the workers all wait; true when it did
    // something.
    void setMainThreadWork(std::function<bool()> work);

    // For a waiting worker: its condition is false, so the others run before it checks again.
    void decline();
    // For a waiting worker whose condition became true: the schedule has moved.
    void progress();

    bool isTestThread() const;

    // The scheduler of the calling thread; null outside test stores.
    static EffectScheduler* current();
    // Starts a thread in the current scheduler's schedule, or a plain thread without one.
    static std::thread spawnThread(std::function<void()> body);

private:
    Slot* adoptLocked();
    void enter(Slot* slot);
    void leave(Slot* slot);
    void passBatonLocked();
    void waitForBatonLocked(std::unique_lock<std::mutex>& lock, const Slot* slot);

    mutable std::mutex mutex_;
    std::condition_variable turn_;
    std::vector<std::unique_ptr<Slot>> ring_;
    std::size_t next_ = 0;
    std::size_t declines_ = 0;
    std::unique_ptr<Slot> testSlot_;
    const Slot* holder_ = nullptr;
    std::function<bool()> mainThreadWork_;
};

} // namespace ormivale
