#pragma once

#include "AppFeature/Explorer/Explorer.hpp"

namespace ormivale {

// What happens once when the application starts, and what hangs off it: the recent folders
// (loaded at launch, cleared together with the kept scans), the folders the welcome screen
// suggests, a folder that was waiting for Full Disk Access, and the offer to move the
// application where it belongs.

Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::AppLaunched&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::RecentFoldersResponse&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&,
                                      const Explorer::ClearRecentFoldersMenuItemChosen&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::ClearKeptScansFailed&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::AppMisplaced&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::MoveToApplicationsFailed&);

} // namespace ormivale
