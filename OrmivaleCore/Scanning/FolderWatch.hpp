#pragma once

#include "OrmivaleCore/Scanning/ChangedFolders.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ormivale {

// What a file-system event says about its path. The values are stable: reasons recorded for a
// fallback name them.
namespace FolderEventFlag {
inline constexpr uint32_t mustScanSubDirs = 0x1; // read the path's whole subtree
inline constexpr uint32_t userDropped = 0x2;     // events were lost before they reached us
inline constexpr uint32_t kernelDropped = 0x4;   // the kernel's event queue overflowed
inline constexpr uint32_t eventIdsWrapped = 0x8;
inline constexpr uint32_t historyDone = 0x10;    // a replay of the record of changes is complete
inline constexpr uint32_t rootChanged = 0x20;    // the watched folder itself moved or went away
inline constexpr uint32_t mount = 0x40;
inline constexpr uint32_t unmount = 0x80;
} // namespace FolderEventFlag

class ChangeHistoryDiagnosis;

// One stream of file-system events under a root folder. The live watch is inotify: one watch per
// folder of the tree (mount points and links are not entered), read by a thread of its own, and
// coalesced over the latency into batches of ChangedFolders. The mount table is watched beside
// it, since inotify does not see a mount or an unmount inside the tree, and so are the root's
// ancestors, whose renames change what the root's path names. A watch whose kernel queue
// overflows reports everything and never a partial answer; a watch that cannot go on (out of
// inotify watches, its root moved, deleted or replaced, a failure to wait or read) reports
// everything and finishes its stream, so that its owner can start a new one.
class FolderWatch : public std::enable_shared_from_this<FolderWatch> {
public:
    using Send = std::function<void(ChangedFolders)>;
    using Finish = std::function<void()>;

    FolderWatch(URL root, std::string resolvedPath, Send send, Finish finish,
                ChangeHistoryDiagnosis* diagnosis = nullptr);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Starts watching; false when the root cannot be watched or `cancelled` was requested before
    // the set-up ended. Returns once every folder of the tree is watched.
    bool start(std::chrono::nanoseconds latency, std::stop_token cancelled = {});
    // Stops the watch; safe to call more than once and from any thread but the watch's own.
    void stop();

    // Whether any event so far said events were dropped: (user-space drop, kernel drop).
    std::pair<bool, bool> drops() const;

    // The places a batch of events names, relative to the watched root. Pure.
    static ChangedFolders changedFolders(const std::vector<std::string>& paths, const std::vector<uint32_t>& flags,
                                         const URL& root, const std::string& resolvedPath);
    // The names of the flags set in one event, for diagnosis texts.
    static std::vector<std::string> flagNames(uint32_t flags);

    // Hands a batch of events to the watch as if the platform had delivered it.
    void received(std::vector<std::string> paths, const std::vector<uint32_t>& flags);

    const URL& root() const { return root_; }
    const std::string& resolvedPath() const { return resolvedPath_; }

    // The mount points strictly inside the folder, read from a mount table in the form of
    // /proc/self/mountinfo; a mount inside another such mount is left out. Pure.
    static std::multiset<std::string> mountPointsInside(std::string_view mountTable, const std::string& resolvedPath);

private:
    class Tree;
    void run(std::chrono::nanoseconds latency);
    void watchAncestors();
    std::string readMountTable() const;

    URL root_;
    std::string resolvedPath_;
    Send send_;
    Finish finish_;
    ChangeHistoryDiagnosis* diagnosis_;

    mutable std::mutex dropsMutex_;
    std::pair<bool, bool> drops_{false, false};

    std::stop_source stopping_; // ends a set-up of new folders on the watch's thread
    std::mutex threadMutex_;
    std::thread thread_;
    int inotify_ = -1;
    int wakeup_ = -1;
    int rootWatch_ = -1;
    int mountTable_ = -1;
    // Set up by `start`, then used by the watch's thread only.
    std::unique_ptr<Tree> tree_;
    std::unordered_map<int, std::string> ancestors_; // watch → the entry on the way to the root
    std::multiset<std::string> mountPoints_;
    bool outOfWatches_ = false;
};

} // namespace ormivale
