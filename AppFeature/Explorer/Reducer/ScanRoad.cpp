#include "AppFeature/Explorer/Reducer/ScanRoad.hpp"

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/Reducer/ChangesSinceLastScan.hpp"
#include "AppFeature/Explorer/Reducer/KeptScanRoad.hpp"
#include "AppFeature/Explorer/Reducer/LiveRefresh.hpp"
#include "AppFeature/Explorer/Reducer/SameFolder.hpp"
#include "AppFeature/Explorer/Reducer/SearchRoad.hpp"
#include "AppFeature/Explorer/Reducer/Stopwatch.hpp"
#include "AppFeature/Explorer/Reducer/VolumesRoad.hpp"
#include "OrmivaleCore/Foundation/POSIXError.hpp"

#include <cerrno>

namespace ormivale {

using Action = Explorer::Action;

namespace {

// Above this many items the previous scan of a folder is let go after a full scan.
constexpr ptrdiff_t previousScanItemLimit = 1'000'000;

AnyError scanFailure(const ScanFailure& failure) {
    return failure.error ? AnyError(*failure.error) : AnyError::described("The scan was cancelled.");
}

// Sends the outcome of a catch-up; true when the scan is over (caught up, failed or cancelled).
bool sendCatchUp(const Expected<std::optional<FileNode>, ScanFailure>& caughtUp, const FileScanner& scanner,
                 const ScanCache& cache, const Send<Action>& send) {
    if (!caughtUp) {
        if (!caughtUp.error().isCancellation()) send(Explorer::ScanResponse{Unexpected(scanFailure(caughtUp.error()))});
        return true;
    }
    if (!caughtUp.value()) return false;
    const FileNode& tree = *caughtUp.value();
    send(Explorer::ScanResponse{tree, resolvingSymlinks(tree.url().path())});
    auto kinds = scanner.readContentKinds(tree, send.stopToken());
    if (kinds) send(Explorer::ContentKindsRead{*kinds});
    // Stopped while the contents were read, the tree holds only the kinds of the names: read back,
    // they would show as the scan's.
    if (!kinds && send.stopToken().stop_requested()) return true;
    // No time of its own: the cache keeps the last full scan's, the next catch-up's limit.
    keep(kinds.value_or(tree), cache, std::nullopt);
    return true;
}

// With access held (always so on Linux, which has no such permission) a refusal by the system's
// policy is no matter of Full Disk Access: the folder is simply unreadable, and nothing offers to
// set that access up.
AnyError withAccessHeld(const AnyError& error, bool hasFullDiskAccess) {
    const auto* scanError = error.as<ScanError>();
    if (!hasFullDiskAccess || !scanError || scanError->kind != ScanError::Case::protectedByMacOS) return error;
    return AnyError(ScanError::unreadable(scanError->url, POSIXError{EPERM}.description() + "."));
}

} // namespace

std::optional<URL> scannedVolumeURL(const Explorer::State& state, const URL& tree,
                                    const std::optional<std::string>& resolvedPath) {
    const URL resolved = resolvedPath ? URL::fileURL(*resolvedPath, tree.hasDirectoryPath()) : tree;
    if (auto volume = state.volume(resolved)) return volume->url;
    return std::nullopt;
}

Effect<Action> chooseFolder(const Explorer& explorer) {
    return Effect<Action>::run([picker = explorer.folderPicker](Send<Action> send) {
        if (auto folder = picker.chooseFolder()) send(Explorer::FolderChosen{*folder});
    });
}

Effect<Action> scanChosenFolder(const Explorer& explorer, const URL& folder, bool isScanningAgain,
                                const std::optional<FileNode>& resuming, Explorer::State& state) {
    // Full Disk Access is offered on its own once, before the first scan that would miss
    // protected folders; the scan waits in the guide. Deciding that resolves the folder's links on
    // the disk, so it is asked only while access is not held (never on Linux, which has no such
    // permission): a scan's start must not wait for a slow mount.
    if (!state.hasOfferedFullDiskAccess.get() && !state.hasFullDiskAccess &&
        explorer.privacySettings.wouldMissProtectedFolders(folder)) {
        state.hasOfferedFullDiskAccess.set(true);
        state.fullDiskAccessGuide = ormivale::FullDiskAccessGuide::State(PendingScan{folder, isScanningAgain}, true,
                                                                         state.folderAwaitingFullDiskAccess);
        return Effect<Action>::none();
    }
    state.isScanningAgain = isScanningAgain;
    return scan(explorer, folder, state, resuming);
}

Effect<Action> start(const Explorer& explorer, const PendingScan& pending, Explorer::State& state) {
    if (pending.isScanningAgain && state.root && pending.folder == state.root->url()) {
        if (!state.savedScanURL) {
            state.isScanningAgain = true;
            return scan(explorer, pending.folder, state, std::nullopt);
        }
        return scanChosenFolder(explorer, pending.folder, true, state.root, state);
    }
    return scanChosenFolder(explorer, pending.folder, false, std::nullopt, state);
}

Effect<Action> scan(const Explorer& explorer, const URL& folder, Explorer::State& state,
                    const std::optional<FileNode>& resuming) {
    const auto watched = state.watchedFolder();
    const auto previous = state.scanningFolder;
    state.scanningFolder = folder;
    state.scanProgress.reset();
    std::optional<URL> interrupted;
    if (previous && !(watched && isSameFolder(*previous, *watched)) && !isSameFolder(*previous, folder))
        interrupted = previous;
    const bool isNew = !state.root || !isSameFolder(state.root->url(), folder);

    auto stopInterrupted =
        interrupted ? Effect<Action>::cancel(Explorer::CancelID::watch(*interrupted)) : Effect<Action>::none();
    auto watch = watched && isSameFolder(*watched, folder) ? Effect<Action>::none() : watchFolders(explorer, folder);
    // The kept scan is looked up only for a folder the window does not show.
    auto scanning = scanEvents(explorer, folder, resuming, !resuming && isNew).cancellable(Explorer::CancelID::scan, true);
    return Effect<Action>::merge({std::move(stopInterrupted), std::move(watch), std::move(scanning)});
}

Effect<Action> scanEvents(const Explorer& explorer, const URL& folder, const std::optional<FileNode>& resuming,
                          bool opensKeptScan) {
    auto body = [scanner = explorer.fileScanner, watcher = explorer.folderWatcher, cache = explorer.scanCache,
                 clock = explorer.clock, folder, resuming, opensKeptScan](Send<Action> send) {
        const auto& stop = send.stopToken();
        if (opensKeptScan) {
            if (auto kept = cache.load(folder)) {
                send(Explorer::KeptScanOpened{*kept, resolvingSymlinks(kept->root().url().path())});
                std::optional<Clock::Duration> limit;
                if (kept->scanTime()) limit = std::chrono::duration_cast<Clock::Duration>(*kept->scanTime());
                if (sendCatchUp(resume(kept->root(), limit, scanner, watcher, clock, stop), scanner, cache, send)) return;
                send(Explorer::KeptScanOutdated{});
            }
        } else if (resuming) {
            if (sendCatchUp(resume(*resuming, std::nullopt, scanner, watcher, clock, stop), scanner, cache, send)) return;
        }
        if (stop.stop_requested()) return;

        const auto stopwatch = Stopwatch::suspending();
        auto events = scanner.scanEvents(folder);
        std::optional<FileNode> last;
        bool hasContentKinds = false;
        std::optional<Clock::Duration> scanTime;
        while (auto event = events.next(stop)) {
            // Events still buffered when the scan was stopped belong to nobody.
            if (stop.stop_requested()) break;
            if (!*event) {
                if (!event->error().isCancellation())
                    send(Explorer::ScanResponse{Unexpected(scanFailure(event->error()))});
                return;
            }
            const ScanEvent& value = event->value();
            if (const auto* progress = value.progress()) {
                send(Explorer::ScanProgressed{*progress});
            } else if (value.isFinished()) {
                scanTime = stopwatch.elapsed();
                last = value.root();
                send(Explorer::ScanResponse{*last, resolvingSymlinks(last->url().path())});
            } else if (value.isContentKindsRead()) {
                last = value.root();
                hasContentKinds = true;
                send(Explorer::ContentKindsRead{*last});
            }
        }
        // A tree already received is kept even when the scan was stopped after it, but only with
        // the kinds read from contents: a scan stopped while it read them holds the kinds of the
        // names alone, which, read back, would show as the scan's. (A scan that ends on its own
        // without them found no content that changed a kind.)
        if (last && (hasContentKinds || !stop.stop_requested())) keep(*last, cache, scanTime);
    };
    return Effect<Action>::run(std::move(body));
}

Effect<Action> noteRecentFolder(const Explorer& explorer, const std::optional<URL>& folder) {
    if (!folder) return Effect<Action>::none();
    // The state's list is updated directly; a load of the list still running would undo that.
    return Effect<Action>::merge({Effect<Action>::cancel(Explorer::CancelID::recentFolders),
                                  Effect<Action>::run([recents = explorer.recentFolders, folder = *folder](Send<Action>) {
                                      recents.add(folder);
                                  })});
}

// --- Ways a folder arrives ---

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State&, const Explorer::ScanButtonTapped&) {
    return chooseFolder(explorer);
}

