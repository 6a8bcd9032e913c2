#pragma once

#include "Architecture/Runtime/Waiting.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace ormivale {

// A stream that keeps only the newest value: a value not yet taken when a newer one arrives is
// dropped, so a slow consumer skips stale progress instead of working through a backlog.
template <typename T>
class NewestValueMailbox {
public:
    void put(T value) {
        {
            std::lock_guard lock(mutex_);
            if (finished_) return;
            value_ = std::move(value);
        }
        changed_.notify_all();
    }

    // No more values; the one still held is delivered.
    void finish() {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
    }

    // The newest value not yet taken; none once finished and empty, or when the token is stopped.
    std::optional<T> next(const std::stop_token& token) {
        std::unique_lock lock(mutex_);
        if (!waitUntil(lock, changed_, token, [&] { return value_.has_value() || finished_; })) return std::nullopt;
        return std::exchange(value_, std::nullopt);
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<T> value_;
    bool finished_ = false;
};

} // namespace ormivale
