#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace ormivale {

// A stream of values handed from producers on any thread to one consumer: scan events, folder
// changes, volume changes. `next` blocks until a value arrives, the stream finishes or the
// consumer's stop token is triggered. When the consumer stops iterating (cancellation, or the
// stream object goes away) the termination handler runs once, so a producer can stop its work.
template <typename T>
class AsyncStream {
    // Declared before the continuation names it: clang 14, which builds the checked core, looks
    // it up there.
    struct State;

public:
    enum class Buffering { unbounded, newestOnly };

    class Continuation;

    static std::pair<AsyncStream, Continuation> make(Buffering buffering = Buffering::unbounded) {
        auto state = std::make_shared<State>();
        state->buffering = buffering;
        return {AsyncStream(state), Continuation(state)};
    }

    // A stream that is already finished: it yields nothing.
    static AsyncStream finished() {
        auto [stream, continuation] = make();
        continuation.finish();
        return std::move(stream);
    }

    AsyncStream() = default;
    AsyncStream(AsyncStream&&) noexcept = default;
    AsyncStream& operator=(AsyncStream&& other) noexcept {
        if (this != &other) {
            terminate();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    AsyncStream(const AsyncStream&) = delete;
    AsyncStream& operator=(const AsyncStream&) = delete;
    ~AsyncStream() { terminate(); }

    // The next value; nothing once the stream finished and its buffer is empty, or when `stop`
    // was triggered (which also ends the stream for the producer).
    std::optional<T> next(std::stop_token stop = {}) {
        if (!state_) return std::nullopt;
        std::unique_lock lock(state_->mutex);
        state_->condition.wait(lock, stop, [&] { return !state_->buffer.empty() || state_->isFinished; });
        if (!state_->buffer.empty()) {
            T value = std::move(state_->buffer.front());
            state_->buffer.pop_front();
            return value;
        }
        if (stop.stop_requested()) {
            lock.unlock();
            terminate();
        }
        return std::nullopt;
    }

    // The consumer is done: the producer's termination handler runs.
    void terminate() {
        if (!state_) return;
        std::function<void()> handler;
        {
            std::lock_guard lock(state_->mutex);
            state_->isFinished = true;
            state_->isTerminated = true;
            state_->buffer.clear();
            handler = std::exchange(state_->onTermination, nullptr);
        }
        state_->condition.notify_all();
        if (handler) handler();
    }

    class Continuation {
    public:
        Continuation() = default;

        // Hands a value to the consumer; false when the stream has finished or terminated.
        bool yield(T value) const {
            if (!state_) return false;
            {
                std::lock_guard lock(state_->mutex);
                if (state_->isFinished) return false;
                if (state_->buffering == Buffering::newestOnly) state_->buffer.clear();
                state_->buffer.push_back(std::move(value));
            }
            state_->condition.notify_all();
            return true;
        }

        // Hands a value that takes the place of the newest buffered one when `supersedes` holds
        // for it, so a consumer that falls behind finds only the latest of such values.
        template <typename Supersedes>
        bool yieldReplacing(T value, Supersedes&& supersedes) const {
            if (!state_) return false;
            {
                std::lock_guard lock(state_->mutex);
                if (state_->isFinished) return false;
                if (!state_->buffer.empty() && supersedes(state_->buffer.back())) state_->buffer.back() = std::move(value);
                else state_->buffer.push_back(std::move(value));
            }
            state_->condition.notify_all();
            return true;
        }

        // No more values; the consumer reads what is buffered, then the end.
        void finish() const {
            if (!state_) return;
            {
                std::lock_guard lock(state_->mutex);
                state_->isFinished = true;
            }
            state_->condition.notify_all();
        }

        bool isTerminated() const {
            if (!state_) return true;
            std::lock_guard lock(state_->mutex);
            return state_->isTerminated;
        }

        // Runs once when the consumer stops iterating; at once when it already has.
        void onTermination(std::function<void()> handler) const {
            if (!state_) return;
            {
                std::lock_guard lock(state_->mutex);
                if (!state_->isTerminated) {
                    state_->onTermination = std::move(handler);
                    return;
                }
            }
            handler();
        }

    private:
        friend class AsyncStream;
        explicit Continuation(std::shared_ptr<typename AsyncStream::State> state) : state_(std::move(state)) {}
        std::shared_ptr<typename AsyncStream::State> state_;
    };

private:
    struct State {
        std::mutex mutex;
        std::condition_variable_any condition;
        std::deque<T> buffer;
        Buffering buffering = Buffering::unbounded;
        bool isFinished = false;
        bool isTerminated = false;
        std::function<void()> onTermination;
    };

    explicit AsyncStream(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

} // namespace ormivale
