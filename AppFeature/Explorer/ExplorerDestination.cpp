/*
 * Routes an action to the reducer of the feature on show and wraps the actions its effects send,
 * so they come back by the same route. A late action, such as one from a portrait already closed,
 * finds no matching state and yields no effect.
 */
#include "AppFeature/Explorer/ExplorerDestination.hpp"

namespace ormivale {

Effect<ExplorerDestination::Action> ExplorerDestination::reduce(State& state, const Action& action) const {
    if (const auto* portraitAction = std::get_if<Portrait>(&action)) {
        DiskPortraitSheet::State* sheet = state.portrait();
        if (!sheet) return Effect<Action>::none();
        return DiskPortraitSheet{}.reduce(*sheet, portraitAction->action).map<Action>([](DiskPortraitSheet::Action childAction) {
            return Action(Portrait{std::move(childAction)});
        });
    }
    const auto* hiddenSpaceAction = std::get_if<HiddenSpace>(&action);
    HiddenSpaceDetail::State* detail = state.hiddenSpace();
    // Calling an empty std::function would throw, so an unset reducer is ruled out here too.
    if (!hiddenSpaceAction || !detail || !hiddenSpaceDetail) return Effect<Action>::none();
    return hiddenSpaceDetail(*detail, hiddenSpaceAction->action)
        .map<Action>([](HiddenSpaceDetail::Action childAction) { return Action(HiddenSpace{std::move(childAction)}); });
}

} // namespace ormivale