// A folder enters as a folder URL, however it was named: its kept scan, its recent entry and
// the shown tree all name it so.
Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::FolderChosen& action) {
    return scanChosenFolder(explorer, action.folder.withDirectoryFlag(true), false, std::nullopt, state);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::URLsDropped& action) {
    for (const auto& url : action.urls)
        if (explorer.folderPicker.isFolder(url))
            return scanChosenFolder(explorer, url.withDirectoryFlag(true), false, std::nullopt, state);
    return Effect<Action>::none();
}

// Said as a scan that fails at its folder is, with the same way on to another folder; whatever
// the window shows or scans meanwhile goes on.
Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::OpenedItemRefused& action) {
    state.alert = ExplorerAlert::scanFailed(action.error, false);
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State&, const Explorer::OfferedFolderChosen& action) {
    return Effect<Action>::run([picker = explorer.folderPicker, folder = action.folder](Send<Action> send) {
        if (auto confirmed = picker.confirmFolder(folder)) send(Explorer::FolderChosen{*confirmed});
    });
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::ScanAgainButtonTapped&) {
    if (!state.canScanAgain() || !state.root) return Effect<Action>::none();
    const URL folder = state.root->url();
    if (!state.savedScanURL) {
        state.isScanningAgain = true;
        return scan(explorer, folder, state, std::nullopt);
    }
    // A saved scan is brought up to date only after the user confirmed its folder.
    return Effect<Action>::run([picker = explorer.folderPicker, folder](Send<Action> send) {
        if (auto confirmed = picker.confirmFolder(folder)) send(Explorer::ScanAgainFolderConfirmed{*confirmed});
    });
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state,
                            const Explorer::ScanAgainFolderConfirmed& action) {
    if (!state.canScanAgain()) return Effect<Action>::none();
    if (state.root && action.folder == state.root->url())
        return scanChosenFolder(explorer, action.folder, true, state.root, state);
    return scanChosenFolder(explorer, action.folder, false, std::nullopt, state);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::StopScanButtonTapped&) {
    state.isScanningAgain = false;
    state.scanProgress.reset();
    auto cancel = Effect<Action>::cancel(Explorer::CancelID::scan);
    auto stopWatching = stopWatchingScannedFolder(state);
    auto refreshing = refreshChangedFolders(explorer, state);
    return Effect<Action>::merge({std::move(cancel), std::move(stopWatching), std::move(refreshing)});
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::FullDiskAccessButtonTapped&) {
    state.openFullDiskAccessGuide();
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::FullDiskAccessGuide& action) {
    // Everything but the guide's reports is the guide's own business.
    const auto* guideAction = action.action.presentedAction();
    if (!guideAction) return Effect<Action>::none();
    const auto* delegate = std::get_if<ormivale::FullDiskAccessGuide::Delegate>(guideAction);
    if (!delegate) return Effect<Action>::none();
    if (const auto* granted = std::get_if<ormivale::FullDiskAccessGuide::AccessGranted>(&delegate->action)) {
        state.fullDiskAccessGuide = std::nullopt;
        state.hasFullDiskAccess = true;
        if (!granted->pendingScan) return Effect<Action>::none();
        return start(explorer, *granted->pendingScan, state);
    }
    const auto& without = std::get<ormivale::FullDiskAccessGuide::ScanWithoutAccess>(delegate->action);
    state.fullDiskAccessGuide = std::nullopt;
    state.isScanningAgain = without.pendingScan.isScanningAgain;
    const std::optional<FileNode> resuming = without.pendingScan.isScanningAgain ? state.root : std::nullopt;
    return scan(explorer, without.pendingScan.folder, state, resuming);
}

