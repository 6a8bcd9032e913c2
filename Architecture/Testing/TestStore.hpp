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
// change it made; `finish` fails when actions were left unreceived or effects still run.
// Effects run deterministically: the workers take turns with the test thread (see
// EffectScheduler) and time moves only when the test advances its `TestClock`, so the outcome
// of a test does not depend on how threads happen to be scheduled. As in the application, an
// action an effect sends is reduced as soon as the main thread (here: the test thread, whenever
// the effects all wait) gets to it; `receive` then asserts what that reduction did.
// A failed assertion is reported as a runtime issue, which fails the running test.
template <FeatureType Feature>
class TestStore {
public:
    using State = typename Feature::State;
    using Action = typename Feature::Action;
    using Change = std::function<void(State&)>;

    TestStore(State initial, Feature feature);
    // Ends whatever still runs (a failed test may leave effects behind).
    ~TestStore();

    TestStore(const TestStore&) = delete;
    TestStore& operator=(const TestStore&) = delete;

    void setExhaustivity(Exhaustivity exhaustivity) { exhaustivity_ = exhaustivity; }

    const State& state() const { return state_; }
    Feature& feature() { return feature_; }

    // Reduces the action; the new state must equal the old one changed by `expected` (in the
    // non-exhaustive mode: the fields `expected` sets must hold).
    void send(Action action, Change expected = {}, std::source_location at = std::source_location::current());

    // The next action an effect sent must equal `expected`; its change must be `change`.
    void receive(Action expected, Change change = {}, std::source_location at = std::source_location::current())
        requires std::equality_comparable<Action>;

    // The next action an effect sent must be of the alternative `Case` (when its payload is
    // not worth spelling out).
    template <typename Case>
    void receive(Change change = {}, std::source_location at = std::source_location::current()) {
        receiveNext(&holdsAlternative<Case>, typeName<Case>(), change, at);
    }

    // Runs the effects until each of them waits (for time, a stream, or nothing at all).
    void runEffects() { scheduler_.settle(); }

    // Forgets the actions effects sent that the test does not care about.
    void skipReceivedActions();

    // Cancels the effects still running, for tests that leave a long-lived effect behind on purpose.
    void skipInFlightEffects();

    std::size_t runningEffectCount() const;

    // The end of a test: nothing left to receive and no effect still running.
    void finish(std::source_location at = std::source_location::current());

private:
    struct Incoming {
        Action action;
        std::stop_token token;
        std::shared_ptr<PendingSend> pending;
    };
    // An action an effect sent, with the state before and after it was reduced.
    struct Reduced {
        Action action;
        State before;
        State after;
    };

    template <typename Case>
    static bool holdsAlternative(const Action& action) {
        return std::holds_alternative<Case>(action);
    }

    // The members below are defined out of the class, so that a test program can instantiate a
    // store of a large feature once (`extern template` in the feature's test header, an explicit
    // instantiation in one source) instead of in every test file.
    void receiveNext(const std::function<bool(const Action&)>& matches, const std::string& wanted,
                     const Change& change, std::source_location at);
    bool reduceIncoming();
    void reduceRecorded(std::vector<Action> actions);
    std::vector<Action> reduce(Action action);
    void check(State before, const Change& expected, const State& after, std::source_location at);
    void dropIncoming();
    static void fail(std::source_location at, const std::string& message);

    State state_;
    Feature feature_;
    EffectScheduler scheduler_;
    std::shared_ptr<EffectRuntime<Action>> runtime_;
    std::mutex mutex_;
    std::deque<Incoming> incoming_;
    std::deque<Reduced> received_;
    Exhaustivity exhaustivity_ = Exhaustivity::on;
};

template <FeatureType Feature>
TestStore<Feature>::TestStore(State initial, Feature feature)
    : state_(std::move(initial)), feature_(std::move(feature)) {
    scheduler_.attachTestThread();
    scheduler_.setMainThreadWork([this] { return reduceIncoming(); });
    runtime_ = EffectRuntime<Action>::make(
        [this](Action action, std::stop_token token) {
            auto pending = std::make_shared<PendingSend>();
            {
                std::lock_guard lock(mutex_);
                incoming_.push_back(Incoming{std::move(action), std::move(token), pending});
            }
            pending->wait(token);
        },
        &scheduler_);
}

template <FeatureType Feature>
TestStore<Feature>::~TestStore() {
    scheduler_.setMainThreadWork(nullptr);
    runtime_->cancelAll();
    dropIncoming();
    if (!runtime_->waitForAll())
        reportRuntimeIssue("TestStore: an effect kept waiting after it was cancelled; it never checks its stop token.");
    scheduler_.detachTestThread();
}

