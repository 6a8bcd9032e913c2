#pragma once

#include "AppFeature/Explorer/Explorer.hpp"
#include "AppFeature/DiskSpace/PendingScan.hpp"

#include <optional>

namespace ormivale {

// How a folder reaches the explorer and how its scan begins, runs and ends: the folder panel,
// offered and dropped folders, Scan Again, Stop, the Full Disk Access guide handing a scan back,
// the scan's progress, its finished tree and the tree with content kinds.

Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::ScanButtonTapped&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::FolderChosen&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::URLsDropped&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::OpenedItemRefused&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::OfferedFolderChosen&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::ScanAgainButtonTapped&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::ScanAgainFolderConfirmed&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::StopScanButtonTapped&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::FullDiskAccessButtonTapped&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::FullDiskAccessGuide&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::ScanProgressed&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::ScanResponse&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::ContentKindsRead&);

// The folder panel; sends `FolderChosen` with the folder, nothing when cancelled.
Effect<Explorer::Action> chooseFolder(const Explorer& explorer);
// The common start of a scan of a chosen folder, with the one-time Full Disk Access offer.
Effect<Explorer::Action> scanChosenFolder(const Explorer& explorer, const URL& folder, bool isScanningAgain,
                                          const std::optional<FileNode>& resuming, Explorer::State& state);
// Starts a scan the Full Disk Access guide handed back after access was granted.
Effect<Explorer::Action> start(const Explorer& explorer, const PendingScan& pending, Explorer::State& state);
// The scan itself: marks the folder as scanned, moves the watches and starts the scan effect.
Effect<Explorer::Action> scan(const Explorer& explorer, const URL& folder, Explorer::State& state,
                              const std::optional<FileNode>& resuming);
// The scan effect (made cancellable by its caller): the kept scan and its catch-up, or the
// catch-up of `resuming`, else a full scan; the last tree goes to the scan cache.
Effect<Explorer::Action> scanEvents(const Explorer& explorer, const URL& folder,
                                    const std::optional<FileNode>& resuming, bool opensKeptScan);
// The mount point of the volume holding the tree at `tree` (links resolved), among the
// volumes last read; none when no mounted volume holds it.
// The volume holding the scanned folder, by its path with links resolved when known.
std::optional<URL> scannedVolumeURL(const Explorer::State& state, const URL& tree,
                                    const std::optional<std::string>& resolvedPath);
// Notes a scanned folder in the recent folders, stopping a load of the list still running.
Effect<Explorer::Action> noteRecentFolder(const Explorer& explorer, const std::optional<URL>& folder);

} // namespace ormivale
