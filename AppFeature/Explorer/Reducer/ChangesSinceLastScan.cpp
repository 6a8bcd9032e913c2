/*
 * Compares the kept scan with the shown tree and puts the differences on the map when asked. An
 * effect works on copies of both trees and sends its result back, where it is checked against the
 * current trees before its comparison is used. That comparison can live in two places: in the
 * summary, beside its texts, and in the state's own comparison, filled from the summary only while
 * the changes are shown. Two cancel ids keep the summary's work apart from the comparison with a
 * saved scan.
 */
#include "AppFeature/Explorer/Reducer/ChangesSinceLastScan.hpp"

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/Reducer/SameFolder.hpp"
#include "AppFeature/Explorer/Reducer/SearchRoad.hpp"

namespace ormivale {

using Action = Explorer::Action;

namespace {

// The summary's comparison, when it still compares the kept scan with the shown tree.
std::optional<SharedConst<ScanChanges>> fittingChanges(const Explorer::State& state) {
    if (!state.keptScanChanges || !state.keptScanChanges->changes || !state.root || !state.previousScan)
        return std::nullopt;
    const auto& changes = *state.keptScanChanges->changes;
    // Both ends must match: the shown tree may have changed since, or the kept scan may have been
    // replaced.
    if (!changes->describes(*state.root) || !changes->isSince(*state.previousScan)) return std::nullopt;
    return changes;
}

} // namespace

Effect<Action> summarizeChanges(const FileNode& older, const FileNode& newer, bool isFromFullScan) {
    // Comparing two large trees is the expensive step: never on the main thread.
    return Effect<Action>::run([older, newer, isFromFullScan](Send<Action> send) {
        auto summary = KeptScanChanges::comparing(older, newer, isFromFullScan);
        // The newer tree travels with the result so that the receiver can tell which folder it
        // belongs to.
        send(Explorer::KeptScanChangesFound{std::move(summary), newer});
    });
}

std::optional<KeptScanTrees> keptScanTrees(const Explorer::State& state) {
    if (state.isScanning() || !state.previousScan || !state.root) return std::nullopt;
    if (state.previousScan->url() != state.root->url()) return std::nullopt;
    return KeptScanTrees{*state.previousScan, *state.root};
}

Effect<Action> summarizeKeptScanChanges(const Explorer::State& state) {
    if (!state.isShowingKeptScanChanges()) return Effect<Action>::none();
    const auto trees = keptScanTrees(state);
    if (!trees) return Effect<Action>::none();
    const auto& stored = state.keptScanChanges;
    // A summary can exist without its comparison, which is dropped when stale; the trees are then
    // compared again.
    if (stored && stored->changes && (*stored->changes)->describes(trees->newer)) return Effect<Action>::none();
    // The two trees alone do not say how the newer one was made, so the flag is carried over from
    // the stored summary and is false without one.
    const bool isFromFullScan = stored ? stored->isFromFullScan : false;
    return summarizeChanges(trees->older, trees->newer, isFromFullScan)
        .cancellable(Explorer::CancelID::keptScanChanges, true);
}

Effect<Action> compareWithSavedScan(Explorer::State& state) {
    if (!state.comparison) return Effect<Action>::none();
    if (!state.root || !isSameFolder(state.comparison->older.url(), state.root->url())) {
        state.comparison.reset();
        // Clearing the comparison does not stop the computation behind it, so that is cancelled as
        // well.
        return Effect<Action>::cancel(Explorer::CancelID::compare);
    }
    if (state.comparison->changes && (*state.comparison->changes)->describes(*state.root)) return Effect<Action>::none();
    auto body = [older = state.comparison->older, newer = *state.root](Send<Action> send) {
        SharedConst<ScanChanges> changes(ScanChanges(older, newer));
        send(Explorer::ChangesFound{std::move(changes)});
    };
    return Effect<Action>::run(std::move(body)).cancellable(Explorer::CancelID::compare, true);
}

Effect<Action> compare(Explorer::State& state) {
    // A summary is measured again against the tree when it is read, so it stays when the tree moves
    // on; a comparison of another tree does not.
    if (state.keptScanChanges && state.keptScanChanges->changes && state.root &&
        !(*state.keptScanChanges->changes)->describes(*state.root))
        state.keptScanChanges->changes.reset();
    auto summarizing = summarizeKeptScanChanges(state);
    // The summary's result also fills the shown comparison, so a second computation over the same
    // two trees is not started.
    if (state.isShowingKeptScanChanges() && keptScanTrees(state)) return summarizing;
    auto comparing = compareWithSavedScan(state);
    return Effect<Action>::merge({std::move(comparing), std::move(summarizing)});
}

Effect<Action> showKeptScanChanges(const Explorer& explorer, Explorer::State& state) {
    if (!state.previousScan || !state.root || state.isScanning()) return Effect<Action>::none();
    const auto changes = fittingChanges(state);
    // The second value is the kept scan's folder URL, where a comparison with a saved file holds
    // that file's URL. Changes that already fit are used at once; otherwise the comparison starts
    // empty and compare sees to them.
    state.comparison = Comparison{*state.previousScan, state.previousScan->url(), changes};
    if (changes) state.listLargestItems();
    if (!state.highlightedKind) return compare(state);
    state.highlightedKind.reset();
    auto comparing = compare(state);
    auto searching = search(explorer, state, std::nullopt, false);
    return Effect<Action>::merge({std::move(comparing), std::move(searching)});
}

Effect<Action> showPlace(const Explorer& explorer, const URL& place, Explorer::State& state) {
    if (!state.root) return Effect<Action>::none();
    const auto path = state.root->pathTo(place);
    if (!path || path->empty()) return Effect<Action>::none();
    state.zoomPath = IndexPath(path->begin(), path->end() - 1);
    state.zoom.reset();
    state.layOutMap();
    state.selectionFocusDepth.reset();
    state.isSelectionLocked = true;
    state.itemPath = *path;
    state.previewSelection();
    if (state.isShowingKeptScanChanges()) return Effect<Action>::none();
    // Without a kept scan the call does nothing, so a comparison with a saved scan stays on the
    // map.
    if (!state.comparison || !state.previousScan) return showKeptScanChanges(explorer, state);
    state.comparison.reset();
    // The cancel has to come first: run side by side, it could stop a computation just started
    // under the same id.
    return Effect<Action>::concatenate({Effect<Action>::cancel(Explorer::CancelID::compare), showKeptScanChanges(explorer, state)});
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::KeptScanChangesFound& action) {
    if (!state.root || state.root->url() != action.for_.url() || state.isScanning()) return Effect<Action>::none();
    state.keptScanChanges = action.changes;
    const auto& changes = action.changes.changes;
    if (state.previousScan && changes && (*changes)->isSince(*state.previousScan) && (*changes)->describes(*state.root)) {
        if (state.isShowingKeptScanChanges()) {
            state.comparison->changes = changes;
            state.listLargestItems();
        }
        return Effect<Action>::none();
    }
    // The texts stay; the comparison behind them no longer fits the shown tree.
    state.keptScanChanges->changes = std::nullopt;
    return Effect<Action>::none();
}

// The button is a toggle. Hiding the changes cancels only the compare id, so a summary still being
// computed can finish and update the texts.
Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::ShowChangesButtonTapped&) {
    if (state.isShowingKeptScanChanges()) {
        state.comparison.reset();
        state.listLargestItems();
        return Effect<Action>::cancel(Explorer::CancelID::compare);
    }
    return showKeptScanChanges(explorer, state);
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::SinceLastTimeCloseButtonTapped&) {
    state.isSinceLastTimeDismissed = true;
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::ChangedPlaceTapped& action) {
    if (!state.root) return Effect<Action>::none();
    const auto path = state.root->pathTo(action.place);
    // The shown folder itself has an empty path and no enclosing folder to zoom to, so a tap on it
    // is ignored, like one on a place no longer in the tree.
    if (!path || path->empty()) return Effect<Action>::none();
    return showPlace(explorer, action.place, state);
}

} // namespace ormivale
