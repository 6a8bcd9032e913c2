#pragma once

#include "AppFeature/Explorer/Explorer.hpp"

#include <optional>

namespace ormivale {

// What changed since the kept scan of the shown folder: the summary computed in the background
// for every new tree of the folder, the changes shown on the map on request, and showing a
// changed place.

Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::KeptScanChangesFound&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::ShowChangesButtonTapped&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&,
                                      const Explorer::SinceLastTimeCloseButtonTapped&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::ChangedPlaceTapped&);

struct KeptScanTrees {
    FileNode older;
    FileNode newer;
};

// Compares the two trees off the main thread and sends `KeptScanChangesFound` (the caller makes
// it cancellable).
Effect<Explorer::Action> summarizeChanges(const FileNode& older, const FileNode& newer, bool isFromFullScan);
// The kept scan and the shown tree, when no scan runs and both are of the same folder.
std::optional<KeptScanTrees> keptScanTrees(const Explorer::State& state);
// A fresh summary while the changes since the kept scan are shown and the stored one is stale.
Effect<Explorer::Action> summarizeKeptScanChanges(const Explorer::State& state);
// Called after every change of the shown tree or of the comparison: keeps the summary's
// comparison only while it fits, and the comparison with a saved scan current.
Effect<Explorer::Action> compare(Explorer::State& state);
// Keeps a comparison with a saved scan current, or clears it when it no longer fits the map.
Effect<Explorer::Action> compareWithSavedScan(Explorer::State& state);
// Shows the changes since the kept scan on the map.
Effect<Explorer::Action> showKeptScanChanges(const Explorer& explorer, Explorer::State& state);
// Zooms to a changed place's folder, locks the place and shows the changes since the kept scan.
Effect<Explorer::Action> showPlace(const Explorer& explorer, const URL& place, Explorer::State& state);

} // namespace ormivale
