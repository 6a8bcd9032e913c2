/*
 * Answers the alerts' buttons and opens, closes and serves the features shown over the window.
 * Branches change the state directly, while outside work, such as moving the app or writing an
 * image, runs in an effect that holds copies of what it needs. A failed move or save comes back as
 * an action, since an effect cannot touch the state. The features share one destination field, so
 * opening one replaces another, and a close report counts only while its own feature is still
 * shown.
 */
#include "AppFeature/Explorer/Reducer/AlertsAndPanels.hpp"

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/Reducer/SameFolder.hpp"
#include "AppFeature/Explorer/Reducer/ScanRoad.hpp"

#include <QByteArray>

namespace ormivale {

using Action = Explorer::Action;

namespace {

// The constructor copies the bytes, so an effect can keep the result after the action that carried
// the image is gone.
QByteArray bytes(const std::vector<uint8_t>& png) {
    return QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
}

// The panel closes; the map zooms, without animation, to the folder holding the item and locks
// the selection on it. The root itself has no folder to show it in.
void showInMap(Explorer::State& state, const URL& url) {
    // Cleared before any check, so the panel closes even when the item is no longer in the tree.
    state.destination = std::nullopt;
    if (!state.root) return;
    auto path = state.root->pathTo(url);
    if (!path || path->empty()) return;
    // The last index is the item's place within its folder: path {2, 0, 5} zooms to {2, 0} and
    // selects {2, 0, 5}. The check above also keeps end() - 1 valid.
    state.zoomPath = IndexPath(path->begin(), path->end() - 1);
    state.zoom.reset();
    state.layOutMap();
    state.selectionFocusDepth.reset();
    state.select(*path);
}

} // namespace

// --- Alert buttons ---

Effect<Action> reduceAction(const Explorer&, Explorer::State& state,
                            const ExplorerAlert::SetUpFullDiskAccessButtonTapped& action) {
    // With no tree shown, or another folder shown, the pending scan is not marked as a repeat.
    const bool isScanningAgain = state.root && isSameFolder(action.folder, state.root->url());
    state.fullDiskAccessGuide = ormivale::FullDiskAccessGuide::State(PendingScan{action.folder, isScanningAgain}, false,
                                                                     state.folderAwaitingFullDiskAccess);
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State&,
                            const ExplorerAlert::ChooseAnotherFolderButtonTapped&) {
    return chooseFolder(explorer);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State&, const ExplorerAlert::KeepInPlaceButtonTapped&) {
    return Effect<Action>::run([location = explorer.appLocation](Send<Action>) { location.keepInPlace(); });
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State&,
                            const ExplorerAlert::MoveToApplicationsButtonTapped&) {
    // Success sends nothing back; only the error returns as an action.
    return Effect<Action>::run([location = explorer.appLocation](Send<Action> send) {
        auto moved = location.moveToApplications();
        if (!moved) send(Explorer::MoveToApplicationsFailed{moved.error()});
    });
}

// --- The hidden-space panel ---

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::HiddenSpaceButtonTapped&) {
    const auto volume = state.scannedVolume();
    const auto unmapped = state.unmappedSize();
    // The panel's state is built from all three values, so while one of them is unknown the button
    // does nothing.
    if (!state.root || !volume || !unmapped) return Effect<Action>::none();
    state.destination = ExplorerDestination::State::hiddenSpace(HiddenSpaceDetail::State(*state.root, *unmapped, *volume));
    // The panel reads the volume's hidden space as soon as it is open.
    return Effect<Action>::send(Explorer::Destination{PresentationAction<ExplorerDestination::Action>::presented(
        ExplorerDestination::HiddenSpace{HiddenSpaceDetail::Opened{}})});
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::Destination& action) {
    // Only the hidden-space panel asks something of the window; the portrait sheet's actions and
    // the panel's own are theirs.
    const auto* presented = action.action.presentedAction();
    // Each step gives null when the action is a dismissal, belongs to another feature or is the
    // panel's own, and the next step passes the null on, so the one test below covers all these
    // cases.
    const auto* panel = presented ? std::get_if<ExplorerDestination::HiddenSpace>(presented) : nullptr;
    const auto* delegate = panel ? std::get_if<HiddenSpaceDetail::Delegate>(&panel->action) : nullptr;
    if (!delegate) return Effect<Action>::none();
    // A delegate action other than ShowInMap opens the Full Disk Access guide.
    if (const auto* shown = std::get_if<HiddenSpaceDetail::ShowInMap>(&delegate->action))
        showInMap(state, shown->url);
    else
        state.openFullDiskAccessGuide();
    return Effect<Action>::none();
}

// --- Unreadable folders ---

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::UnreadableFoldersButtonTapped&) {
    state.destination = ExplorerDestination::State::unreadableFolders();
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state,
                            const Explorer::UnreadableFoldersPresentationChanged& action) {
    // A close report of a feature that was already replaced must not close its successor.
    if (!action.isPresented && state.isShowingUnreadableFolders()) state.destination = std::nullopt;
    return Effect<Action>::none();
}

// --- The disk portrait ---

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::PortraitMenuItemChosen&) {
    if (!state.canSharePortrait()) return Effect<Action>::none();
    // The subject can still be absent after the first check, and then no sheet opens.
    if (auto subject = state.portraitSubject()) state.destination = ExplorerDestination::State::portrait(std::move(*subject));
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::PortraitPresentationChanged& action) {
    // As with the unreadable folders, a late close report leaves a successor open, and a report of
    // being presented changes nothing.
    if (!action.isPresented && state.isShowingPortrait()) state.destination = std::nullopt;
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State&,
                            const Explorer::PortraitCopyImageButtonTapped& action) {
    return Effect<Action>::run(
        [exporter = explorer.portraitExport, png = bytes(action.png)](Send<Action>) { exporter.copy(png); });
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State&,
                            const Explorer::PortraitSaveImageButtonTapped& action) {
    // The choice of a destination and the write both happen inside the effect. Choosing none ends
    // it quietly, without an alert.
    return Effect<Action>::run([exporter = explorer.portraitExport, png = bytes(action.png)](Send<Action> send) {
        const auto destination = exporter.chooseDestination(std::string(portraitSuggestedName));
        if (!destination) return;
        auto written = exporter.write(png, *destination);
        if (!written) send(Explorer::PortraitSaveFailed{written.error()});
    });
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::PortraitSaveFailed& action) {
    state.alert = ExplorerAlert::savePortraitFailed(action.error);
    return Effect<Action>::none();
}

// --- Opening an item ---

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::OpenFailed& action) {
    state.alert = ExplorerAlert::openFailed(action.error);
    return Effect<Action>::none();
}

} // namespace ormivale
