/*
 * Supplies three ready-made FolderWatcher values: one that reports each use as unimplemented, a
 * quiet one for tests, and a live one. The live value joins a FolderWatch to an AsyncStream:
 * batches flow from the watch through the continuation to the consumer, and the end of the stream
 * flows back to stop the watch. Catching up since a mark needs no watch and goes straight to the
 * change record.
 */
#include "OrmivaleCore/Scanning/FolderWatcher.hpp"

#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"
#include "OrmivaleCore/Scanning/ChangeHistory.hpp"
#include "OrmivaleCore/Scanning/FolderWatch.hpp"

#include <cstdlib>
#include <memory>

namespace ormivale {
namespace {

std::string resolvedWatchPath(const URL& root) {
    // A root whose links cannot be resolved is watched under the path it was given.
    std::string path = resolvingSymlinks(root.path()).value_or(root.path());
    // "/data/" becomes "/data", while "/" keeps its only character.
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

} // namespace

FolderWatcher FolderWatcher::unimplemented() {
    return FolderWatcher{
        [](const URL&, std::chrono::nanoseconds, std::stop_token) {
            reportUnimplemented("FolderWatcher", "changes");
            return AsyncStream<ChangedFolders>::finished();
        },
        [](const URL& root, const ChangeHistoryMark&, std::stop_token) {
            reportUnimplemented("FolderWatcher", "changesSince");
            return ChangedFolders::everything(root);
        },
    };
}

FolderWatcher FolderWatcher::test() {
    return FolderWatcher{
        [](const URL&, std::chrono::nanoseconds, std::stop_token) { return AsyncStream<ChangedFolders>::finished(); },
        [](const URL& root, const ChangeHistoryMark&, std::stop_token) { return ChangedFolders::everything(root); },
    };
}

FolderWatcher FolderWatcher::live() {
    return FolderWatcher{
        [](const URL& root, std::chrono::nanoseconds latency, std::stop_token stop) {
            auto [stream, continuation] = AsyncStream<ChangedFolders>::make();
            // A structured binding is captured through an initialiser, for clang 14 (the checked
            // build's).
            auto watch = std::make_shared<FolderWatch>(
                root, resolvedWatchPath(root),
                [continuation = continuation](ChangedFolders changes) { continuation.yield(std::move(changes)); },
                [continuation = continuation] { continuation.finish(); });
            // No termination handler is set yet, so the failed watch is released when this
            // function returns and the consumer gets a stream that has ended.
            if (!watch->start(latency, stop)) {
                continuation.finish();
                return std::move(stream);
            }
            // The consumer's end of iteration stops the watch; the handler keeps it alive till then.
            continuation.onTermination([watch]() mutable {
                watch->stop();
                // The watch's callbacks hold the continuation and this handler holds the watch, so
                // letting go here breaks the cycle.
                watch.reset();
            });
            // A structured binding is not moved implicitly on return, hence the explicit move.
            return std::move(stream);
        },
        [](const URL& root, const ChangeHistoryMark& mark, std::stop_token stop) {
            return ormivale::changesSince(ChangeRecord::live(), root, mark, nullptr, stop);
        },
    };
}

} // namespace ormivale
