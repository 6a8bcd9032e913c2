#include "AppFeature/Explorer/Reducer/VolumesRoad.hpp"

#include "AppFeature/Explorer/ExplorerState.hpp"

namespace ormivale {

using Action = Explorer::Action;

Effect<Action> observeVolumes(const Explorer& explorer) {
    auto body = [client = explorer.volumeClient](Send<Action> send) {
        // Listening before the first listing, so a mount between the two is not missed.
        auto changes = client.volumeChanges();
        send(Explorer::VolumesResponse{client.mountedVolumes()});
        while (changes.next(send.stopToken())) send(Explorer::VolumesResponse{client.mountedVolumes()});
    };
    return Effect<Action>::run(std::move(body)).cancellable(Explorer::CancelID::volumes, true);
}

Effect<Action> readAvailableSpace(const Explorer& explorer, const Explorer::State& state) {
    if (!state.scannedVolumeURL) return Effect<Action>::none();
    // Listing volumes may block on a network mount: never on the main thread.
    return Effect<Action>::run(
        [client = explorer.volumeClient](Send<Action> send) { send(Explorer::VolumesResponse{client.mountedVolumes()}); });
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::VolumesResponse& action) {
    state.volumes = action.volumes;
    if (!state.geometry) return Effect<Action>::none();
    // Laid out again only when the free-space cell really changes size.
    if (state.mapFreeSpace() == (*state.geometry)->freeSpace()) return Effect<Action>::none();
    state.layOutMap();
    state.selectItemUnderPointer();
    return Effect<Action>::none();
}

} // namespace ormivale
