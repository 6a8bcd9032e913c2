#pragma once

#include "Architecture/Runtime/EffectScheduler.hpp"
#include "Architecture/Runtime/Waiting.hpp"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace ormivale {

// Runs two children side by side, each on its own thread with its own stop token, and gives
// the result of the one that ends first. The loser is asked to stop and awaited before the race
// returns, so nothing of it outlives the race. Stopping `token` stops both children; the race
// then still gives whichever ended first (for example a timer that woke on the cancellation),
// and the caller checks its token.
template <typename Result>
Result race(const std::stop_token& token, std::function<Result(std::stop_token)> first,
            std::function<Result(std::stop_token)> second) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable_any changed;
        std::optional<Result> winner;
        int ended = 0;
    };
    auto shared = std::make_shared<Shared>();
    std::stop_source firstSource, secondSource;
    std::stop_callback stopFirst(token, [&] { firstSource.request_stop(); });
    std::stop_callback stopSecond(token, [&] { secondSource.request_stop(); });

    auto child = [shared](std::function<Result(std::stop_token)> work, std::stop_token childToken) {
        return [shared, work = std::move(work), childToken] {
            Result result = work(childToken);
            {
                std::lock_guard lock(shared->mutex);
                if (!shared->winner) shared->winner = std::move(result);
                ++shared->ended;
            }
            shared->changed.notify_all();
        };
    };
    std::thread firstThread = EffectScheduler::spawnThread(child(std::move(first), firstSource.get_token()));
    std::thread secondThread = EffectScheduler::spawnThread(child(std::move(second), secondSource.get_token()));

    Result result = [&] {
        std::unique_lock lock(shared->mutex);
        waitUntil(lock, shared->changed, std::stop_token{}, [&] { return shared->winner.has_value(); });
        lock.unlock();
        firstSource.request_stop();
        secondSource.request_stop();
        lock.lock();
        waitUntil(lock, shared->changed, std::stop_token{}, [&] { return shared->ended == 2; });
        return std::move(*shared->winner);
    }();
    firstThread.join();
    secondThread.join();
    return result;
}

} // namespace ormivale
