#pragma once

#include "AppFeature/Explorer/Explorer.hpp"

#include <chrono>

namespace ormivale {

// The map's size: a small map is laid out again at once; a large one once its size has rested,
// so a live resize lays it out a single time, after the last change. Beside it, the list of the
// zoomed folder's largest items, whose rows select items on the map.

inline constexpr std::chrono::milliseconds resizeSettleDelay{100};

Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::TreemapResized&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::ResizeSettled&);

Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::LargestItemsPresentationChanged&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::LargestItemsAppeared&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::LargestItemSelected&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::LargestItemActivated&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::LargestItemMenuItemChosen&);

} // namespace ormivale
