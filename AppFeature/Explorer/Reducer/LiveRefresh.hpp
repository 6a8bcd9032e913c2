#pragma once

#include "AppFeature/Explorer/Explorer.hpp"

namespace ormivale {

// The shown folder keeps itself current: its watch reports changed places, which are read again
// while the window is active and nothing else reads the disk, with a rest after each refresh.

Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::FoldersChanged&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::TreeRefreshed&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::RefreshRested&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::WindowActivityChanged&);

// How long the watch gathers changes before it reports them.
inline constexpr Clock::Duration watchLatency = std::chrono::seconds(2);
// The rest after a refresh: three times its duration, at least this.
inline constexpr Clock::Duration shortestRest = std::chrono::seconds(5);

// Watches the folder, sending `FoldersChanged` per batch; one watch per folder.
Effect<Explorer::Action> watchFolders(const Explorer& explorer, const URL& folder);
// After a scan stopped or failed: clears the scanning folder and ends its watch unless it is the
// shown folder, keeping only the pending changes inside the shown folder.
Effect<Explorer::Action> stopWatchingScannedFolder(Explorer::State& state);
// Reads the pending changed places again when nothing stands in the way.
Effect<Explorer::Action> refreshChangedFolders(const Explorer& explorer, Explorer::State& state);
// Rests after a refresh that took `took`, then sends `RefreshRested`.
Effect<Explorer::Action> restThenRefresh(const Explorer& explorer, Clock::Duration took, Explorer::State& state);
// The rest after a refresh that took `took`.
Clock::Duration restAfter(Clock::Duration took);

} // namespace ormivale
