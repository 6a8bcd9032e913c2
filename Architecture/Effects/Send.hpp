#pragma once

#include <functional>
#include <stop_token>
#include <utility>

namespace ormivale {

// What an effect's body is given to reach the state. Calling it hands the action to the main
// thread and returns only after the store has reduced it (or dropped it because this effect was
// cancelled), so the actions of one body are reduced in the order it sent them, each before the
// body goes on.
template <typename Action>
class Send {
public:
    using Deliver = std::function<void(Action&&)>;

    Send(Deliver deliver, std::stop_token token, std::function<void()> dismiss)
        : deliver_(std::move(deliver)), token_(std::move(token)), dismiss_(std::move(dismiss)) {}

    void operator()(Action action) const {
        if (token_.stop_requested()) return;
        deliver_(std::move(action));
    }

    // Closes the presented feature whose effect this is (a child feature dismissing itself).
    void dismiss() const {
        if (token_.stop_requested()) return;
        if (dismiss_) dismiss_();
    }

    // Cancellation is cooperative: long work checks this token, and waits of the framework's
    // clocks and channels wake when it is stopped.
    const std::stop_token& stopToken() const { return token_; }
    bool isCancelled() const { return token_.stop_requested(); }

private:
    Deliver deliver_;
    std::stop_token token_;
    std::function<void()> dismiss_;
};

} // namespace ormivale
