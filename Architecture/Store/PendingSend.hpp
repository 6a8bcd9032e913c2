#pragma once

#include "Architecture/Runtime/Waiting.hpp"

#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace ormivale {

// One action on its way from a worker to the main thread: the worker waits on it until the
// main thread has reduced or dropped the action, or until the worker's effect is cancelled.
class PendingSend {
public:
    void complete() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
    }

    void wait(const std::stop_token& token) {
        std::unique_lock lock(mutex_);
        waitUntil(lock, changed_, token, [&] { return done_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool done_ = false;
};

} // namespace ormivale
