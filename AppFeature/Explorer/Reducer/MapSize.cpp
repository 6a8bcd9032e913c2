#include "AppFeature/Explorer/Reducer/MapSize.hpp"

#include "AppFeature/Explorer/ExplorerState.hpp"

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

} // namespace ormivale
