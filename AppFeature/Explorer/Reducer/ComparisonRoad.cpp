#include "AppFeature/Explorer/Reducer/ComparisonRoad.hpp"

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/Reducer/TrashRoad.hpp"
#include "AppFeature/Explorer/Reducer/ChangesSinceLastScan.hpp"
#include "AppFeature/Explorer/Reducer/SameFolder.hpp"
#include "AppFeature/Explorer/Reducer/SearchRoad.hpp"

namespace ormivale {

using Action = Explorer::Action;
using Request = Explorer::Request;

Effect<Action> performRequest(const Explorer& explorer, const Request& request, Explorer::State& state) {
    switch (request.kind) {
    case Request::Kind::compareWith: {
        auto read = [files = explorer.savedScanFiles, file = *request.url](Send<Action> send) {
            auto scan = files.read(file);
            if (send.isCancelled()) return;
            if (scan) send(Explorer::ComparisonOpened{std::move(scan).value(), file});
            else send(Explorer::ComparisonFailed{scan.error()});
        };
        return Effect<Action>::run(std::move(read)).cancellable(Explorer::CancelID::compare, true);
    }
    case Request::Kind::moveToTrash: {
        // Only the item still selected is offered; the confirmation's button moves it.
        const auto node = state.selectedNode();
        if (node && node->url() == *request.url) return askToMoveToTrash(explorer, *request.url);
        return Effect<Action>::none();
    }
    case Request::Kind::showChangedPlace: return showPlace(explorer, *request.url, state);
    case Request::Kind::compare:
        return Effect<Action>::run([files = explorer.savedScanFiles](Send<Action> send) {
            if (auto file = files.chooseScan(SavedScanFiles::Purpose::compare)) send(Explorer::ComparisonFileChosen{*file});
        });
    case Request::Kind::showChanges: return showKeptScanChanges(explorer, state);
    }
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::CompareMenuItemChosen&) {
    if (!state.canCompare()) return Effect<Action>::none();
    if (!state.comparison) return performRequest(explorer, Request::compare(), state);
    // Stop Comparing; a kind cleared when the comparison began stays cleared.
    state.comparison.reset();
    state.listLargestItems();
    return Effect<Action>::cancel(Explorer::CancelID::compare);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::ComparisonFileChosen& action) {
    return performRequest(explorer, Request::compareWith(action.file), state);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::ComparisonOpened& action) {
    if (!state.root) return Effect<Action>::none();
    const FileNode& older = action.scan.root();
    // Only the folder is compared: a scan of a subfolder or of an enclosing folder is another.
    if (!isSameFolder(older.url(), state.root->url())) {
        state.alert = ExplorerAlert::comparedWithAnotherFolder(older.url(), state.root->url());
        return Effect<Action>::none();
    }
    // The file the map shows is the map itself: there is nothing to compare.
    if (state.savedScanURL && isSameSavedScanFile(*state.savedScanURL, action.from)) return Effect<Action>::none();
    state.comparison = Comparison{older, action.from, std::nullopt};
    if (!state.highlightedKind) return compare(state);
    // The map draws changes, not kinds: the highlight goes and the other filters search again.
    state.highlightedKind.reset();
    auto comparing = compare(state);
    auto searching = search(explorer, state, std::nullopt, false);
    return Effect<Action>::merge({std::move(comparing), std::move(searching)});
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::ComparisonFailed& action) {
    state.alert = ExplorerAlert::comparisonFailed(action.error);
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::ChangesFound& action) {
    // Changes made for an older pair of trees are dropped: whatever made them stale has already
    // started the computation for the current pair.
    if (!state.comparison || !state.root || !action.changes->isSince(state.comparison->older) ||
        !action.changes->describes(*state.root))
        return Effect<Action>::none();
    state.comparison->changes = action.changes;
    state.listLargestItems();
    return Effect<Action>::none();
}

} // namespace ormivale
