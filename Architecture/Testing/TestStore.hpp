#pragma once

#include "Architecture/Effects/Effect.hpp"
#include "Architecture/Runtime/EffectRuntime.hpp"
#include "Architecture/Runtime/EffectScheduler.hpp"
#include "Architecture/Store/PendingSend.hpp"
#include "Architecture/Store/Store.hpp"
#include "Architecture/Testing/FieldPrinter.hpp"
#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ormivale {

enum class Exhaustivity {
    // Every change of the state, every action an effect sends and every effect still running at
    // the end must be asserted.
    on,
    // Only what a step asserts is checked: for wide tests through many actions.
    off,
};

// A store for tests. `send` reduces an action and asserts the whole new state against the old
// one changed by `expected`; `receive` asserts the next action an effect sent, in order, and the
// state after it; `finish` fails when actions were left unreceived or effects still run.
// Effects run deterministically: the workers take turns with the test thread (see
// EffectScheduler) and time moves only when the test advances its `TestClock`, so the outcome
// of a test does not depend on how threads happen to be scheduled.
// A failed assertion is reported as a runtime issue, which fails the running test.
template <FeatureType Feature>
class TestStore {
public:
    using State = typename Feature::State;
    using Action = typename Feature::Action;
    using Change = std::function<void(State&)>;

    TestStore(State initial, Feature feature) : state_(std::move(initial)), feature_(std::move(feature)) {
        scheduler_.attachTestThread();
        runtime_ = EffectRuntime<Action>::make(
            [this](Action action, std::stop_token token) {
                auto pending = std::make_shared<PendingSend>();
                {
                    std::lock_guard lock(mutex_);
                    received_.push_back(Received{std::move(action), token, pending});
                }
                pending->wait(token);
            },
            &scheduler_);
    }

    // Ends whatever still runs (a failed test may leave effects behind).
    ~TestStore() {
        runtime_->cancelAll();
        dropReceived();
        if (!runtime_->waitForAll())
            reportRuntimeIssue("TestStore: an effect kept waiting after it was cancelled; it never checks its stop token.");
        scheduler_.detachTestThread();
    }

    TestStore(const TestStore&) = delete;
    TestStore& operator=(const TestStore&) = delete;

    void setExhaustivity(Exhaustivity exhaustivity) { exhaustivity_ = exhaustivity; }

    const State& state() const { return state_; }
    Feature& feature() { return feature_; }

    // Reduces the action; the new state must equal the old one changed by `expected` (in the
    // non-exhaustive mode: the fields `expected` sets must hold).
    void send(Action action, Change expected = {}, std::source_location at = std::source_location::current()) {
        scheduler_.settle();
        if (exhaustivity_ == Exhaustivity::on) {
            std::lock_guard lock(mutex_);
            if (!received_.empty()) {
                fail(at, "must receive " + std::to_string(received_.size()) +
                             " action(s) before sending another; the next is " + describeValue(received_.front().action));
            }
        }
        reduceAndCheck(std::move(action), expected, at);
    }

    // The next action an effect sent must equal `expected`; it is reduced and the state checked.
    void receive(Action expected, Change change = {}, std::source_location at = std::source_location::current())
        requires std::equality_comparable<Action>
    {
        receiveMatching([&](const Action& action) { return action == expected; }, describeValue(expected), change, at);
    }

    // The next action an effect sent must be of the alternative `Case` (when its payload is
    // not worth spelling out).
    template <typename Case>
    void receive(Change change = {}, std::source_location at = std::source_location::current()) {
        receiveMatching([](const Action& action) { return std::holds_alternative<Case>(action); }, typeName<Case>(),
                        change, at);
    }

    // Runs the effects until each of them waits (for time, a stream, or its sends).
    void runEffects() { scheduler_.settle(); }

    // Drops the actions effects sent that the test does not care about.
    void skipReceivedActions() {
        scheduler_.settle();
        dropReceived();
    }