// --- The scan's events ---

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::ScanProgressed& action) {
    // The scanner already samples its progress; every sample is shown.
    state.scanProgress = action.progress;
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::ScanResponse& action) {
    if (!action.result) {
        state.alert = ExplorerAlert::scanFailed(withAccessHeld(action.result.error(), state.hasFullDiskAccess),
                                                explorer.privacySettings.canGrantFullDiskAccess());
        state.isScanningAgain = false;
        state.scanProgress.reset();
        auto stopWatching = stopWatchingScannedFolder(state);
        auto refreshing = refreshChangedFolders(explorer, state);
        // The tree shown before stays on the map.
        return Effect<Action>::merge({std::move(stopWatching), std::move(refreshing)});
    }
    const FileNode& tree = action.result.value();
    const URL treeURL = tree.url();

    // A scan again keeps the zoomed folder and a locked selection by their URLs.
    const bool wasScanningAgain = state.isScanningAgain;
    std::optional<URL> zoomedURL, lockedURL, selectedURL;
    if (wasScanningAgain) {
        if (auto zoomed = state.zoomedNode()) zoomedURL = zoomed->url();
        if (state.isSelectionLocked && state.root && state.itemPath) {
            if (auto locked = state.root->nodeAt(*state.itemPath)) lockedURL = locked->url();
            if (auto selected = state.selectedNode()) selectedURL = selected->url();
        }
    } else {
        state.displayDepth = state.defaultDisplayDepth.get();
    }

    const auto scannedFolder = state.scanningFolder;
    std::optional<URL> replacedFolder;
    if (state.root && !isSameFolder(state.root->url(), treeURL)) replacedFolder = state.root->url();
    if (scannedFolder)
        state.addRecentFolder(*scannedFolder, explorer.recentFolders.maximumCount(), explorer.recentFolders.displayName);
    state.isScanningAgain = false;
    state.closeScanPopovers();

    Effect<Action> summary;
    if (state.previousScan && state.previousScan->url() == treeURL) {
        summary = summarizeChanges(*state.previousScan, tree, !state.isResumingKeptScan)
                      .cancellable(Explorer::CancelID::keptScanChanges, true);
        // A very large kept tree is let go after a full scan; the summary holds its own copy.
        if (!state.isResumingKeptScan && state.previousScan->itemCount() > previousScanItemLimit) {
            if (state.comparison && state.comparison->older.isIdentical(*state.previousScan)) state.comparison.reset();
            state.previousScan.reset();
        }
    } else {
        state.previousScan.reset();
        state.keptScanChanges.reset();
    }

    state.isKeptScanOutdated = false;
    state.isResumingKeptScan = false;
    state.quickLookURL.reset();
    state.root = tree;
    state.savedScanURL.reset();
    state.scanProgress.reset();
    state.scannedVolumeURL = scannedVolumeURL(state, treeURL, action.resolvedPath);
    state.resolvedRootPath = action.resolvedPath;
    state.scanningFolder.reset();
    state.zoomPath = zoomedURL ? tree.pathTo(*zoomedURL).value_or(IndexPath{}) : IndexPath{};
    std::optional<IndexPath> lockedPath = lockedURL ? tree.pathTo(*lockedURL) : std::nullopt;
    if (lockedPath) {
        state.itemPath = lockedPath;
    } else {
        state.itemPath = selectedURL ? tree.pathTo(*selectedURL) : std::nullopt;
        state.selectionFocusDepth.reset();
    }
    state.isSelectionLocked = state.itemPath.has_value();
    state.layOutMap();
    const URL treeFolder = treeURL.standardized();
    state.keepChanges([&](const URL& url) { return url.isInside(treeFolder); });
    state.isRefreshing = false;
    state.isRefreshResting = false;

    auto recent = noteRecentFolder(explorer, scannedFolder);
    auto searching = search(explorer, state, std::nullopt, true);
    auto comparing = compare(state);
    auto freeSpace = readAvailableSpace(explorer, state);
    auto refreshing = Effect<Action>::concatenate(
        {Effect<Action>::cancel(Explorer::CancelID::refresh), refreshChangedFolders(explorer, state)});
    auto stopReplaced =
        replacedFolder ? Effect<Action>::cancel(Explorer::CancelID::watch(*replacedFolder)) : Effect<Action>::none();
    auto watch = scannedFolder && isSameFolder(*scannedFolder, treeURL) ? Effect<Action>::none()
                                                                          : watchFolders(explorer, treeURL);
    return Effect<Action>::merge({Effect<Action>::cancel(Explorer::CancelID::refreshRest),
                                  std::move(recent), std::move(searching), std::move(comparing), std::move(freeSpace),
                                  std::move(refreshing), std::move(stopReplaced), std::move(watch),
                                  std::move(summary)});
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::ContentKindsRead& action) {
    // Kinds of a tree that has since been replaced are of no use.
    if (!state.root || !action.root.hasSameItems(*state.root)) return Effect<Action>::none();
    state.root = action.root;
    state.lastSearch.reset();
    // The layout does not depend on kinds; only a search by kind must run again.
    if (state.highlightedKind) return search(explorer, state, std::nullopt, false);
    return Effect<Action>::none();
}

} // namespace ormivale
