#pragma once

#include "AppFeature/Explorer/Explorer.hpp"

namespace ormivale {

// Comparing the map with a saved scan of the same folder: choosing and reading the file, the
// changes computed in the background and kept current as the shown tree changes, and stopping.
// Also the one place where the window's requests are performed.

Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::CompareMenuItemChosen&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::ComparisonFileChosen&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::ComparisonOpened&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::ComparisonFailed&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::ChangesFound&);

Effect<Explorer::Action> performRequest(const Explorer& explorer, const Explorer::Request& request,
                                        Explorer::State& state);

} // namespace ormivale
