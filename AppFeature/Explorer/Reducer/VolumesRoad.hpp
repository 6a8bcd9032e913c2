#pragma once

#include "AppFeature/Explorer/Explorer.hpp"

namespace ormivale {

// The mounted volumes: observed from launch, read again after each change of the shown tree,
// and the map laid out again when the free space it shows changed.

Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::VolumesResponse&);

// Sends the mounted volumes now and after every mount, unmount or rename, for as long as the
// store lives.
Effect<Explorer::Action> observeVolumes(const Explorer& explorer);
// Sends the mounted volumes once, when the shown scan belongs to a volume.
Effect<Explorer::Action> readAvailableSpace(const Explorer& explorer, const Explorer::State& state);

} // namespace ormivale
