/*
 * Owns a callback that runs at most once; a move hands it to the new holder.
 */
#pragma once

#include <functional>
#include <utility>

namespace ormivale {

// Keeps an observation alive; ends it when destroyed or reset.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> end) : end_(std::move(end)) {}
    // A moved-from std::function has an unspecified value, so exchange empties `other` explicitly.
    Subscription(Subscription&& other) noexcept : end_(std::exchange(other.end_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            end_ = std::exchange(other.end_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        // Emptied before the call, so a reset made from inside `end` does nothing.
        if (auto end = std::exchange(end_, nullptr)) end();
    }

private:
    std::function<void()> end_;
};

} // namespace ormivale
