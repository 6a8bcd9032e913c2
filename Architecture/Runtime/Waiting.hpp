#pragma once

#include "Architecture/Runtime/EffectScheduler.hpp"

#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace ormivale {

// The one way the framework blocks a thread: until `ready()` holds or the token is stopped.
// Returns `ready()`. Under a test store's scheduler the other threads run while this one waits,
// so waits never depend on real time.
template <typename Ready>
bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed, const std::stop_token& token,
               Ready ready) {
    if (auto* scheduler = EffectScheduler::current()) {
        for (;;) {
            if (ready()) {
                scheduler->progress();
                return true;
            }
            if (token.stop_requested()) {
                scheduler->progress();
                return false;
            }
            if (scheduler->isTestThread()) {
                // The test thread has nobody to wait for but the workers.
                lock.unlock();
                scheduler->settle();
                lock.lock();
                return ready();
            }
            lock.unlock();
            scheduler->decline();
            lock.lock();
        }
    }
    changed.wait(lock, token, ready);
    return ready();
}

} // namespace ormivale
