#include "AppFeature/Explorer/Reducer/SearchRoad.hpp"

#include "AppFeature/Explorer/ExplorerState.hpp"

#include <algorithm>
#include <utility>
#include <vector>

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

std::optional<IndexPath> largestMatchPath(const Explorer::State& state) {
    if (state.isSearching || !state.searchResults || !state.root) return std::nullopt;
    const ItemSet& items = **state.searchResults;
    if (items.entryCount() == 0) return std::nullopt;
    // One pre-order pass over the outline, with the folders open above the entry; a match's own
    // entries are skipped. The scanned folder itself is no item of its map.
    struct OpenFolder {
        int end;
        FileNode node;
    };
    std::vector<OpenFolder> open{{items.end(0), *state.root}};
    IndexPath path;
    std::optional<IndexPath> largest;
    int64_t largestSize = -1;
    for (int entry = 1; entry < items.entryCount();) {
        while (open.size() > 1 && open.back().end <= entry) {
            open.pop_back();
            path.pop_back();
        }
        const auto children = open.back().node.children();
        const int position = items.index(entry);
        if (position < 0 || position >= children.size()) return std::nullopt; // results of another tree
        const FileNode node = children[position];
        if (items.isMember(entry)) {
            if (node.size() > largestSize) {
                largestSize = node.size();
                largest = path;
                largest->push_back(position);
            }
            entry = std::max(items.end(entry), entry + 1);
            continue;
        }
        open.push_back({items.end(entry), node});
        path.push_back(position);
        ++entry;
    }
    return largest;
}

bool lockLargestMatch(Explorer::State& state) {
    const auto match = largestMatchPath(state);
    if (!match) return false;
    // Drawn when every level down to it has a frame in the map as it stands.
    const bool isDrawn = match->size() > state.zoomPath.size() &&
                         state.frames(*match).size() == match->size() - state.zoomPath.size() + 1;
    if (!isDrawn) {
        state.zoomPath = IndexPath(match->begin(), match->end() - 1);
        state.zoom.reset();
        state.layOutMap();
    }
    state.selectionFocusDepth.reset();
    state.select(*match);
    return true;
}

Effect<Action> search(const Explorer& explorer, Explorer::State& state, std::optional<Clock::Duration> after,
                      bool isNewTree, SearchAnswer answer) {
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

    auto body = [clock = explorer.clock, after, earlier, filter = std::move(filter), root = *state.root,
                 answer](Send<Action> send) {
        if (after && !clock.sleep(*after, send.stopToken())) return;
        auto found = earlier ? ItemSearch::search(filter, root, **earlier, send.stopToken())
                             : ItemSearch::search(filter, root, send.stopToken());
        if (!found || send.isCancelled()) return;
        send(Explorer::SearchResponse{SharedConst<ItemSearch>(std::move(*found)),
                                      answer == SearchAnswer::locksLargestMatch, answer == SearchAnswer::told});
    };
    return Effect<Action>::run(std::move(body)).cancellable(Explorer::CancelID::search, true);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::SearchTextChanged& action) {
    // The same text again must not restart a pending delay.
    if (action.text == state.searchText) return Effect<Action>::none();
    state.searchText = action.text;
    return search(explorer, state, searchDelay, false, SearchAnswer::told);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::SizeFilterChosen& action) {
    if (action.filter == state.sizeFilter) return Effect<Action>::none();
    state.sizeFilter = action.filter;
    return search(explorer, state, std::nullopt, false, SearchAnswer::told);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::AgeFilterChosen& action) {
    if (action.filter == state.ageFilter) return Effect<Action>::none();
    state.ageFilter = action.filter;
    return search(explorer, state, std::nullopt, false, SearchAnswer::told);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::FiltersCleared&) {
    if (!state.hasFilters()) return Effect<Action>::none();
    state.sizeFilter = SizeFilter::any;
    state.ageFilter = AgeFilter::any;
    state.highlightedKind.reset();
    return search(explorer, state, std::nullopt, false, SearchAnswer::told);
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::SearchResponse& action) {
    // Taken as it comes: every change of the filter or the tree cancels the search it replaces.
    state.isSearching = false;
    // The result's item set is shared, not copied: it has a flag per row of the tree.
    state.searchResults = SharedConst<ItemSet>(std::shared_ptr<const ItemSet>(action.search.pointer(), &action.search->items));
    state.lastSearch = action.search;
    if (action.locksLargestMatch) lockLargestMatch(state);
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::SearchSubmitted&) {
    // Typing may still be settling: the search runs at once, and its results lock their match.
    if (state.isSearching) return search(explorer, state, std::nullopt, false, SearchAnswer::locksLargestMatch);
    lockLargestMatch(state);
    return Effect<Action>::none();
}

} // namespace ormivale
