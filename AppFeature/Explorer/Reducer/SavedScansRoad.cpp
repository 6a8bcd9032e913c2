#include "AppFeature/Explorer/Reducer/SavedScansRoad.hpp"

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/Reducer/ChangesSinceLastScan.hpp"
#include "AppFeature/Explorer/Reducer/LiveRefresh.hpp"
#include "AppFeature/Explorer/Reducer/SameFolder.hpp"
#include "AppFeature/Explorer/Reducer/SearchRoad.hpp"

namespace ormivale {

using Action = Explorer::Action;

std::string suggestedScanName(const Explorer::State& state) {
    if (!state.root) return {};
    std::string base = state.root->name();
    for (const auto& volume : state.volumes) {
        if (isSameFolder(volume.url, state.root->url())) {
            base = volume.name;
            break;
        }
    }
    // A name, never a path ("/" alone) nor a hidden file (".config").
    if (base == "/") base = "This Computer";
    base.erase(0, base.find_first_not_of('.'));
    if (base.empty()) base = "Scan";
    return base + "." + std::string(SavedScan::fileExtension);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State&, const Explorer::OpenScanMenuItemChosen&) {
    return Effect<Action>::run([files = explorer.savedScanFiles](Send<Action> send) {
        if (auto file = files.chooseScan(SavedScanFiles::Purpose::open)) send(Explorer::SavedScanFileChosen{*file});
    });
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State&, const Explorer::SavedScanFileChosen& action) {
    // Shares the scan's name: opening a file stops a running scan at once, and a second open
    // the first.
    auto read = [files = explorer.savedScanFiles, file = action.file](Send<Action> send) {
        auto scan = files.read(file);
        if (send.isCancelled()) return;
        if (scan) send(Explorer::SavedScanOpened{std::move(scan).value(), file});
        else send(Explorer::OpenScanFailed{scan.error()});
    };
    return Effect<Action>::run(std::move(read)).cancellable(Explorer::CancelID::scan, true);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::SavedScanOpened& action) {
    std::vector<URL> unwatched;
    if (state.root) unwatched.push_back(state.root->url());
    if (state.scanningFolder) unwatched.push_back(*state.scanningFolder);

    // A comparison with the very file now opened would compare the scan with itself: it ends.
    const bool endsComparison = state.comparison && isSameSavedScanFile(state.comparison->url, action.from);
    if (endsComparison) state.comparison.reset();
    state.keepChanges([](const URL&) { return false; });
    state.displayDepth = state.defaultDisplayDepth.get();
    state.isRefreshing = false;
    state.isScanningAgain = false;
    state.isSelectionLocked = false;
    state.closeScanPopovers();
    state.itemPath.reset();
    state.keptScanChanges.reset();
    state.previousScan.reset();
    state.quickLookURL.reset();
    state.root = action.scan.root();
    state.savedScanURL = action.from;
    state.scanProgress.reset();
    state.scannedVolumeURL.reset();
    state.resolvedRootPath.reset();
    state.scanningFolder.reset();
    state.selectionFocusDepth.reset();
    state.zoomPath.clear();
    state.layOutMap();

    std::vector<Effect<Action>> effects;
    effects.push_back(search(explorer, state, std::nullopt, true));
    effects.push_back(compare(state));
    if (endsComparison) effects.push_back(Effect<Action>::cancel(Explorer::CancelID::compare));
    for (const auto& folder : unwatched) effects.push_back(Effect<Action>::cancel(Explorer::CancelID::watch(folder)));
    effects.push_back(Effect<Action>::cancel(Explorer::CancelID::refresh));
    return Effect<Action>::merge(std::move(effects));
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::OpenScanFailed& action) {
    state.alert = ExplorerAlert::openScanFailed(action.error);
    // The read already stopped any running scan: the window is left as after Stop Scan.
    state.isScanningAgain = false;
    state.scanProgress.reset();
    auto stopWatching = stopWatchingScannedFolder(state);
    auto refreshing = refreshChangedFolders(explorer, state);
    return Effect<Action>::merge({std::move(stopWatching), std::move(refreshing)});
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::SaveScanMenuItemChosen&) {
    if (!state.canSaveScan() || !state.root) return Effect<Action>::none();
    return Effect<Action>::run([files = explorer.savedScanFiles, name = suggestedScanName(state)](Send<Action> send) {
        if (auto file = files.chooseDestination(name)) send(Explorer::SaveScanDestinationChosen{*file});
    });
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state,
                            const Explorer::SaveScanDestinationChosen& action) {
    if (!state.canSaveScan() || !state.root) return Effect<Action>::none();
    // The tree shown now, as a value: later changes of the window do not reach the file. The
    // tree keeps its own change-record mark, and no scan time is stored.
    const auto date = state.root->scanDate().value_or(explorer.date.now());
    SavedScan scan(*state.root, date, std::nullopt, std::nullopt);
    // Kept until the save answers, so that whoever waits for it (a demo) learns how it ended.
    state.scanBeingSaved = action.file;
    if (state.failedScanSave && state.failedScanSave->file == action.file) state.failedScanSave.reset();
    return Effect<Action>::run([files = explorer.savedScanFiles, scan = std::move(scan), file = action.file](Send<Action> send) {
        if (auto written = files.write(scan, file); !written) send(Explorer::SaveScanFailed{file, written.error()});
        else send(Explorer::ScanSaved{file});
    });
}

// A save answers only for its own file: another save may have started since, and runs on.
Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::SaveScanFailed& action) {
    if (state.scanBeingSaved == action.file) state.scanBeingSaved.reset();
    state.failedScanSave = Explorer::State::FailedScanSave{action.file, action.error.description()};
    state.alert = ExplorerAlert::saveScanFailed(action.error);
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::ScanSaved& action) {
    if (state.scanBeingSaved == action.file) state.scanBeingSaved.reset();
    return Effect<Action>::none();
}

} // namespace ormivale
