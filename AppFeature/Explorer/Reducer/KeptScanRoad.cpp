/*
 * Puts a stored tree on the map while its folder counts as being scanned, and holds both ends of
 * such a tree's life: a finished tree is written to the cache, and an old one is brought up to
 * date from the watcher's change history. Opening one resets what belonged to the former map, lays
 * out the new root, and only then starts the work that reads it. When the tree turns out to be
 * outdated, just two flags change and it stays on screen.
 */
#include "AppFeature/Explorer/Reducer/KeptScanRoad.hpp"

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/Reducer/ChangesSinceLastScan.hpp"
#include "AppFeature/Explorer/Reducer/ScanRoad.hpp"
#include "AppFeature/Explorer/Reducer/SearchRoad.hpp"
#include "AppFeature/Explorer/Reducer/VolumesRoad.hpp"
#include "Architecture/Effects/Race.hpp"

namespace ormivale {

using Action = Explorer::Action;
using CatchUp = Expected<std::optional<FileNode>, ScanFailure>;

CatchUp resume(const FileNode& tree, std::optional<Clock::Duration> within, const FileScanner& scanner,
               const FolderWatcher& watcher, const Clock& clock, const std::stop_token& stop) {
    // Adapts the watcher to the callback the scanner expects. The watcher is captured by value, so
    // the callback doesn't depend on the caller's reference.
    const FileScanner::ChangesSince changesSince = [watcher](const URL& root, const ChangeHistoryMark& mark,
                                                             std::stop_token token) {
        return watcher.changesSince(root, mark, token);
    };
    if (!within) return scanner.resume(tree, changesSince, nullptr, stop);
    // A catch-up may take no longer than the last full scan did: past that, scanning afresh is
    // the quicker way to a current map.
    return race<CatchUp>(
        stop, [&](std::stop_token token) { return scanner.resume(tree, changesSince, nullptr, token); },
        [&](std::stop_token token) {
            // A sleep that runs its full length means the limit won, which gives the same empty
            // result as having nothing to catch up from. A sleep cut short means a stop, which
            // must stay a failure so that it isn't taken for a call to scan afresh.
            if (clock.sleep(*within, token)) return CatchUp(std::nullopt);
            return CatchUp(Unexpected(ScanFailure::cancelled()));
        });
}

void keep(const FileNode& tree, const ScanCache& cache, std::optional<Clock::Duration> scanTime) {
    const auto date = tree.scanDate();
    if (!date) return;
    std::optional<SavedScan::Seconds> seconds;
    // An untimed scan is saved with no seconds at all, not with zero.
    if (scanTime) seconds = std::chrono::duration_cast<SavedScan::Seconds>(*scanTime);
    cache.save(SavedScan(tree, *date, std::nullopt, seconds));
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::KeptScanOpened& action) {
    const FileNode& kept = action.scan.root();
    const URL keptFolder = kept.url().standardized();
    // A kept scan may arrive after the user stopped or chose another folder. It is dropped unless
    // its folder is the one being scanned, compared by standardized path so that two spellings of
    // one folder still match.
    if (!state.scanningFolder || state.scanningFolder->standardized().path() != keptFolder.path())
        return Effect<Action>::none();
    // Read before the root is replaced, as this is the folder shown until now. Its watch is
    // cancelled at the end, unless the kept tree is of that same folder and still needs it.
    auto watched = state.watchedFolder();
    if (watched && *watched == kept.url()) watched.reset();
    state.keepChanges([&](const URL& url) { return url.isInside(keptFolder); });

    state.displayDepth = state.defaultDisplayDepth.get();
    // Goes together with the cancel of the refresh below: a cancelled refresh sends nothing back,
    // so a flag left true would block every later refresh.
    state.isRefreshing = false;
    // What replaces the kept tree is a scan again of the folder now shown: the zoom and a locked
    // selection chosen on the kept map are found again in it.
    state.isScanningAgain = true;
    state.isSelectionLocked = false;
    if (state.isShowingUnreadableFolders()) state.destination = std::nullopt;
    state.itemPath.reset();
    state.previousScan = kept;
    state.keptScanChanges.reset();
    state.isSinceLastTimeDismissed = false;
    state.isKeptScanOutdated = false;
    state.isResumingKeptScan = true;
    state.quickLookURL.reset();
    state.root = kept;
    state.savedScanURL.reset();
    state.scannedVolumeURL = scannedVolumeURL(state, kept.url(), action.resolvedPath);
    state.resolvedRootPath = action.resolvedPath;
    state.selectionFocusDepth.reset();
    state.zoomPath.clear();
    // Needs the new root, display depth and emptied zoom path, so it comes after all of them.
    state.layOutMap();

    auto searching = search(explorer, state, std::nullopt, true);
    auto comparing = compare(state);
    auto freeSpace = readAvailableSpace(explorer, state);
    auto stopWatching = watched ? Effect<Action>::cancel(Explorer::CancelID::watch(*watched)) : Effect<Action>::none();
    return Effect<Action>::merge({std::move(searching), std::move(comparing), std::move(freeSpace),
                                  Effect<Action>::cancel(Explorer::CancelID::refresh), std::move(stopWatching)});
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::KeptScanOutdated&) {
    // The root is left alone, so the old map stays visible with its outdated mark.
    state.isKeptScanOutdated = true;
    state.isResumingKeptScan = false;
    return Effect<Action>::none();
}

} // namespace ormivale
