#include "AppFeature/Explorer/Explorer.hpp"

#include "AppFeature/Explorer/ExplorerAnnouncement.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/Reducer/AlertsAndPanels.hpp"
#include "AppFeature/Explorer/Reducer/ChangesSinceLastScan.hpp"
#include "AppFeature/Explorer/Reducer/ComparisonRoad.hpp"
#include "AppFeature/Explorer/Reducer/KeptScanRoad.hpp"
#include "AppFeature/Explorer/Reducer/LaunchRoad.hpp"
#include "AppFeature/Explorer/Reducer/LiveRefresh.hpp"
#include "AppFeature/Explorer/Reducer/MapPointer.hpp"
#include "AppFeature/Explorer/Reducer/MapSize.hpp"
#include "AppFeature/Explorer/Reducer/SavedScansRoad.hpp"
#include "AppFeature/Explorer/Reducer/ScanRoad.hpp"
#include "AppFeature/Explorer/Reducer/SearchRoad.hpp"
#include "AppFeature/Explorer/Reducer/SelectionCommands.hpp"
#include "AppFeature/Explorer/Reducer/SpaceBackRoad.hpp"
#include "AppFeature/Explorer/Reducer/TrashRoad.hpp"
#include "AppFeature/Explorer/Reducer/VolumesRoad.hpp"
// The fallback comes last: every road's own branch must be declared before the dispatch.
#include "AppFeature/Explorer/Reducer/UnhandledAction.hpp"
#include "Architecture/Composition/ChangeWatcher.hpp"
#include "Architecture/Composition/Presentation.hpp"

#include <variant>

namespace ormivale {
namespace {

using Action = Explorer::Action;

// A presentation's dismissal changes nothing here; the presentation then clears its value.
bool isDismissal(const Action& action) {
    if (const auto* alert = std::get_if<Explorer::Alert>(&action)) return alert->action.isDismiss();
    if (const auto* destination = std::get_if<Explorer::Destination>(&action)) return destination->action.isDismiss();
    if (const auto* guide = std::get_if<Explorer::FullDiskAccessGuide>(&action)) return guide->action.isDismiss();
    return false;
}

// Each action reaches exactly one branch, which returns the one effect it built.
Effect<Action> dispatch(const Explorer& explorer, Explorer::State& state, const Action& action) {
    if (isDismissal(action)) return Effect<Action>::none();
    // A button of an alert reaches the branch of the action it sends.
    if (const auto* alert = std::get_if<Explorer::Alert>(&action))
        return std::visit([&](const auto& button) { return reduceAction(explorer, state, button); },
                          *alert->action.presentedAction());
    return std::visit([&](const auto& value) { return reduceAction(explorer, state, value); }, action);
}

// The status bar's hint about locking the selection shows until the user has locked one once.
Effect<Action> noteFirstLock(Explorer::State& state, bool isLocked) {
    if (isLocked && !state.hasLockedSelection.get()) state.hasLockedSelection.withLock([](bool& value) { value = true; });
    return Effect<Action>::none();
}

// Every result a screen reader is told of is decided in one place, from the action and the state
// it left; the words are spoken after the action's own effects have started.
Effect<Action> announcingResult(const Explorer& explorer, const Explorer::State& state, const Action& action,
                                const ExplorerAnnouncement::Before& before, Effect<Action> effect) {
    auto words = ExplorerAnnouncement::of(action, before, state);
    if (!words) return effect;
    auto announce = Effect<Action>::run([announcer = explorer.accessibilityAnnouncer, words = std::move(*words)](Send<Action>) {
        announcer.announce(words());
    });
    return Effect<Action>::merge({std::move(effect), std::move(announce)});
}

} // namespace

Effect<Action> Explorer::reduce(State& state, const Action& action) const {
    auto core = [&] {
        const auto before = ExplorerAnnouncement::before(state);
        auto effect = reduceWatchingChange(
            state, [](const State& s) { return s.isSelectionLocked; }, [&] { return dispatch(*this, state, action); },
            [&](bool, bool isLocked) { return noteFirstLock(state, isLocked); });
        return announcingResult(*this, state, action, before, std::move(effect));
    };
    auto alert = [&] {
        return reducePresenting<Alert>(state, action, &State::alert, NoChildLogic{}, core, PresentationStyle::alert);
    };
    auto destination = [&] {
        ExplorerDestination presented;
        presented.hiddenSpaceDetail = [this](HiddenSpaceDetail::State& panel, const HiddenSpaceDetail::Action& panelAction) {
            return hiddenSpaceDetail.reduce(panel, panelAction);
        };
        return reducePresenting<Destination>(state, action, &State::destination, presented, alert);
    };
    return reducePresenting<FullDiskAccessGuide>(state, action, &State::fullDiskAccessGuide,
                                                 ormivale::FullDiskAccessGuide{privacySettings}, destination);
}

} // namespace ormivale
