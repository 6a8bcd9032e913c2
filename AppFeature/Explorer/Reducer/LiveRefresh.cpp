/*
 * Collects changed places reported by a folder watch and reads them again in the shown tree, one
 * refresh at a time. Changes gather in two pending sets in the state; a refresh takes both, and
 * its result either replaces the tree or puts the places back. Each successful refresh is followed
 * by a rest, during which new changes only gather. The end of a refresh on an outdated tree, the
 * end of a rest, a change of window activity and a new batch all lead to the same gate, which
 * decides whether to start.
 */
#include "AppFeature/Explorer/Reducer/LiveRefresh.hpp"

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/Reducer/ChangesSinceLastScan.hpp"
#include "AppFeature/Explorer/Reducer/SameFolder.hpp"
#include "AppFeature/Explorer/Reducer/SearchRoad.hpp"
#include "AppFeature/Explorer/Reducer/Stopwatch.hpp"
#include "AppFeature/Explorer/Reducer/VolumesRoad.hpp"

#include <algorithm>
#include <vector>

namespace ormivale {

using Action = Explorer::Action;

Effect<Action> watchFolders(const Explorer& explorer, const URL& folder) {
    auto body = [watcher = explorer.folderWatcher, folder](Send<Action> send) {
        // The set-up watches every folder of the tree; a quit or a new scan cancels it midway.
        auto changes = watcher.changesOf(folder, watchLatency, send.stopToken());
        while (auto batch = changes.next(send.stopToken())) send(Explorer::FoldersChanged{std::move(*batch)});
    };
    return Effect<Action>::run(std::move(body)).cancellable(Explorer::CancelID::watch(folder), true);
}

Effect<Action> stopWatchingScannedFolder(Explorer::State& state) {
    // Cleared first, so the scan counts as over whichever way the function returns. When the
    // scanned folder is also the shown one, its watch and all pending changes are still needed and
    // stay.
    const auto scanning = std::exchange(state.scanningFolder, std::nullopt);
    const auto watched = state.watchedFolder();
    if (!scanning || (watched && isSameFolder(*scanning, *watched))) return Effect<Action>::none();
    // With /a shown and /b scanned, a pending /a/x is kept and /b/y is dropped. With no folder
    // shown, nothing pending has a use.
    if (watched) state.keepChanges([&](const URL& url) { return url.isInside(*watched); });
    else state.keepChanges([](const URL&) { return false; });
    return Effect<Action>::cancel(Explorer::CancelID::watch(*scanning));
}

Effect<Action> refreshChangedFolders(const Explorer& explorer, Explorer::State& state) {
    if (state.changedFolders.empty() && state.changedSubtrees.empty()) return Effect<Action>::none();
    // Returning here loses nothing: the places stay pending until a later call finds the gate
    // open.
    if (state.isRefreshing || state.isRefreshResting || state.isScanning() || !state.isWindowActive || !state.root)
        return Effect<Action>::none();
    // Emptying the sets now lets changes that arrive during the refresh gather for the next one,
    // apart from those being read.
    auto folders = std::exchange(state.changedFolders, {});
    auto subtrees = std::exchange(state.changedSubtrees, {});
    state.isRefreshing = true;

    // The root is captured as it is now and sent back with the result, which is how the receiver
    // can tell whether the shown tree was replaced meanwhile.
    auto body = [scanner = explorer.fileScanner, root = *state.root, folders = std::move(folders),
                 subtrees = std::move(subtrees)](Send<Action> send) {
        const auto stopwatch = Stopwatch::continuous();
        auto refreshed = scanner.refresh(root, std::vector<URL>(folders.begin(), folders.end()),
                                         std::vector<URL>(subtrees.begin(), subtrees.end()), send.stopToken());
        if (refreshed) {
            send(Explorer::TreeRefreshed{refreshed.value(), folders, subtrees, root, stopwatch.elapsed()});
            // The new tree is already sent, so the map needn't wait for the content kinds. This
            // second read is still under the refresh's cancel id.
            if (auto kinds = scanner.readContentKinds(refreshed.value(), send.stopToken()))
                send(Explorer::ContentKindsRead{std::move(*kinds)});
            return;
        }
        // Nothing is sent after a cancel, so whoever cancels a refresh must also reset
        // isRefreshing.
        if (refreshed.error().isCancellation()) return;
        // The shown folder itself is gone: the map shows that, not a failed refresh.
        if (!scanner.isDirectory(root.url().path())) {
            send(Explorer::ItemRemoved{root.url(), root, std::nullopt});
            return;
        }
        // An empty tree marks a failed refresh, and the places travel along so they can be put
        // back.
        send(Explorer::TreeRefreshed{std::nullopt, folders, subtrees, root, stopwatch.elapsed()});
    };
    return Effect<Action>::run(std::move(body)).cancellable(Explorer::CancelID::refresh);
}

// A refresh of 10 seconds rests for 30, while one of 1 second would rest for 3 and is raised to 5.
// Refreshing therefore takes up at most a quarter of the time.
Clock::Duration restAfter(Clock::Duration took) { return std::max(took * 3, shortestRest); }

Effect<Action> restThenRefresh(const Explorer& explorer, Clock::Duration took, Explorer::State& state) {
    // Set at once, not in the effect, so a batch handled before the sleep begins already finds the
    // gate closed.
    state.isRefreshResting = true;
    auto body = [clock = explorer.clock, rest = restAfter(took)](Send<Action> send) {
        if (clock.sleep(rest, send.stopToken())) send(Explorer::RefreshRested{});
    };
    return Effect<Action>::run(std::move(body)).cancellable(Explorer::CancelID::refreshRest, true);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::FoldersChanged& action) {
    const auto& changes = action.changes;
    if (!state.savedScanURL) {
        // Added to what is already pending, as earlier places may still be waiting for the gate.
        state.changedFolders.insert(changes.folders.begin(), changes.folders.end());
        state.changedSubtrees.insert(changes.subtrees.begin(), changes.subtrees.end());
        return refreshChangedFolders(explorer, state);
    }
    // A saved scan is shown: only what the running scan will show matters.
    if (const auto& scanning = state.scanningFolder) {
        for (const auto& url : changes.folders)
            if (url.isInside(*scanning)) state.changedFolders.insert(url);
        for (const auto& url : changes.subtrees)
            if (url.isInside(*scanning)) state.changedSubtrees.insert(url);
    }
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::TreeRefreshed& action) {
    // Must come before the calls below, which would otherwise return at the gate as if this
    // refresh were still running.
    state.isRefreshing = false;
    const auto putBack = [&] {
        state.changedFolders.insert(action.folders.begin(), action.folders.end());
        state.changedSubtrees.insert(action.subtrees.begin(), action.subtrees.end());
    };
    if (!state.root || !action.from.isIdentical(*state.root)) {
        // The tree changed while the refresh ran: read the same places in the shown tree.
        putBack();
        return refreshChangedFolders(explorer, state);
    }
    if (!action.root) {
        // The places wait for the next batch or window change. Trying again right here could
        // repeat a lasting failure without a pause.
        putBack();
        return Effect<Action>::none();
    }
    // Comes before the search and the comparison, which work on the state's tree. No new refresh
    // starts here: changes gathered meanwhile wait for the end of the rest.
    state.showRefreshedTree(*action.root);
    auto searching = search(explorer, state, std::nullopt, true);
    auto freeSpace = readAvailableSpace(explorer, state);
    auto resting = restThenRefresh(explorer, action.took, state);
    auto comparing = compare(state);
    return Effect<Action>::merge({std::move(searching), std::move(freeSpace), std::move(resting), std::move(comparing)});
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::RefreshRested&) {
    state.isRefreshResting = false;
    return refreshChangedFolders(explorer, state);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state,
                            const Explorer::WindowActivityChanged& action) {
    // Turning inactive only closes the gate, and a refresh already running goes on. Turning active
    // picks up what gathered in the meantime.
    state.isWindowActive = action.isActive;
    return refreshChangedFolders(explorer, state);
}

} // namespace ormivale
