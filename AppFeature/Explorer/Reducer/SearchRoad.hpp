#pragma once

#include "AppFeature/Explorer/Explorer.hpp"

#include <optional>

namespace ormivale {

// The items the map highlights: the search text, the size and age filters and the kind picked
// in the legend, searched over the whole tree off the main thread.

Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::SearchTextChanged&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::SizeFilterChosen&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::AgeFilterChosen&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::FiltersCleared&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::SearchResponse&);

// How long typing must pause before the text is searched.
inline constexpr Clock::Duration searchDelay = std::chrono::milliseconds(200);

// The search step every change of a criterion or of the tree calls. `isNewTree`: the caller
// has just shown another tree, whose results must not be the old ones or narrow them.
Effect<Explorer::Action> search(const Explorer& explorer, Explorer::State& state, std::optional<Clock::Duration> after,
                                bool isNewTree);

} // namespace ormivale
