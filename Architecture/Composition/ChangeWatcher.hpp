#pragma once

#include "Architecture/Effects/Effect.hpp"

#include <utility>

namespace ormivale {

// Runs `reduce`, then, when the field that `read` picks changed across it, one more step with
// the old and the new value (the explorer notes the first locked selection this way). The
// step's effect is merged with the reducer's.
//
//     return reduceWatchingChange(state, [](const State& s) { return s.isSelectionLocked; },
//         [&] { return reduceCore(state, action); },
//         [&](bool, bool isLocked) { ...; return Effect<Action>::none(); });
template <typename State, typename Read, typename Reduce, typename Step>
auto reduceWatchingChange(State& state, Read read, Reduce reduce, Step step) -> decltype(reduce()) {
    const auto before = read(std::as_const(state));
    auto effect = reduce();
    auto after = read(std::as_const(state));
    if (before == after) return effect;
    auto stepEffect = step(before, after);
    return decltype(effect)::merge({std::move(effect), std::move(stepEffect)});
}

} // namespace ormivale
