#pragma once

#include "AppFeature/Explorer/Explorer.hpp"

#include <optional>
#include <stop_token>

namespace ormivale {

// A folder scanned before shows its kept scan at once, which is then caught up from the
// volume's change record within the time its last full scan took, or replaced by a full scan.

Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::KeptScanOpened&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::KeptScanOutdated&);

// The caught-up tree; none when only a full scan is right (nothing to catch up from, or the
// limit ran out first). Without a limit the catch-up takes as long as it takes. A failure of
// the catch-up is passed on; a cancellation through `stop` gives a cancelled failure.
Expected<std::optional<FileNode>, ScanFailure> resume(const FileNode& tree, std::optional<Clock::Duration> within,
                                                      const FileScanner& scanner, const FolderWatcher& watcher,
                                                      const Clock& clock, const std::stop_token& stop);
// Writes a finished tree to the scan cache; a tree without a scan date is not written.
void keep(const FileNode& tree, const ScanCache& cache, std::optional<Clock::Duration> scanTime);

} // namespace ormivale
