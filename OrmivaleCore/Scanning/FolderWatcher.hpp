#pragma once

#include "OrmivaleCore/FileTree/ChangeHistoryMark.hpp"
#include "OrmivaleCore/Foundation/AsyncStream.hpp"
#include "OrmivaleCore/Scanning/ChangedFolders.hpp"

#include <chrono>
#include <functional>
#include <stop_token>

namespace ormivale {

// Dependency client: which folders under a root changed, live or since a scan's mark.
struct FolderWatcher {
    // A live watch of the folder with the given latency; a watch that cannot start, or whose
    // set-up was cancelled through `stop`, is a stream that is already finished. Ending the
    // iteration stops the watch.
    std::function<AsyncStream<ChangedFolders>(const URL& root, std::chrono::nanoseconds latency, std::stop_token stop)>
        changes;
    // What changed since the mark; never fails (everything for the root when it cannot say).
    std::function<ChangedFolders(const URL& root, const ChangeHistoryMark& mark, std::stop_token stop)> changesSince;

    // Both members report "Unimplemented: 'FolderWatcher.…'" until a test sets them.
    static FolderWatcher unimplemented();
    static FolderWatcher live();
    // Quiet: a test watch never sees a change and a test catch-up always reads everything.
    static FolderWatcher test();

    AsyncStream<ChangedFolders> changesOf(const URL& root, std::chrono::nanoseconds latency,
                                          std::stop_token stop = {}) const {
        return changes(root, latency, stop);
    }
    ChangedFolders changedSince(const URL& root, const ChangeHistoryMark& mark, std::stop_token stop = {}) const {
        return changesSince(root, mark, stop);
    }
};

} // namespace ormivale
