/*
 * Tests how a feature is composed from a core reducer, a change watcher and two presented
 * children, using a small parent that logs what it sees. An action passes through the counter's
 * presentation, then the alert's, then the watcher around reduceCore, and the log shows who ran
 * first. A test clock releases the tick effects by hand, and TestStore compares the state after an
 * action with the change the test describes. The last test covers the text that describes such
 * differences.
 */
#include "Architecture/Composition/ChangeWatcher.hpp"
#include "Architecture/Composition/Presentation.hpp"
#include "Architecture/Shared/Shared.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "Architecture/Timing/TestClock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace ormivale {
namespace {

using namespace std::chrono_literals;

// A child with logic: it counts, and a tick effect reports later.
struct Counter {
    struct State {
        int count = 0;
        bool operator==(const State&) const = default;
        void describe(FieldPrinter& p) const { p.field("count", count); }
    };
    struct Increment {
        bool operator==(const Increment&) const = default;
    };
    struct StartTicking {
        bool operator==(const StartTicking&) const = default;
    };
    struct Ticked {
        bool operator==(const Ticked&) const = default;
    };
    using Action = std::variant<Increment, StartTicking, Ticked>;

    Clock clock;

    // StartTicking returns before the increment and leaves count alone; Increment and Ticked both
    // add one.
    Effect<Action> reduce(State& state, const Action& action) const {
        if (std::holds_alternative<StartTicking>(action))
            return Effect<Action>::run([sleep = clock.sleep](Send<Action> send) {
                if (sleep(1s, send.stopToken())) send(Ticked{});
            });
        ++state.count;
        return Effect<Action>::none();
    }
};

struct Parent {
    struct Alert {
        std::string title;
        bool operator==(const Alert&) const = default;
        void describe(FieldPrinter& p) const { p.field("title", title); }
    };
    enum class AlertButton { ok, retry };

    struct State {
        Presented<Alert> alert;
        Presented<Counter::State> counter;
        bool isLocked = false;
        std::vector<std::string> log;
        bool operator==(const State&) const = default;
        void describe(FieldPrinter& p) const {
            p.field("alert", alert).field("counter", counter).field("isLocked", isLocked).field("log", log);
        }
    };
    struct AlertAction {
        PresentationAction<AlertButton> action;
        bool operator==(const AlertAction&) const = default;
    };
    struct CounterAction {
        PresentationAction<Counter::Action> action;
        bool operator==(const CounterAction&) const = default;
    };
    struct Show {
        int which;  // 0: alert, 1: counter
        bool operator==(const Show&) const = default;
    };
    struct LockToggled {
        bool operator==(const LockToggled&) const = default;
    };
    using Action = std::variant<AlertAction, CounterAction, Show, LockToggled>;

    Clock clock;
    std::shared_ptr<SharedStorage> settings;

    // The order a feature composes: reduce, a change watcher around it, then the presentations.
    Effect<Action> reduce(State& state, const Action& action) const {
        // For a presented child action the counter has already changed when the parent logs it.
        // For a dismissal the parent logs while the counter is still there, and the counter is
        // cleared afterwards. The lambdas capture state and action by reference, so the layers
        // have to call them before this function returns.
        return reducePresenting<CounterAction>(state, action, &State::counter, Counter{clock}, [&] {
            return reducePresenting<AlertAction>(
                state, action, &State::alert, NoChildLogic{},
                [&] {
                    return reduceWatchingChange(
                        state, [](const State& s) { return s.isLocked; }, [&] { return reduceCore(state, action); },
                        [&](bool, bool isLocked) {
                            // Runs within the action that changed isLocked, so this log entry
                            // belongs to that same action's expected change.
                            state.log.push_back(isLocked ? "watcher: locked" : "watcher: unlocked");
                            // Only locking writes the setting; unlocking leaves it true.
                            if (isLocked) Shared<bool>(settings, "hasLockedSelection", false).set(true);
                            return Effect<Action>::none();
                        });
                },
                PresentationStyle::alert);
        });
    }