    // Cancels the effects still running, for tests that leave a long-lived effect behind on purpose.
    void skipInFlightEffects() {
        runtime_->cancelAll();
        dropReceived();
        runtime_->waitForAll();
    }

    std::size_t runningEffectCount() const { return runtime_->runningCount(); }

    // The end of a test: nothing left to receive and no effect still running.
    void finish(std::source_location at = std::source_location::current()) {
        scheduler_.settle();
        if (exhaustivity_ == Exhaustivity::on) {
            std::lock_guard lock(mutex_);
            if (!received_.empty())
                fail(at, std::to_string(received_.size()) + " action(s) sent by effects were not received; the first is " +
                             describeValue(received_.front().action));
        }
        if (exhaustivity_ == Exhaustivity::on && runtime_->runningCount() > 0)
            fail(at, std::to_string(runtime_->runningCount()) + " effect(s) still running at the end of the test");
        skipInFlightEffects();
    }

private:
    struct Received {
        Action action;
        std::optional<std::stop_token> token;
        std::shared_ptr<PendingSend> pending;
    };

    template <typename Matches>
    void receiveMatching(Matches matches, const std::string& wanted, const Change& change, std::source_location at) {
        for (;;) {
            scheduler_.settle();
            std::optional<Received> next;
            {
                std::lock_guard lock(mutex_);
                if (!received_.empty()) {
                    next = std::move(received_.front());
                    received_.pop_front();
                }
            }
            if (!next) {
                fail(at, "expected to receive " + wanted + ", but no effect sent an action");
                return;
            }
            // An effect cancelled after it sent is not heard: the action never reaches the reducer.
            if (next->token && next->token->stop_requested()) {
                if (next->pending) next->pending->complete();
                continue;
            }
            if (!matches(next->action)) {
                if (exhaustivity_ == Exhaustivity::off) {
                    reduce(std::move(next->action));
                    if (next->pending) next->pending->complete();
                    continue;
                }
                fail(at, "expected to receive " + wanted + ", received " + describeValue(next->action));
                if (next->pending) next->pending->complete();
                return;
            }
            reduceAndCheck(std::move(next->action), change, at);
            if (next->pending) next->pending->complete();
            return;
        }
    }

    void reduce(Action action) {
        std::vector<Action> immediate;
        runtime_->start(feature_.reduce(state_, std::move(action)), immediate);
        // Sent effects come next, before anything an effect sent earlier.
        std::lock_guard lock(mutex_);
        for (auto it = immediate.rbegin(); it != immediate.rend(); ++it)
            received_.push_front(Received{std::move(*it), std::nullopt, nullptr});
    }

    void reduceAndCheck(Action action, const Change& expected, std::source_location at) {
        State before = state_;
        reduce(std::move(action));
        if (exhaustivity_ == Exhaustivity::on) {
            if (expected) expected(before);
            if (!(before == state_)) fail(at, "the state changed otherwise than expected:\n" + describeDifference(before, state_));
        } else if (expected) {
            State checked = state_;
            expected(checked);
            if (!(checked == state_))
                fail(at, "the state does not hold what was expected:\n" + describeDifference(checked, state_));
        }
    }

    void dropReceived() {
        std::deque<Received> dropped;
        {
            std::lock_guard lock(mutex_);
            dropped.swap(received_);
        }
        for (auto& r : dropped)
            if (r.pending) r.pending->complete();
    }

    static void fail(std::source_location at, const std::string& message) {
        reportRuntimeIssue(std::string(at.file_name()) + ":" + std::to_string(at.line()) + ": TestStore: " + message);
    }

    State state_;
    Feature feature_;
    EffectScheduler scheduler_;
    std::shared_ptr<EffectRuntime<Action>> runtime_;
    std::mutex mutex_;
    std::deque<Received> received_;
    Exhaustivity exhaustivity_ = Exhaustivity::on;
};

} // namespace ormivale
