#pragma once

#include "AppFeature/Explorer/Explorer.hpp"

#include <string>

namespace ormivale {

// Opening a saved-scan file into the window, which then shows the disk as it was when the scan
// was saved (no watch, no live refresh), and saving the shown tree to a file. Every panel and
// every file access goes through the saved-scan files client.

Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::OpenScanMenuItemChosen&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::SavedScanFileChosen&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::SavedScanOpened&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::OpenScanFailed&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::SaveScanMenuItemChosen&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::SaveScanDestinationChosen&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::SaveScanFailed&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::ScanSaved&);

// The name the save panel offers for the shown tree: the volume's name for a volume's root,
// else the folder's own, with the saved-scan extension.
std::string suggestedScanName(const Explorer::State& state);

} // namespace ormivale
