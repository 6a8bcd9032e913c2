#pragma once

#include "OrmivaleCore/FileTree/ChangeHistoryMark.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Foundation/AsyncStream.hpp"
#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Scanning/ChangedFolders.hpp"
#include "OrmivaleCore/Scanning/FolderSource.hpp"
#include "OrmivaleCore/Scanning/ProtectedLocations.hpp"
#include "OrmivaleCore/Scanning/RescannedFolder.hpp"
#include "OrmivaleCore/Scanning/ScanClock.hpp"
#include "OrmivaleCore/Scanning/ScanEvent.hpp"
#include "OrmivaleCore/Scanning/ScanFailure.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <tbb/task_arena.h>

namespace ormivale {

// Dependency client through which the rest of the system reads folders from disk. Every member
// may be called from any thread; tests replace them one by one.
struct FileScanner {
    // A scan's events; a failure is the last element. Stopping the iteration cancels the scan.
    using EventStream = AsyncStream<Expected<ScanEvent, ScanFailure>>;
    using Date = std::chrono::system_clock::time_point;
    using ChangesSince = std::function<ChangedFolders(const URL& root, const ChangeHistoryMark& mark, std::stop_token)>;

    // Reads the folder tree and reports it as events: progress, the finished tree, then the tree
    // with content kinds when reading file contents changed some.
    std::function<EventStream(const URL& folder)> scanEvents;
    // Reads the node's folder again, taking over unchanged subfolders from the node's tree; the
    // URLs are the folders known to have changed. None: read the folder whole instead.
    std::function<Expected<std::optional<RescannedFolder>, ScanFailure>(const FileNode& old, const std::vector<URL>& changed,
                                                                        std::stop_token stop)>
        rescan;
    // The same node in a tree whose file kinds were read from file contents; none when no kind
    // changed or the reading was cancelled.
    std::function<std::optional<FileNode>(const FileNode& tree, std::stop_token stop)> readContentKinds;
    // The current position in the change record of the volume holding the path.
    std::function<std::optional<ChangeHistoryMark>(const std::string& path)> changeHistoryMark;
    // Whether this process can read the privacy-protected places of the user's home folder.
    std::function<bool()> hasFullDiskAccess;
    // None when nothing exists at the path (links not followed), else whether it is a folder.
    std::function<std::optional<bool>(const std::string& path)> isDirectory;

    // Every member reports "Unimplemented: 'FileScanner.…'" and gives a harmless result.
    static FileScanner unimplemented();
    // The six members reading through `source`, skipping the places `protectedLocations` gives
    // at the start of every scan and re-read; progress is sampled on `clock`.
    static FileScanner reading(FolderSource source, std::function<ProtectedLocations()> protectedLocations,
                               ScanClock clock = ScanClock::continuous());
    static FileScanner liveValue();
    static FileScanner previewValue() { return liveValue(); }
    // `rescan` and `readContentKinds` give none at once; the others are unimplemented.
    static FileScanner testValue();
    // The places to skip now: none while the process may read everything.
    static ProtectedLocations liveProtectedLocations();

    // The root of the last tree the scan delivered (with content kinds when they came).
    Expected<FileNode, ScanFailure> scan(const URL& folder, std::stop_token stop = {}) const;
    // The root of the finished tree; stops before content kinds are read.
    Expected<FileNode, ScanFailure> measure(const URL& folder, std::stop_token stop = {}) const;
    // Reads a folder from the disk directly, without events or content kinds, inside `on` when
    // given.
    static Expected<FileNode, ScanFailure> measure(const URL& folder, tbb::task_arena* on, std::stop_token stop = {});

    // Reads only the changed places again and grafts them into a new tree: `folders` are listed
    // again keeping their unchanged subfolders, `subtrees` are read whole. Nothing to read gives
    // the node itself.
    Expected<FileNode, ScanFailure> refresh(const FileNode& node, const std::vector<URL>& folders,
                                            const std::vector<URL>& subtrees, std::stop_token stop = {}) const;
    // Brings a kept scan up to date from the change record in at most two stages; none when only
    // a fresh scan would be right.
    Expected<std::optional<FileNode>, ScanFailure> resume(const FileNode& node, const ChangesSince& changesSince,
                                                          const std::function<Date()>& now = nullptr,
                                                          std::stop_token stop = {}) const;
};

} // namespace ormivale
