/*
 * Keeps a mutex-guarded queue that any thread may fill and that runPending empties from the front.
 * runUntil alternates between draining it, testing its condition and a short sleep that post can
 * cut short.
 */
#include "Architecture/Store/RunLoopExecutor.hpp"

#include <algorithm>
#include <utility>

namespace ormivale {

RunLoopExecutor::RunLoopExecutor() : mainThread_(std::this_thread::get_id()) {}

void RunLoopExecutor::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    posted_.notify_one();
}

bool RunLoopExecutor::isMainThread() const { return std::this_thread::get_id() == mainThread_; }

std::size_t RunLoopExecutor::runPending() {
    std::size_t count = 0;
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) return count;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // The mutex is released here, so a job may itself call post; this loop then runs the new
        // job too.
        job();
        ++count;
    }
}

bool RunLoopExecutor::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        runPending();
        // Tested before the deadline, so even a zero timeout runs the waiting jobs and can
        // succeed.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // `done` may turn true without a job (an effect ended), so look again now and then.
        std::unique_lock lock(mutex_);
        const auto wakeUp = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
        posted_.wait_until(lock, wakeUp, [&] { return !jobs_.empty(); });
    }
}

} // namespace ormivale
