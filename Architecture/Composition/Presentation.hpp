#pragma once

#include "Architecture/Composition/Presented.hpp"
#include "Architecture/Composition/PresentationAction.hpp"
#include "Architecture/Effects/Effect.hpp"

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <variant>

namespace ormivale {

// The name under which a presented child's effects run: one per presented value.
struct PresentationCancelID {
    std::uint64_t identity;
    bool operator==(const PresentationCancelID&) const = default;
};

// A presented value without logic of its own (an alert: its buttons are handled by the parent).
struct NoChildLogic {};

enum class PresentationStyle {
    // The child stays presented until it is dismissed or the parent replaces it.
    feature,
    // Like an alert: after the parent handled one of its actions the child goes away, unless the
    // parent put another one in its place meanwhile.
    alert,
};

// Presents the child feature kept in `slot` around the parent's `reduce`:
//  - a child action (`Case` holding `PresentationAction::presented`) while the child is
//    presented runs the child's reducer first, then `reduce`;
//  - a dismissal runs `reduce`, then clears the slot;
//  - when the presented value goes away or is replaced, the old child's effects are cancelled;
//  - the child's effects send their actions wrapped in `Case`, and a child that dismisses
//    itself sends the dismissal.
// `Case` is the parent's action alternative for this child: an aggregate whose one member is
// `PresentationAction<ChildAction> action`.
template <typename Case, typename State, typename Action, typename ChildState, typename Child, typename Reduce>
Effect<Action> reducePresenting(State& state, const Action& action, Presented<ChildState> State::*slot,
                                const Child& child, Reduce reduce,
                                PresentationStyle style = PresentationStyle::feature) {
    using ChildPresentation = decltype(std::declval<Case>().action);
    using ChildAction = typename ChildPresentation::Child;

    Presented<ChildState>& presented = state.*slot;
    const std::uint64_t identityBefore = presented.identity();
    const Case* wrapped = std::get_if<Case>(&action);
    const ChildAction* childAction = wrapped ? wrapped->action.presentedAction() : nullptr;

    Effect<Action> childEffect;
    if constexpr (!std::is_same_v<Child, NoChildLogic>) {
        if (childAction && presented.hasValue()) {
            const auto embed = [](ChildAction a) { return Action(Case{ChildPresentation::presented(std::move(a))}); };
            childEffect = child.reduce(*presented, *childAction)
                              .template map<Action>(embed, Action(Case{ChildPresentation::dismiss()}))
                              .cancellable(PresentationCancelID{identityBefore});
        }
    }

    Effect<Action> parentEffect = reduce();

    Presented<ChildState>& after = state.*slot;
    if (wrapped && wrapped->action.isDismiss()) {
        after.reset();
    } else if (childAction && style == PresentationStyle::alert && identityBefore != 0 &&
               after.identity() == identityBefore) {
        after.reset();
    }

    Effect<Action> cancelOld;
    if (identityBefore != 0 && after.identity() != identityBefore)
        cancelOld = Effect<Action>::cancel(PresentationCancelID{identityBefore});

    return Effect<Action>::merge({std::move(childEffect), std::move(parentEffect), std::move(cancelOld)});
}

} // namespace ormivale

template <>
struct std::hash<ormivale::PresentationCancelID> {
    std::size_t operator()(const ormivale::PresentationCancelID& id) const noexcept {
        return std::hash<std::uint64_t>{}(id.identity);
    }
};
