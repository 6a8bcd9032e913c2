#pragma once

#include "Architecture/Store/MainExecutor.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ormivale {

// A main thread without a window system: the thread that creates it is the main thread, and
// posted jobs run when that thread calls `runPending` or `runUntil`.
class RunLoopExecutor final : public MainExecutor {
public:
    RunLoopExecutor();

    void post(std::function<void()> job) override;
    bool isMainThread() const override;

    // Runs the jobs posted so far (and those they post); returns how many ran.
    std::size_t runPending();
    // Runs jobs as they come until `done()` holds or the timeout passes; false on timeout.
    // `done` is checked after every batch of jobs and at least every millisecond.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

private:
    std::thread::id mainThread_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> jobs_;
};

} // namespace ormivale
