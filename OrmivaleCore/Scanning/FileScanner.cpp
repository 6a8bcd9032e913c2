/*
 * Reads folder trees and delivers them either as a stream of events or as one result. The scanner
 * is a set of replaceable functions, filled from a folder source; scan and the non-static measure
 * consume the event stream, while the static measure goes straight to rescanFolder. Full scans and
 * re-reads share that call: a full scan passes no old node and no changed folders. A streamed scan
 * runs on its own detached thread, with a second thread sampling progress, and is stopped through
 * a stop source tied to the end of the stream.
 */
#include "OrmivaleCore/Scanning/FileScanner.hpp"

#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"
#include "OrmivaleCore/Home/HomeFolder.hpp"
#include "OrmivaleCore/Scanning/FolderTreeReading.hpp"

#include <memory>
#include <sys/stat.h>
#include <thread>

namespace ormivale {
namespace {

using namespace std::chrono_literals;
using Event = Expected<ScanEvent, ScanFailure>;

constexpr auto samplingPeriod = 100ms;

// Picks out the queued elements that newer progress may replace, so a finished tree or a failure
// is not overwritten. hasValue comes first because a failure carries no event to ask.
bool isProgressEvent(const Event& event) { return event.hasValue() && event.value().isProgress(); }

// Uses lstat, so a link to a folder answers false rather than true. Any failure of the call gives
// none, a refused permission as well as a missing path.
std::optional<bool> isDirectoryOnDisk(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return std::nullopt;
    return S_ISDIR(status.st_mode);
}

// The scan task: reads the tree while a sampling thread reports progress, ends the sampling
// before the finished tree goes out, then reads content kinds when the source holds files.
void runScan(const URL& folder, const FolderSource& source, const ProtectedLocations& places, const ScanClock& clock,
             const FileScanner::EventStream::Continuation& continuation, std::stop_token stop) {
    // A consumer that falls behind finds only the newest progress, never a growing queue.
    ScanProgressReporter reporter([&continuation](const ScanProgress& progress) {
        continuation.yieldReplacing(Event(ScanEvent::progressed(progress)), isProgressEvent);
    });
    // The sampler borrows the reporter and the clock, so it must end before they do. It is
    // declared after the reporter, and a jthread joins on destruction, so this holds even if an
    // exception leaves the function.
    std::jthread sampler(
        [&reporter, &clock](std::stop_token samplingStop) { reporter.reportChanges(samplingPeriod, samplingStop, clock); });
    auto result = rescanFolder(folder, source, places, reporter, std::nullopt, {}, stop);
    sampler.request_stop();
    // Asking the sampler to stop is not enough: only the join ensures that no progress event
    // follows the finished tree or the failure.
    sampler.join();
    if (!result) {
        continuation.yield(Event(Unexpected(result.error())));
        continuation.finish();
        return;
    }
    const FileNode root = result.value().scan;
    // The tree goes out before content kinds are read, so a consumer can use it while that reading
    // goes on. A second tree follows only when the reading returns one.
    continuation.yield(Event(ScanEvent::finished(root)));
    if (source.holdsFiles && !stop.stop_requested()) {
        if (auto withKinds = root.readingContentKinds(stop)) {
            continuation.yield(Event(ScanEvent::contentKindsRead(*withKinds)));
        }
    }
    continuation.finish();
}

} // namespace

FileScanner FileScanner::unimplemented() {
    FileScanner scanner;
    scanner.scanEvents = [](const URL&) {
        reportUnimplemented("FileScanner", "scanEvents");
        // A stream that has already ended lets a consumer's loop finish at once instead of waiting
        // for events.
        return EventStream::finished();
    };
    scanner.rescan = [](const FileNode&, const std::vector<URL>&, std::stop_token) {
        reportUnimplemented("FileScanner", "rescan");
        return Expected<std::optional<RescannedFolder>, ScanFailure>(std::nullopt);
    };
    scanner.readContentKinds = [](const FileNode&, std::stop_token) {
        reportUnimplemented("FileScanner", "readContentKinds");
        return std::optional<FileNode>();
    };
    scanner.changeHistoryMark = [](const std::string&) {
        reportUnimplemented("FileScanner", "changeHistoryMark");
        return std::optional<ChangeHistoryMark>();
    };
    scanner.hasFullDiskAccess = [] {
        reportUnimplemented("FileScanner", "hasFullDiskAccess");
        return false;
    };
    scanner.isDirectory = [](const std::string&) {
        reportUnimplemented("FileScanner", "isDirectory");
        return std::optional<bool>();
    };
    return scanner;
}

FileScanner FileScanner::testValue() {
    FileScanner scanner = unimplemented();
    scanner.rescan = [](const FileNode&, const std::vector<URL>&, std::stop_token) {
        return Expected<std::optional<RescannedFolder>, ScanFailure>(std::nullopt);
    };
    scanner.readContentKinds = [](const FileNode&, std::stop_token) { return std::optional<FileNode>(); };
    return scanner;
}

FileScanner FileScanner::reading(FolderSource folderSource, std::function<ProtectedLocations()> protectedLocations,
                                 ScanClock clock) {
    // The source and the places function are shared because several members and the detached scan
    // threads hold them. A running scan therefore keeps them alive after the scanner itself is
    // gone.
    const auto source = std::make_shared<const FolderSource>(std::move(folderSource));
    const auto places = std::make_shared<const std::function<ProtectedLocations()>>(std::move(protectedLocations));
    FileScanner scanner;
    scanner.scanEvents = [source, places, clock = std::move(clock)](const URL& folder) {
        auto [stream, continuation] = EventStream::make();
        // Shared by the termination handler and the scan thread, since either may outlive the
        // other.
        auto stopSource = std::make_shared<std::stop_source>();
        continuation.onTermination([stopSource] { stopSource->request_stop(); });
        // The scan runs on its own thread (its reads on the task pool) and owns everything it
        // uses, so a consumer may walk away at any time.
        // A structured binding is captured through an initialiser, for clang 14 (the checked build's).
        std::thread([source, places, clock, folder, continuation = continuation, stopSource] {
            // The places are asked for here, once per scan, so a change in access is picked up by
            // the next scan without building a new scanner.
            runScan(folder, *source, (*places)(), clock, continuation, stopSource->get_token());
        }).detach();
        return std::move(stream);
    };
    scanner.rescan = [source, places](const FileNode& old, const std::vector<URL>& changed, std::stop_token stop)
        -> Expected<std::optional<RescannedFolder>, ScanFailure> {
        // A re-read has no event stream, so its reporter gets no receiver for progress.
        ScanProgressReporter quiet(nullptr);
        auto result = rescanFolder(old.url().withDirectoryFlag(true), *source, (*places)(), quiet, old, changed, stop);
        if (!result) return Unexpected(result.error());
        return std::optional<RescannedFolder>(std::move(result.value()));
    };
    scanner.readContentKinds = [source](const FileNode& tree, std::stop_token stop) -> std::optional<FileNode> {
        // A source that holds no files has no contents to read kinds from.
        if (!source->holdsFiles) return std::nullopt;
        return tree.readingContentKinds(stop);
    };
    scanner.changeHistoryMark = [source](const std::string& path) { return source->changeHistoryMark(path); };
    scanner.hasFullDiskAccess = [] { return FullDiskAccessProbe::liveStatus() == FullDiskAccess::granted; };
    scanner.isDirectory = isDirectoryOnDisk;
    return scanner;
}

ProtectedLocations FileScanner::liveProtectedLocations() {
    if (FullDiskAccessProbe::liveStatus() == FullDiskAccess::granted) return ProtectedLocations::none();
    return ProtectedLocations::forHome(HomeFolder::current().url());
}

FileScanner FileScanner::liveValue() { return reading(FolderSource::disk(), liveProtectedLocations); }

// Drains the stream and keeps the latest root, so a tree with content kinds takes the place of the
// finished one. A stop gives cancelled even when a tree has arrived: stopped while kinds are being
// read, the caller does not get the tree without them.
Expected<FileNode, ScanFailure> FileScanner::scan(const URL& folder, std::stop_token stop) const {
    EventStream stream = scanEvents(folder);
    std::optional<FileNode> latest;
    while (auto event = stream.next(stop)) {
        if (!event->hasValue()) return Unexpected(event->error());
        if (auto root = event->value().root()) latest = std::move(root);
    }
    if (!latest || stop.stop_requested()) return Unexpected(ScanFailure::cancelled());
    return *latest;
}

Expected<FileNode, ScanFailure> FileScanner::measure(const URL& folder, std::stop_token stop) const {
    EventStream stream = scanEvents(folder);
    while (auto event = stream.next(stop)) {
        if (!event->hasValue()) return Unexpected(event->error());
        // Returning here drops the stream, which cancels what is left of the scan, such as the
        // reading of content kinds.
        if (event->value().isFinished()) return *event->value().root();
    }
    // Reached when the stream ends, or the wait is stopped, before a finished tree came.
    return Unexpected(ScanFailure::cancelled());
}

// Blocks the calling thread until the folder is read; the lambda can capture locals by reference
// because execute returns only once it has run. Inside the arena, parallel work the read starts
// there stays within that arena's concurrency limit; with a null pointer the read runs in the
// caller's own context.
Expected<FileNode, ScanFailure> FileScanner::measure(const URL& folder, tbb::task_arena* on, std::stop_token stop) {
    const FolderSource source = FolderSource::disk();
    const ProtectedLocations places = liveProtectedLocations();
    ScanProgressReporter quiet(nullptr);
    const auto read = [&] { return rescanFolder(folder, source, places, quiet, std::nullopt, {}, stop); };
    auto result = on ? on->execute(read) : read();
    if (!result) return Unexpected(result.error());
    return result.value().scan;
}

} // namespace ormivale