    Effect<Action> reduceCore(State& state, const Action& action) const {
        if (auto* show = std::get_if<Show>(&action)) {
            if (show->which == 0) state.alert = Alert{"Couldn’t Scan Folder"};
            else state.counter = Counter::State{};
        } else if (std::holds_alternative<LockToggled>(action)) {
            state.isLocked = !state.isLocked;
        } else if (auto* counter = std::get_if<CounterAction>(&action)) {
            // A dismissal is logged with whether the counter still exists. Other counter actions
            // log its count, or -1 once it is gone.
            if (counter->action.isDismiss()) state.log.push_back(std::string("parent: dismiss, still presented ") +
                                                                  (state.counter ? "yes" : "no"));
            else state.log.push_back("parent: child count " + std::to_string(state.counter ? state.counter->count : -1));
        } else if (auto* alert = std::get_if<AlertAction>(&action)) {
            // Only retry sets a new alert. ok changes nothing here and leaves the clearing to the
            // alert's presentation.
            if (alert->action.presentedAction() && *alert->action.presentedAction() == AlertButton::retry)
                state.alert = Alert{"Still Failing"};
        }
        return Effect<Action>::none();
    }
};

using CounterPresentation = PresentationAction<Counter::Action>;
using AlertPresentation = PresentationAction<Parent::AlertButton>;

// The parent shares this clock and storage with the test, which can therefore advance time and
// read the settings directly. GoogleTest makes a new fixture for each test, so the flag starts
// unset.
struct CompositionTest : ::testing::Test {
    TestClock clock;
    std::shared_ptr<SharedStorage> settings = std::make_shared<InMemorySharedStorage>();
    Parent parent() { return Parent{clock.client(), settings}; }
};

TEST_F(CompositionTest, TheChangeWatcherRunsOnlyWhenTheFieldChanged) {
    TestStore<Parent> store(Parent::State{}, parent());
    // Showing an alert leaves isLocked alone, and the expected change has no log entry: the
    // watcher stayed out.
    store.send(Parent::Show{0}, [](auto& s) { s.alert = Parent::Alert{"Couldn’t Scan Folder"}; });
    store.send(Parent::LockToggled{}, [](auto& s) {
        s.isLocked = true;
        s.log = {"watcher: locked"};
    });
    EXPECT_TRUE(Shared<bool>(settings, "hasLockedSelection", false).get());
    store.send(Parent::LockToggled{}, [](auto& s) {
        s.isLocked = false;
        // The change builds on the state after the previous action, so the log now holds two
        // entries.
        s.log.push_back("watcher: unlocked");
    });
    EXPECT_TRUE(Shared<bool>(settings, "hasLockedSelection", false).get()) << "unlocking leaves the flag";
    store.finish();
}

TEST_F(CompositionTest, AChildActionRunsTheChildFirstThenTheParent) {
    TestStore<Parent> store(Parent::State{}, parent());
    store.send(Parent::Show{1}, [](auto& s) { s.counter = Counter::State{}; });
    store.send(Parent::CounterAction{CounterPresentation::presented(Counter::Increment{})}, [](auto& s) {
        s.counter->count = 1;
        s.log = {"parent: child count 1"};
    });
    store.send(Parent::CounterAction{CounterPresentation::dismiss()}, [](auto& s) {
        s.log.push_back("parent: dismiss, still presented yes");
        s.counter = std::nullopt;
    });
    // An action for a child no longer presented reaches only the parent.
    store.send(Parent::CounterAction{CounterPresentation::presented(Counter::Increment{})},
               [](auto& s) { s.log.push_back("parent: child count -1"); });
    store.finish();
}

TEST_F(CompositionTest, GoingAwayCancelsTheChildsEffects) {
    struct Case {
        const char* name;
        Parent::Action endingAction;
        std::function<void(Parent::State&)> change;
    };
    // In the second case Show{1} puts in a counter equal to the old one, count 0 in both, so
    // cancelling cannot rest on comparing their values; setting the field again has to be enough.
    const std::vector<Case> cases = {
        {"dismissed", Parent::CounterAction{CounterPresentation::dismiss()},
         [](Parent::State& s) {
             s.log.push_back("parent: dismiss, still presented yes");
             s.counter = std::nullopt;
         }},
        {"replaced", Parent::Show{1}, [](Parent::State& s) { s.counter = Counter::State{}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestStore<Parent> store(Parent::State{}, parent());
        store.send(Parent::Show{1}, [](auto& s) { s.counter = Counter::State{}; });
        store.send(Parent::CounterAction{CounterPresentation::presented(Counter::StartTicking{})},
                   [](auto& s) { s.log = {"parent: child count 0"}; });
        // Makes sure there is an effect to cancel, or the rest would prove nothing.
        EXPECT_EQ(store.runningEffectCount(), 1u);
        store.send(c.endingAction, c.change);
        // One second is exactly when the tick would come due if its effect were still running.
        clock.advance(1s);
        store.finish();  // no Ticked: the old child's effect was cancelled
    }
}

TEST_F(CompositionTest, TheChildsEffectsComeBackWrapped) {
    TestStore<Parent> store(Parent::State{}, parent());
    store.send(Parent::Show{1}, [](auto& s) { s.counter = Counter::State{}; });
    store.send(Parent::CounterAction{CounterPresentation::presented(Counter::StartTicking{})},
               [](auto& s) { s.log = {"parent: child count 0"}; });
    clock.advance(1s);
    // The child sent a bare Ticked, but it arrives inside CounterAction and runs through the whole
    // parent: count becomes 1 first, then the parent logs 1.
    store.receive(Parent::CounterAction{CounterPresentation::presented(Counter::Ticked{})}, [](auto& s) {
        s.counter->count = 1;
        s.log.push_back("parent: child count 1");
    });
    store.finish();
}

TEST_F(CompositionTest, AnAlertGoesAwayAfterItsButtonUnlessReplaced) {
    TestStore<Parent> store(Parent::State{}, parent());
    store.send(Parent::Show{0}, [](auto& s) { s.alert = Parent::Alert{"Couldn’t Scan Folder"}; });
    // retry sets its new alert while the button is being handled, and that alert must outlast the
    // clearing that follows. ok sets none, so the alert goes.
    store.send(Parent::AlertAction{AlertPresentation::presented(Parent::AlertButton::retry)},
               [](auto& s) { s.alert = Parent::Alert{"Still Failing"}; });
    store.send(Parent::AlertAction{AlertPresentation::presented(Parent::AlertButton::ok)},
               [](auto& s) { s.alert = std::nullopt; });
    store.finish();
}

TEST(FieldPrinter, ShowsTheFieldsThatDiffer) {
    // alert and isLocked are equal on both sides and are left out of the description; counter and
    // log differ and get a line each.
    Parent::State expected, actual;
    expected.counter = Counter::State{.count = 2};
    actual.counter = Counter::State{.count = 3};
    actual.log = {"a"};
    EXPECT_EQ(describeDifference(expected, actual),
              "  counter: expected Counter::State(count: 2), actual Counter::State(count: 3)\n"
              "  log: expected [], actual [\"a\"]\n");
    EXPECT_EQ(describeValue(std::optional<int>()), "none");
    // An enumerator is printed by its number: retry comes second, hence 1.
    EXPECT_EQ(describeValue(Parent::AlertButton::retry), "Parent::AlertButton(1)");
}

} // namespace
} // namespace ormivale
