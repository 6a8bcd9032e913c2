#pragma once

#include "Architecture/Runtime/Waiting.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace ormivale {

// A stream of events from a producer thread to one consuming effect (scan events, folder
// changes, volume changes). Every value is kept, in order. The producer learns that nobody
// listens any more through `onTermination`, which runs once, when the stream finishes or the
// consumer cancels it.
template <typename T>
class Channel {
public:
    // Hands the value on; false when the stream has ended and the value was dropped.
    bool send(T value) {
        {
            std::lock_guard lock(mutex_);
            if (ended_) return false;
            values_.push_back(std::move(value));
        }
        changed_.notify_all();
        return true;
    }

    // The producer's end: values already sent are still delivered.
    void finish() { end(false); }
    // The consumer's end: values not yet taken are dropped and the producer is told.
    void cancel() { end(true); }

    // The next value; none when the stream has finished and is drained, or when the token is
    // stopped (the wait ends at once).
    std::optional<T> next(const std::stop_token& token) {
        std::unique_lock lock(mutex_);
        if (!waitUntil(lock, changed_, token, [&] { return !values_.empty() || ended_; })) return std::nullopt;
        if (values_.empty()) return std::nullopt;
        T value = std::move(values_.front());
        values_.pop_front();
        return value;
    }

    void setOnTermination(std::function<void()> onTermination) {
        std::unique_lock lock(mutex_);
        if (ended_) {
            lock.unlock();
            if (onTermination) onTermination();
            return;
        }
        onTermination_ = std::move(onTermination);
    }

    bool isEnded() const {
        std::lock_guard lock(mutex_);
        return ended_;
    }

private:
    void end(bool dropPending) {
        std::function<void()> onTermination;
        {
            std::lock_guard lock(mutex_);
            if (dropPending) values_.clear();
            if (ended_) return;
            ended_ = true;
            onTermination = std::move(onTermination_);
        }
        changed_.notify_all();
        if (onTermination) onTermination();
    }

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<T> values_;
    bool ended_ = false;
    std::function<void()> onTermination_;
};

// Streams are shared between the producer and the consuming effect.
template <typename T>
using ChannelReference = std::shared_ptr<Channel<T>>;

} // namespace ormivale
