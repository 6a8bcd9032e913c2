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
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::SearchSubmitted&);

// How long typing must pause before the text is searched.
inline constexpr Clock::Duration searchDelay = std::chrono::milliseconds(200);

// What a search's results do once in, beside showing: nothing more (the tree changed under
// them), tell a screen reader how many match (a person changed what is searched for), or lock
// their largest match (Return in the search field, which the reader hears as the focus).
enum class SearchAnswer { shown, told, locksLargestMatch };

// The search step every change of a criterion or of the tree calls. `isNewTree`: the caller
// has just shown another tree, whose results must not be the old ones or narrow them.
Effect<Explorer::Action> search(const Explorer& explorer, Explorer::State& state, std::optional<Clock::Duration> after,
                                bool isNewTree, SearchAnswer answer = SearchAnswer::shown);

// The largest item the shown results hold below the scanned folder (an item inside a match is
// never larger than the match), the first of equals in the tree's order; none while a search
// runs or when nothing matches.
std::optional<IndexPath> largestMatchPath(const Explorer::State& state);
// Locks the largest match; when the map does not draw it, zooms, without animation, into the
// folder holding it. False when there is no match to lock.
bool lockLargestMatch(Explorer::State& state);

} // namespace ormivale
