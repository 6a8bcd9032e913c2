/*
 * Checks effects as plain values: a test builds one from the factories and asks it about its kind,
 * its cancellations and the actions it would send, with no store to run it. The bodies given to
 * run are empty because nothing here starts them. A parent's and a child's action type let the
 * mapping test show a translation from one to the other.
 */
#include "Architecture/Effects/Effect.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace ormivale {
namespace {

struct Started {
    bool operator==(const Started&) const = default;
};
struct Counted {
    int value;
    bool operator==(const Counted&) const = default;
};
using Action = std::variant<Started, Counted>;
using E = Effect<Action>;

enum class CancelName { resize, search };

struct ChildTapped {
    int value;
    bool operator==(const ChildTapped&) const = default;
};
using ChildAction = std::variant<ChildTapped>;

TEST(Effect, CombinationsOfNothingAreNothing) {
    EXPECT_TRUE(E::none().isNone());
    EXPECT_TRUE(E::merge({}).isNone());
    EXPECT_TRUE(E::merge({E::none(), E::none()}).isNone());
    EXPECT_TRUE(E::concatenate({E::none()}).isNone());
    // The result is still nothing although the flag asks to cancel work in flight, so ending a
    // search without starting new work takes E::cancel.
    EXPECT_TRUE(E::none().cancellable(CancelName::search, true).isNone());
    // One real part stands for itself, so a reducer that merges in nothing still reads plainly.
    EXPECT_EQ(E::merge({E::none(), E::send(Started{})}).kind(), E::Kind::send);
}

TEST(Effect, ShowsWhatItCancelsAndSends) {
    const auto effect = E::merge({
        E::cancel(CancelName::resize),
        E::run([](Send<Action>) {}).cancellable(CancelName::search, true),
        E::concatenate({E::send(Counted{1}), E::send(Counted{2})}),
    });
    EXPECT_EQ(effect.kind(), E::Kind::merge);
    EXPECT_TRUE(effect.cancels(CancelName::resize));
    EXPECT_TRUE(effect.cancels(CancelName::search));
    // Running under an id and cancelling it are separate questions: search labels the run and,
    // through the true flag, also replaces earlier work, while resize is cancelled but labels no
    // work.
    EXPECT_TRUE(effect.runsUnder(CancelName::search));
    EXPECT_FALSE(effect.runsUnder(CancelName::resize));
    EXPECT_TRUE(effect.runsWork());
    // The query looks inside the nested concatenation and keeps its order, 1 before 2; the run
    // part adds nothing to the list.
    EXPECT_EQ(effect.sentActions(), (std::vector<Action>{Counted{1}, Counted{2}}));

    const auto beside = E::run([](Send<Action>) {}).cancellable(CancelName::search);
    EXPECT_FALSE(beside.cancels(CancelName::search)) << "runs beside the one in flight";
    // ASSERT ends the test on null, because the next line dereferences the pointer.
    ASSERT_NE(beside.cancellation(), nullptr);
    EXPECT_FALSE(beside.cancellation()->cancelInFlight);
}

TEST(Effect, CancelIDsCompareByTypeAndValue) {
    const CancelID a = CancelName::search;
    EXPECT_EQ(a, CancelID(CancelName::search));
    EXPECT_NE(a, CancelID(CancelName::resize));
    // resize is the first enumerator, so its underlying value is 0; ids compared by number alone
    // would let unrelated work cancel one another.
    EXPECT_NE(CancelID(0), CancelID(CancelName::resize)) << "same underlying number, different type";
    EXPECT_EQ(CancelID(std::string("/a")), CancelID(std::string("/a")));
    EXPECT_NE(CancelID(std::string("/a")), CancelID(std::string("/b")));
}

TEST(Effect, MapsChildActionsIntoTheParent) {
    using C = Effect<ChildAction>;
    const auto child = C::merge({C::send(ChildTapped{3}), C::cancel(CancelName::resize)});
    // ChildTapped{3} becomes Counted{3}; the cancel part carries no action to translate and keeps
    // its id.
    const auto parent = child.map<Action>([](ChildAction a) { return Counted{std::get<ChildTapped>(a).value}; });
    EXPECT_EQ(parent.sentActions(), (std::vector<Action>{Counted{3}}));
    EXPECT_TRUE(parent.cancels(CancelName::resize));

    // A dismissal holds no child action for the function to translate, so the second argument
    // names the parent action it becomes: Counted{-1}, not the Started that the function returns.
    const auto dismissal = C::dismiss().map<Action>([](ChildAction) { return Started{}; }, Action(Counted{-1}));
    EXPECT_EQ(dismissal.sentActions(), (std::vector<Action>{Counted{-1}}));
}

TEST(Effect, DebounceIsACancelInFlightWaitBeforeTheWork) {
    const auto effect = E::send(Started{}).debounce(CancelName::search, std::chrono::milliseconds(200), Clock::live());
    ASSERT_NE(effect.cancellation(), nullptr);
    EXPECT_TRUE(effect.cancellation()->cancelInFlight);
    EXPECT_EQ(effect.cancellation()->id, CancelID(CancelName::search));
    // The wait and the send form one sequence under one id, so later work under that id can end
    // either.
    EXPECT_EQ(effect.cancellation()->inner.kind(), E::Kind::concatenate);
}

} // namespace
} // namespace ormivale