template <FeatureType Feature>
void TestStore<Feature>::send(Action action, Change expected, std::source_location at) {
    scheduler_.settle();
    if (exhaustivity_ == Exhaustivity::on && !received_.empty())
        fail(at, "must receive " + std::to_string(received_.size()) +
                     " action(s) before sending another; the next is " + describeValue(received_.front().action));
    State before = state_;
    auto immediate = reduce(std::move(action));
    check(std::move(before), expected, state_, at);
    reduceRecorded(std::move(immediate));
}

template <FeatureType Feature>
void TestStore<Feature>::receive(Action expected, Change change, std::source_location at)
    requires std::equality_comparable<Action>
{
    receiveNext([&](const Action& action) { return action == expected; }, describeValue(expected), change, at);
}

template <FeatureType Feature>
void TestStore<Feature>::skipReceivedActions() {
    scheduler_.settle();
    received_.clear();
}

template <FeatureType Feature>
void TestStore<Feature>::skipInFlightEffects() {
    runtime_->cancelAll();
    dropIncoming();
    runtime_->waitForAll();
    dropIncoming();
}

template <FeatureType Feature>
std::size_t TestStore<Feature>::runningEffectCount() const {
    return runtime_->runningCount();
}

template <FeatureType Feature>
void TestStore<Feature>::finish(std::source_location at) {
    scheduler_.settle();
    if (exhaustivity_ == Exhaustivity::on) {
        if (!received_.empty())
            fail(at, std::to_string(received_.size()) + " action(s) sent by effects were not received; the first is " +
                         describeValue(received_.front().action));
        if (runtime_->runningCount() > 0)
            fail(at, std::to_string(runtime_->runningCount()) + " effect(s) still running at the end of the test");
    }
    skipInFlightEffects();
    received_.clear();
}

template <FeatureType Feature>
void TestStore<Feature>::receiveNext(const std::function<bool(const Action&)>& matches, const std::string& wanted,
                                     const Change& change, std::source_location at) {
    scheduler_.settle();
    while (!received_.empty()) {
        Reduced next = std::move(received_.front());
        received_.pop_front();
        if (matches(next.action)) {
            check(std::move(next.before), change, next.after, at);
            return;
        }
        if (exhaustivity_ == Exhaustivity::on) {
            fail(at, "expected to receive " + wanted + ", received " + describeValue(next.action));
            return;
        }
    }
    fail(at, "expected to receive " + wanted + ", but no effect sent an action");
}

// Main-thread work: reduces what the workers sent, in the order sent. An action whose effect
// was cancelled meanwhile is dropped here, where the store would reduce it.
template <FeatureType Feature>
bool TestStore<Feature>::reduceIncoming() {
    std::deque<Incoming> incoming;
    {
        std::lock_guard lock(mutex_);
        incoming.swap(incoming_);
    }
    for (auto& entry : incoming) {
        if (!entry.token.stop_requested()) reduceRecorded({std::move(entry.action)});
        entry.pending->complete();
    }
    return !incoming.empty();
}

// Reduces actions and those their `send` effects give, each right after the one before,
// recording each for `receive`.
template <FeatureType Feature>
void TestStore<Feature>::reduceRecorded(std::vector<Action> actions) {
    std::deque<Action> chain(std::make_move_iterator(actions.begin()), std::make_move_iterator(actions.end()));
    while (!chain.empty()) {
        Action action = std::move(chain.front());
        chain.pop_front();
        State before = state_;
        auto immediate = reduce(action);
        received_.push_back(Reduced{std::move(action), std::move(before), state_});
        for (auto it = immediate.rbegin(); it != immediate.rend(); ++it) chain.push_front(std::move(*it));
    }
}

template <FeatureType Feature>
std::vector<typename Feature::Action> TestStore<Feature>::reduce(Action action) {
    std::vector<Action> immediate;
    runtime_->start(feature_.reduce(state_, std::move(action)), immediate);
    return immediate;
}

// `after` must be `before` changed by `expected`.
template <FeatureType Feature>
void TestStore<Feature>::check(State before, const Change& expected, const State& after, std::source_location at) {
    if (exhaustivity_ == Exhaustivity::on) {
        if (expected) expected(before);
        if (!(before == after))
            fail(at, "the state changed otherwise than expected:\n" + describeDifference(before, after));
    } else if (expected) {
        State checked = after;
        expected(checked);
        if (!(checked == after))
            fail(at, "the state does not hold what was expected:\n" + describeDifference(checked, after));
    }
}

template <FeatureType Feature>
void TestStore<Feature>::dropIncoming() {
    std::deque<Incoming> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(incoming_);
    }
    for (auto& entry : dropped) entry.pending->complete();
}

template <FeatureType Feature>
void TestStore<Feature>::fail(std::source_location at, const std::string& message) {
    reportRuntimeIssue(std::string(at.file_name()) + ":" + std::to_string(at.line()) + ": TestStore: " + message);
}

} // namespace ormivale
