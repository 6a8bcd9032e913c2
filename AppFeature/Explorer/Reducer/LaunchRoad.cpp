/*
 * Handles the start of the application and the answers that come back from it. The launch reads
 * the disk access right first, since that decides whether a waiting folder is scanned or the
 * access guide opens, then merges the slower work into one effect. Recent folders and a misplaced
 * application return as actions of their own. Clearing the recent folders shares a cancel id with
 * their loading, so that the two can't cross.
 */
#include "AppFeature/Explorer/Reducer/LaunchRoad.hpp"

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/Reducer/VolumesRoad.hpp"

namespace ormivale {

using Action = Explorer::Action;

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::AppLaunched&) {
    state.hasFullDiskAccess = explorer.privacySettings.hasFullDiskAccess();
    // A folder waits for access across one launch only.
    std::optional<URL> awaiting;
    // Takes the folder and empties the shared value under one lock, so a second launch finds
    // nothing. The guide below is handed the shared value itself as well as the folder.
    state.folderAwaitingFullDiskAccess.withLock([&](std::optional<URL>& value) { awaiting = std::exchange(value, std::nullopt); });
    if (awaiting && !state.hasFullDiskAccess)
        state.fullDiskAccessGuide = ormivale::FullDiskAccessGuide::State(PendingScan{*awaiting, false}, true,
                                                                         state.folderAwaitingFullDiskAccess);
    state.suggestedFolders = explorer.suggestedFolders.load();

    // With access granted, the folder goes through the same action as a folder being chosen, so no
    // scan is set up here. Without a waiting folder, or without access, nothing is sent.
    auto waitingScan = awaiting && state.hasFullDiskAccess ? Effect<Action>::send(Explorer::FolderChosen{*awaiting})
                                                           : Effect<Action>::none();
    auto recents = Effect<Action>::run([recents = explorer.recentFolders](Send<Action> send) {
                       send(Explorer::RecentFoldersResponse{recents.load()});
                   }).cancellable(Explorer::CancelID::recentFolders, false);
    // Sends only when there is a misplacement; otherwise the effect ends in silence.
    auto location = Effect<Action>::run([location = explorer.appLocation](Send<Action> send) {
        if (auto misplacement = location.misplacement()) send(Explorer::AppMisplaced{*misplacement});
    });
    return Effect<Action>::merge(
        {std::move(waitingScan), std::move(recents), observeVolumes(explorer), std::move(location)});
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state,
                            const Explorer::RecentFoldersResponse& action) {
    // Titles are worked out for the whole list together, using the display name function of the
    // recent folders client.
    state.recentFolders = RecentFolder::titled(action.folders, explorer.recentFolders.displayName);
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state,
                            const Explorer::ClearRecentFoldersMenuItemChosen&) {
    // The list empties at once on screen, while the stored copies are cleared in the effect below.
    state.recentFolders.clear();
    // A load still running from the launch would fill the list again.
    auto stopLoad = Effect<Action>::cancel(Explorer::CancelID::recentFolders);
    auto clear = Effect<Action>::run([recents = explorer.recentFolders, cache = explorer.scanCache](Send<Action> send) {
        recents.clear();
        // The recent folders are already cleared by now, so a cache failure doesn't bring them
        // back; it is only reported.
        if (auto cleared = cache.clear(); !cleared) send(Explorer::ClearKeptScansFailed{cleared.error()});
    });
    return Effect<Action>::merge({std::move(stopLoad), std::move(clear)});
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::ClearKeptScansFailed& action) {
    // Set without looking at what is open, so it replaces an alert already shown, unlike the offer
    // to move the application.
    state.alert = ExplorerAlert::clearKeptScansFailed(action.error);
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::AppMisplaced& action) {
    // Offered only to an idle window; a dropped offer comes again at the next launch.
    if (state.alert.hasValue() || state.destination.hasValue() || state.fullDiskAccessGuide.hasValue() ||
        state.isScanning())
        return Effect<Action>::none();
    state.alert = ExplorerAlert::offerMoveToApplications(action.misplacement);
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::MoveToApplicationsFailed& action) {
    state.alert = ExplorerAlert::moveToApplicationsFailed(action.error);
    return Effect<Action>::none();
}

} // namespace ormivale
