#include "AppFeature/Explorer/Reducer/MapSize.hpp"

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/Reducer/SelectionCommands.hpp"

namespace ormivale {

using Action = Explorer::Action;

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::TreemapResized& action) {
    if (action.size == state.mapSize) return Effect<Action>::none();
    state.mapSize = action.size;
    const bool laysOutAtOnce = !state.geometry || (*state.geometry)->bounds().isEmpty() ||
                               (*state.geometry)->measuredCount() <= state.liveResizeItemLimit;
    if (laysOutAtOnce) {
        state.layOutMap();
        state.selectItemUnderPointer();
        // A wait left by an earlier resize of a large map must not lay out once more.
        return Effect<Action>::cancel(Explorer::CancelID::resize);
    }
    // Meanwhile the view stretches the old layout to the new size.
    return Effect<Action>::run([clock = explorer.clock](Send<Action> send) {
               if (clock.sleep(resizeSettleDelay, send.stopToken())) send(Explorer::ResizeSettled{});
           })
        .cancellable(Explorer::CancelID::resize, true);
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::ResizeSettled&) {
    if (state.geometry && (*state.geometry)->bounds().size == state.mapSize) return Effect<Action>::none();
    state.layOutMap();
    state.selectItemUnderPointer();
    return Effect<Action>::none();
}

namespace {

// A row names exactly its item, so no enclosing folder stays selected in its place.
void selectRow(Explorer::State& state, const IndexPath& path) {
    state.select(path);
    state.selectionFocusDepth.reset();
}

} // namespace

Effect<Action> reduceAction(const Explorer&, Explorer::State& state,
                            const Explorer::LargestItemsPresentationChanged& action) {
    state.isShowingLargestItems.withLock([&](bool& value) { value = action.isPresented; });
    state.listLargestItems();
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::LargestItemsAppeared&) {
    state.listLargestItems();
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::LargestItemSelected& action) {
    // The list losing its selection leaves the map's as it was.
    if (action.path) selectRow(state, *action.path);
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state,
                            const Explorer::LargestItemActivated& action) {
    selectRow(state, action.path);
    // An open preview already follows the selection.
    if (state.quickLookURL) return Effect<Action>::none();
    return perform(explorer, Explorer::Command::quickLook, state);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state,
                            const Explorer::LargestItemMenuItemChosen& action) {
    selectRow(state, action.for_);
    return perform(explorer, action.command, state);
}

} // namespace ormivale
