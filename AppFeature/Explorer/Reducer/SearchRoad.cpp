#include "AppFeature/Explorer/Reducer/SearchRoad.hpp"

#include "AppFeature/Explorer/ExplorerState.hpp"

#include <utility>

namespace ormivale {

using Action = Explorer::Action;

namespace {

// The state's item filter with the age filter's dates, counted back from now.
ItemFilter searchFilter(const Explorer& explorer, const Explorer::State& state) {
    ItemFilter filter = state.itemFilter();
    if (state.ageFilter != AgeFilter::any) filter.modified = dates(state.ageFilter, explorer.date.now(), explorer.calendar);
    return filter;
}

} // namespace

Effect<Action> search(const Explorer& explorer, Explorer::State& state, std::optional<Clock::Duration> after,
                      bool isNewTree) {
    ItemFilter filter = searchFilter(explorer, state);
    if (filter.isEmpty() || !state.root) {
        state.isSearching = false;
        state.searchResults.reset();
        state.lastSearch.reset();
        return Effect<Action>::cancel(Explorer::CancelID::search);
    }
    if (isNewTree) {
        // The map must never highlight rows of another tree while the new search runs.
        state.searchResults.reset();
        state.lastSearch.reset();
    }
    state.isSearching = true;
    std::optional<SharedConst<ItemSearch>> earlier;
    if (state.lastSearch && filter.narrows((*state.lastSearch)->filter)) earlier = state.lastSearch;

    auto body = [clock = explorer.clock, after, earlier, filter = std::move(filter),
                 root = *state.root](Send<Action> send) {
        if (after && !clock.sleep(*after, send.stopToken())) return;
        auto found = earlier ? ItemSearch::search(filter, root, **earlier, send.stopToken())
                             : ItemSearch::search(filter, root, send.stopToken());
        if (!found || send.isCancelled()) return;
        send(Explorer::SearchResponse{SharedConst<ItemSearch>(std::move(*found))});
    };
    return Effect<Action>::run(std::move(body)).cancellable(Explorer::CancelID::search, true);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::SearchTextChanged& action) {
    // The same text again must not restart a pending delay.
    if (action.text == state.searchText) return Effect<Action>::none();
    state.searchText = action.text;
    return search(explorer, state, searchDelay, false);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::SizeFilterChosen& action) {
    if (action.filter == state.sizeFilter) return Effect<Action>::none();
    state.sizeFilter = action.filter;
    return search(explorer, state, std::nullopt, false);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::AgeFilterChosen& action) {
    if (action.filter == state.ageFilter) return Effect<Action>::none();
    state.ageFilter = action.filter;
    return search(explorer, state, std::nullopt, false);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::FiltersCleared&) {
    if (!state.hasFilters()) return Effect<Action>::none();
    state.sizeFilter = SizeFilter::any;
    state.ageFilter = AgeFilter::any;
    state.highlightedKind.reset();
    return search(explorer, state, std::nullopt, false);
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::SearchResponse& action) {
    // Taken as it comes: every change of the filter or the tree cancels the search it replaces.
    state.isSearching = false;
    // The result's item set is shared, not copied: it has a flag per row of the tree.
    state.searchResults = SharedConst<ItemSet>(std::shared_ptr<const ItemSet>(action.search.pointer(), &action.search->items));
    state.lastSearch = action.search;
    return Effect<Action>::none();
}

} // namespace ormivale
