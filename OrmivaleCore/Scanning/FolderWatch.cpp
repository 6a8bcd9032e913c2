/*
 * Watches one folder tree through inotify and reports which folders changed, in batches, from a
 * thread of its own. start() places the watches and only then starts run(), which gathers path and
 * flag pairs from inotify events and from differences in the mount table. Once the latency has
 * passed, run() hands the batch to received(), where changedFolders() translates it into places
 * below the root for the send callback. When the watch can no longer vouch for its paths, run()
 * reports everything as changed and then calls the finish callback. stop() wakes the thread
 * through an eventfd.
 */
#include "OrmivaleCore/Scanning/FolderWatch.hpp"

#include "OrmivaleCore/Foundation/Log.hpp"
#include "OrmivaleCore/Scanning/ChangeHistory.hpp"
#include "OrmivaleCore/Scanning/DirectoryReading.hpp"
#include "OrmivaleCore/Scanning/FolderListing.hpp"
#include "OrmivaleCore/Scanning/FolderWalk.hpp"
#include "OrmivaleCore/Scanning/WatchedFolders.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

namespace ormivale {
namespace {

// Folders are watched through their descriptors (/proc/self/fd/N, a link by design), which were
// opened without following links, so the watch itself must follow that one link.
constexpr uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                               IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                               IN_EXCL_UNLINK;

// Takes off one slash at most and leaves "/" whole, so "/a/" becomes "/a" and "/" stays "/".
std::string removingTrailingSlash(std::string path) {
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// "/a/b" gives "/a", while "/a" and "/" both give "/". A path without a slash comes back
// unchanged.
std::string folderAbove(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return path;
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// `folder` must not be empty, since its last character is read. The check keeps "/" and "a" from
// becoming "//a".
std::string childPath(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

// Ancestors of the root are watched only for the one entry on the way to the root: a rename,
// move or deletion there changes which folder the root's path names.
constexpr uint32_t ancestorMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                  IN_ONLYDIR | IN_DONT_FOLLOW;

// Undoes the octal escapes (space, tab, line feed, backslash) of a path in the mount table.
std::string unescapedMountPath(std::string_view text) {
    std::string path;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() &&
            std::all_of(text.begin() + long(i) + 1, text.begin() + long(i) + 4, [](char c) { return c >= '0' && c <= '7'; })) {
            // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. The three digits are skipped here and
            // the backslash by the loop's own step.
            path.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
            i += 3;
        } else {
            // A backslash without three octal digits after it is kept as it stands.
            path.push_back(text[i]);
        }
    }
    return path;
}

} // namespace

// The inotify side of a live watch: which watch descriptor stands for which folder.
class FolderWatch::Tree {
public:
    // The descriptor is borrowed: start() and stop() close it.
    explicit Tree(int inotify) : inotify_(inotify) {}

    // Has to come before watchSubtree() on the root without itself, which looks the root's watch
    // up by its path.
    void addRoot(int watch, std::string path) { folders_.add(watch, path); }

    // `done` also covers folders that could not be opened or watched for a reason other than the
    // limit; the two others make run() end.
    enum class SetUp { done, outOfWatches, stopped };

    // Watches every folder below `path` (and `path` itself when asked), without entering links or
    // mount points; each folder is opened from its parent, so a deep tree costs what a wide one
    // does. Ends early when the system's watch limit is reached or `stop` is requested.
    SetUp watchSubtree(const std::string& path, bool includingItself, const std::stop_token& stop) {
        const int top = openFolder(path);
        if (top < 0) return SetUp::done; // gone or unreadable: its parent's events still tell
        // The walk leaves `top` open for its caller, so this holder has to outlive it.
        const FileDescriptor closer(top);
        int topWatch = -1;
        if (includingItself) {
            topWatch = add(top);
            // errno is read straight after the failed add. For inotify, ENOSPC means the user's
            // watch limit; another failure concerns this one folder and is passed over.
            if (topWatch < 0) return errno == ENOSPC ? SetUp::outOfWatches : SetUp::done;
            folders_.add(topWatch, path);
        } else if (const auto known = folders_.watch(path)) {
            // The first level of subfolders is recorded under this number, so a folder that is not
            // watched yet gives nothing to attach them to.
            topWatch = *known;
        } else {
            return SetUp::done;
        }
        bool outOfWatches = false;
        // The watch descriptor doubles as the walk's number for a folder, so its subfolders arrive
        // with their parent's watch and are recorded by parent and name. Watch descriptors are
        // positive and cannot be mistaken for walkSkip or walkStop. The walk lists a folder's
        // subfolders after this visit, so one created meanwhile is in that listing or arrives as
        // an event.
        const auto visit = [&](const WalkedFolder& folder) {
            const int watch = add(folder.descriptor);
            if (watch >= 0) {
                folders_.add(watch, folder.parent, folder.name);
                return watch;
            }
            outOfWatches = errno == ENOSPC;
            return outOfWatches ? walkStop : walkSkip;
        };
        const WalkEnd end = walkFolders(top, topWatch, visit, stop);
        if (outOfWatches) return SetUp::outOfWatches;
        // WalkEnd::stopped comes from the visit's own walkStop, handled above; a stop request
        // arrives as `cancelled`.
        return end == WalkEnd::cancelled ? SetUp::stopped : SetUp::done;
    }

    std::optional<std::string> path(int watch) const { return folders_.path(watch); }

    // Forgets the watches of a folder that left the tree (moved away, deleted, or covered by a mount).
    void forget(const std::string& path) {
        // Without the removal, a folder moved within the tree would keep its old watch descriptor
        // when it is added again. The kernel answers each removal with an IN_IGNORED event, which
        // run() reads later.
        for (const int watch : folders_.forgetSubtree(path)) inotify_rm_watch(inotify_, watch);
    }

    // For watches the kernel has already ended, so there is nothing to remove from inotify.
    void erase(int watch) { folders_.erase(watch); }

private:
    // The watch of an open folder, or -1 with errno set.
    int add(int folder) {
        // Through the descriptor, so that a path too long for one call can be watched too.
        char procPath[64];
        std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", folder);
        // For a folder this inotify instance already watches, the kernel returns the existing
        // number and replaces its mask.
        return inotify_add_watch(inotify_, procPath, watchMask);
    }

    int inotify_;
    WatchedFolders folders_;
};

// Returns the outermost mount points below the root. With the root "/r" and mounts at "/r", "/r/a"
// and "/r/a/b", the result is "/r/a". A multiset keeps count of file systems stacked on one mount
// point, so that a second mount there shows up as a difference.
std::multiset<std::string> FolderWatch::mountPointsInside(std::string_view mountTable, const std::string& resolvedPath) {
    const std::string base = removingTrailingSlash(resolvedPath);
    std::multiset<std::string> inside;
    size_t start = 0;
    while (start < mountTable.size()) {
        size_t end = mountTable.find('\n', start);
        if (end == std::string_view::npos) end = mountTable.size();
        const std::string_view line = mountTable.substr(start, end - start);
        start = end + 1;
        // id, parent id, major:minor, root within its file system, then the mount point.
        size_t field = 0;
        // In "21 1 8:2 / /data" the four steps move `field` to 3, 5, 9 and 11, where "/data"
        // begins. A line with fewer fields ends at npos and is skipped.
        for (int skipped = 0; skipped < 4 && field != std::string_view::npos; ++skipped) {
            field = line.find(' ', field);
            if (field != std::string_view::npos) ++field;
        }
        if (field == std::string_view::npos) continue;
        // Spaces inside a mount point are escaped in the table, so the next plain space ends the
        // field; unescaping has to wait until the field is cut out.
        const std::string point = unescapedMountPath(line.substr(field, line.find(' ', field) - field));
        if (point != base && isPathInside(point, base)) inside.insert(point);
    }
    // A mount inside another one under the root lies in a folder the scan never enters.
    std::multiset<std::string> outermost;
    for (const auto& point : inside) {
        // Equal paths do not cover each other, so stacked mounts keep all their entries.
        const bool covered = std::any_of(inside.begin(), inside.end(),
                                         [&](const std::string& other) { return other != point && isPathInside(point, other); });
        if (!covered) outermost.insert(point);
    }
    return outermost;
}

// Opens nothing; start() does. `diagnosis` may be null, and otherwise has to stay valid while
// received() can run.
FolderWatch::FolderWatch(URL root, std::string resolvedPath, Send send, Finish finish,
                         ChangeHistoryDiagnosis* diagnosis)
    : root_(std::move(root)), resolvedPath_(std::move(resolvedPath)), send_(std::move(send)),
      finish_(std::move(finish)), diagnosis_(diagnosis) {}

FolderWatch::~FolderWatch() { stop(); }

// Whether the user side and the kernel side lost events, in that order. received() sets these on
// the watch thread, hence the lock.
std::pair<bool, bool> FolderWatch::drops() const {
    std::lock_guard lock(dropsMutex_);
    return drops_;
}

// Translates events into places below `root`. `paths` and `flags` belong together by index. With
// the resolved path "/r", an event on "/r/a" gives the folder "a", and with mustScanSubDirs the
// whole subtree "a".
ChangedFolders FolderWatch::changedFolders(const std::vector<std::string>& paths, const std::vector<uint32_t>& flags,
                                           const URL& root, const std::string& resolvedPath) {
    using namespace FolderEventFlag;
    for (const uint32_t flag : flags) {
        // Lost events or a changed root make single paths worthless, so one such flag anywhere
        // outweighs the rest of the batch.
        if (flag & (userDropped | kernelDropped | eventIdsWrapped | rootChanged)) return ChangedFolders::everything(root);
    }
    const std::string base = removingTrailingSlash(resolvedPath);
    // The closing slash keeps "/database" from counting as inside "/data"; for "/" it must not be
    // doubled.
    const std::string prefix = base == "/" ? base : base + "/";
    ChangedFolders result;
    const size_t count = std::min(paths.size(), flags.size());
    for (size_t i = 0; i < count; ++i) {
        const uint32_t flag = flags[i];
        if (flag & historyDone) continue;
        std::string path = removingTrailingSlash(paths[i]);
        // A mount event names the mount point, but the folder holding it is what lists
        // differently: "/r/a/m" becomes "/r/a". With mustScanSubDirs the mount point itself is
        // meant and stays.
        if ((flag & (mount | unmount)) && !(flag & mustScanSubDirs)) path = folderAbove(path);
        URL place;
        if (path == base) {
            place = root;
        } else if (path.compare(0, prefix.size(), prefix) == 0) {
            // Appended to `root` and not to the resolved path, so the places are in the caller's
            // terms: "/r/a/b" contributes "a/b".
            place = root.appendingPath(std::string_view(path).substr(prefix.size()), true);
        } else {
            const std::string pathPrefix = path == "/" ? path : path + "/";
            // An event above the root matters only when it covers a whole subtree: mustScanSubDirs
            // on "/home" includes a root at "/home/u/r". Others outside the root are dropped.
            if ((flag & mustScanSubDirs) && prefix.compare(0, pathPrefix.size(), pathPrefix) == 0) {
                return ChangedFolders::everything(root);
            }
            continue;
        }
        if (flag & mustScanSubDirs) {
            if (place == root) return ChangedFolders::everything(root);
            result.subtrees.push_back(place);
        } else {
            result.folders.push_back(place);
        }
    }
    return result;
}

// Bits without a name are left out as long as a named one is set; with none, the number is given
// in hexadecimal, so 0 becomes "0x0".
std::vector<std::string> FolderWatch::flagNames(uint32_t flags) {
    static constexpr std::pair<uint32_t, const char*> names[] = {
        {FolderEventFlag::mustScanSubDirs, "MustScanSubDirs"}, {FolderEventFlag::userDropped, "UserDropped"},
        {FolderEventFlag::kernelDropped, "KernelDropped"},     {FolderEventFlag::eventIdsWrapped, "EventIdsWrapped"},
        {FolderEventFlag::historyDone, "HistoryDone"},         {FolderEventFlag::rootChanged, "RootChanged"},
        {FolderEventFlag::mount, "Mount"},                     {FolderEventFlag::unmount, "Unmount"},
    };
    std::vector<std::string> result;
    for (const auto& [bit, name] : names) {
        if (flags & bit) result.emplace_back(name);
    }
    if (result.empty()) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", flags);
        result.emplace_back(hex);
    }
    return result;
}

// Handles one batch, on the watch thread when run() calls it. Drops are recorded before sending,
// and their lock is released by then, so the send callback can already ask drops().
void FolderWatch::received(std::vector<std::string> paths, const std::vector<uint32_t>& flags) {
    bool userDrop = false, kernelDrop = false;
    for (const uint32_t flag : flags) {
        userDrop = userDrop || (flag & FolderEventFlag::userDropped);
        kernelDrop = kernelDrop || (flag & FolderEventFlag::kernelDropped);
    }
    if (userDrop || kernelDrop) {
        std::lock_guard lock(dropsMutex_);
        drops_.first = drops_.first || userDrop;
        drops_.second = drops_.second || kernelDrop;
    }
    ChangedFolders changes = changedFolders(paths, flags, root_, resolvedPath_);
    if (diagnosis_ && changes.includesAll(root_)) {
        const size_t count = std::min(paths.size(), flags.size());
        for (size_t i = 0; i < count; ++i) {
            // The result for the batch does not tell which event caused it, so each event is
            // translated alone until the first that includes everything.
            if (changedFolders({paths[i]}, {flags[i]}, root_, resolvedPath_).includesAll(root_)) {
                std::string reason = "An event said to scan everything, with flags ";
                const auto names = flagNames(flags[i]);
                for (size_t k = 0; k < names.size(); ++k) reason.append(k ? ", " : "").append(names[k]);
                diagnosis_->record(reason + ".");
                break;
            }
        }
    }
    // Sending comes before finishing, so the receiver has the batch's changes when it hears of the
    // end.
    if (!changes.isEmpty()) send_(std::move(changes));
    for (const uint32_t flag : flags) {
        if (flag & FolderEventFlag::historyDone) {
            finish_();
            break;
        }
    }
}

// False when a watch already runs, the root cannot be watched or `cancelled` is requested during
// set-up. `latency` is how long changes are gathered before they are sent.
bool FolderWatch::start(std::chrono::nanoseconds latency, std::stop_token cancelled) {
    std::lock_guard lock(threadMutex_);
    if (thread_.joinable() || inotify_ >= 0) return false;
    // Non-blocking, because run() reads until the queue is empty and would otherwise hang in the
    // last read.
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) return false;
    const int root = openFolder(resolvedPath_);
    if (root >= 0) {
        char procPath[64];
        std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", root);
        rootWatch_ = inotify_add_watch(inotify_, procPath, watchMask);
        // The watch belongs to the folder itself, so it outlives this descriptor.
        close(root);
    }
    // A failed root watch also leaves `wakeup_` at -1, so one check cleans up after both failures.
    wakeup_ = rootWatch_ >= 0 ? eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
    if (wakeup_ < 0) {
        close(inotify_);
        inotify_ = -1;
        return false;
    }
    tree_ = std::make_unique<Tree>(inotify_);
    tree_->addRoot(rootWatch_, resolvedPath_);
    watchAncestors();
    // Every watch exists before the caller hears the watch runs, so no change after this
    // returns goes unseen.
    const Tree::SetUp setUp = tree_->watchSubtree(resolvedPath_, false, cancelled);
    if (setUp == Tree::SetUp::stopped) {
        // Puts back the state the first check of start() expects. Closing the inotify descriptor
        // drops all its watches.
        tree_.reset();
        ancestors_.clear();
        close(wakeup_);
        close(inotify_);
        wakeup_ = inotify_ = rootWatch_ = -1;
        return false;
    }
    // Not a failure of start(): the thread still runs, reports everything as changed and finishes.
    outOfWatches_ = setUp == Tree::SetUp::outOfWatches;
    mountTable_ = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    // The table is opened before this first reading, so a mount made in between still wakes the
    // poll. Without the table the watch runs on, but does not hear of mounts appearing.
    if (mountTable_ >= 0) mountPoints_ = mountPointsInside(readMountTable(), resolvedPath_);
    // Started last, because run() uses the tree, the ancestors and the mount points without a
    // lock.
    thread_ = std::thread([this, latency] { run(latency); });
    return true;
}

// For "/a/b/r" this watches "/a/b" for "r", "/a" for "b" and "/" for "a". The path has to be
// absolute, as the loop ends at "/". An ancestor that cannot be watched is left out.
void FolderWatch::watchAncestors() {
    const std::string base = removingTrailingSlash(resolvedPath_);
    for (std::string path = base; path != "/";) {
        const std::string parent = folderAbove(path);
        const int watch = inotify_add_watch(inotify_, parent.c_str(), ancestorMask);
        if (watch >= 0 && watch != rootWatch_) ancestors_[watch] = path.substr(parent == "/" ? 1 : parent.size() + 1);
        path = parent;
    }
}

std::string FolderWatch::readMountTable() const {
    std::string table;
    // The previous reading left the offset at the end.
    if (lseek(mountTable_, 0, SEEK_SET) != 0) return table;
    char buffer[16384];
    while (true) {
        const ssize_t count = read(mountTable_, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        table.append(buffer, static_cast<size_t>(count));
    }
    return table;
}

void FolderWatch::stop() {
    // Requested before taking the lock, so that a subtree walk on the watch thread ends at its
    // next folder.
    stopping_.request_stop();
    std::lock_guard lock(threadMutex_);
    if (thread_.joinable()) {
        const uint64_t one = 1;
        // An eventfd takes exactly eight bytes; the write makes it readable, which ends the poll
        // in run().
        [[maybe_unused]] const auto written = write(wakeup_, &one, sizeof one);
        if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
        else thread_.join();
    }
    if (wakeup_ >= 0) close(wakeup_);
    if (inotify_ >= 0) close(inotify_);
    if (mountTable_ >= 0) close(mountTable_);
    // With -1 in place, a repeated call closes nothing twice.
    wakeup_ = inotify_ = mountTable_ = -1;
}

// A requested stop returns silently and discards what is pending; the other ways out send
// everything and finish.
void FolderWatch::run(std::chrono::nanoseconds latency) {
    // Thread names are limited to 15 bytes.
    pthread_setname_np(pthread_self(), "Ormivale.Folder");
    using Clock = std::chrono::steady_clock;
    using namespace FolderEventFlag;

    Tree& tree = *tree_;
    // A watch that ends by itself says everything first: changes from now on would go unseen,
    // and its owner, seeing the stream end, can start a new watch.
    const auto endWithEverything = [&] {
        send_(ChangedFolders::everything(root_));
        finish_();
    };
    const auto giveUp = [&] {
        Log("FolderWatcher").error("The system's limit of inotify watches was reached; the folder is read again whole.");
        endWithEverything();
    };
    if (outOfWatches_) return giveUp();

    // `pending` keeps the order of arrival and `seen` filters repeats. The flags are part of the
    // key, so one path can be pending both as a folder and as a subtree.
    std::vector<std::pair<std::string, uint32_t>> pending;
    std::set<std::pair<std::string, uint32_t>> seen;
    const auto note = [&](std::string path, uint32_t flags) {
        // A busy file can send thousands of identical events within one latency.
        if (seen.emplace(path, flags).second) pending.emplace_back(std::move(path), flags);
    };
    using SetUp = Tree::SetUp;
    const std::stop_token stopping = stopping_.get_token();
    const auto mountsChanged = [&] {
        std::multiset<std::string> now = mountPointsInside(readMountTable(), resolvedPath_);
        std::vector<std::string> appeared, disappeared;
        // Differences of multisets go by count: one mount at "/r/m" before and two now gives
        // "/r/m" once.
        std::set_difference(now.begin(), now.end(), mountPoints_.begin(), mountPoints_.end(), std::back_inserter(appeared));
        std::set_difference(mountPoints_.begin(), mountPoints_.end(), now.begin(), now.end(),
                            std::back_inserter(disappeared));
        mountPoints_ = std::move(now);
        // The folder holding the mount point lists it anew, and the mount point itself is read
        // whole: it now shows another file system's root, or the folder the mount covered.
        for (const auto& point : appeared) {
            // Watches below a new mount point belong to folders it now hides.
            tree.forget(point);
            note(point, mount);
            note(point, mount | mustScanSubDirs);
        }
        for (const auto& point : disappeared) {
            note(point, unmount);
            note(point, unmount | mustScanSubDirs);
            // The uncovered folder lost its watches when the mount hid it, or never had any.
            // Ending early is fine, since the caller leaves run() on anything but `done`.
            if (const SetUp setUp = tree.watchSubtree(point, true, stopping); setUp != SetUp::done) return setUp;
        }
        return SetUp::done;
    };
    constexpr Clock::time_point noDeadline = Clock::time_point::max();
    Clock::time_point deadline = noDeadline;
    // Events are read in place, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[65536];

    while (true) {
        int timeout = -1;
        if (deadline != noDeadline) {
            // Rounded up: 0.4 ms left as 0 would make the loop spin until the deadline. A deadline
            // already past gives 0.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            timeout = static_cast<int>(std::max<long long>(0, left));
        }
        pollfd descriptors[] = {{inotify_, POLLIN, 0}, {wakeup_, POLLIN, 0}, {mountTable_, POLLPRI, 0}};
        // Without a mount table the third entry is left out and its `revents` stays 0.
        const int ready = poll(descriptors, mountTable_ >= 0 ? 3 : 2, timeout);
        if (ready < 0 && errno != EINTR) {
            Log("FolderWatcher").error("Waiting for changes failed; the folder is read again whole.");
            return endWithEverything();
        }
        // Interrupted by a signal: the deadline stands and only the timeout is worked out again.
        if (ready < 0) continue;
        if (descriptors[1].revents) return; // stopped
        // The kernel marks a changed mount table with POLLERR as well as POLLPRI, so here that is
        // no failure.
        if (descriptors[2].revents & (POLLPRI | POLLERR)) {
            const SetUp setUp = mountsChanged();
            if (setUp == SetUp::stopped) return;
            if (setUp == SetUp::outOfWatches) return giveUp();
        }
        if (descriptors[0].revents & (POLLERR | POLLNVAL)) {
            Log("FolderWatcher").error("The change queue failed; the folder is read again whole.");
            return endWithEverything();
        }
        if (descriptors[0].revents & POLLIN) {
            while (true) {
                const ssize_t length = read(inotify_, buffer, sizeof buffer);
                if (length < 0 && errno == EINTR) continue;
                if (length < 0 && errno != EAGAIN) {
                    Log("FolderWatcher").error("The change queue could not be read; the folder is read again whole.");
                    return endWithEverything();
                }
                if (length <= 0) break;
                for (ssize_t offset = 0; offset < length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                    // Events vary in length, as the padded name follows the header. Stepping on
                    // first lets every `continue` below reach the next event.
                    offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                    if (event->mask & IN_Q_OVERFLOW) {
                        // This flag makes changedFolders() answer with everything, whatever else
                        // is pending.
                        note(resolvedPath_, kernelDropped);
                        continue;
                    }
                    // The root itself went, moved, or its path now names another folder: the
                    // watched folders' paths no longer hold, so the watch ends.
                    const bool isRoot = event->wd == rootWatch_;
                    if (isRoot && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT))) {
                        return endWithEverything();
                    }
                    if (const auto ancestor = ancestors_.find(event->wd); ancestor != ancestors_.end()) {
                        // For the root "/a/b/r", a new "c" in "/a" is ignored, while "b" moving
                        // away ends the watch.
                        const bool onThePath = event->len > 0 && ancestor->second == event->name;
                        if (onThePath || (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT))) {
                            return endWithEverything();
                        }
                        continue;
                    }
                    const std::optional<std::string> folder = tree.path(event->wd);
                    // Events queued before a folder was forgotten still arrive afterwards.
                    if (!folder) continue;
                    if (event->mask & IN_IGNORED) {
                        tree.erase(event->wd);
                        continue;
                    }
                    if (event->mask & IN_UNMOUNT) {
                        note(*folder, unmount);
                        continue;
                    }
                    if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) continue; // its parent tells
                    const std::string folderPath = *folder;
                    // Flags of 0 mean that this folder alone is listed again, not its subtree.
                    note(folderPath, 0);
                    // Changes to files end here; a named subfolder may also need its watches added
                    // or dropped.
                    if (!(event->mask & IN_ISDIR) || event->len == 0) continue;
                    const std::string child = childPath(folderPath, event->name);
                    if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
                        // A folder that arrives whole may already hold entries we never saw created.
                        note(child, mustScanSubDirs);
                        // The batch goes out after these watches exist, so what appears later is
                        // either found by the new reading or reported as an event.
                        const SetUp setUp = tree.watchSubtree(child, true, stopping);
                        if (setUp == SetUp::stopped) return;
                        if (setUp == SetUp::outOfWatches) return giveUp();
                    } else if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
                        tree.forget(child);
                    }
                }
            }
        }
        // Set by the first pending change and not pushed back by later ones, so a steady stream of
        // events cannot hold up delivery.
        if (!pending.empty() && deadline == noDeadline) deadline = Clock::now() + latency;
        if (deadline != noDeadline && Clock::now() >= deadline) {
            std::vector<std::string> paths;
            std::vector<uint32_t> flags;
            for (auto& [path, flag] : pending) {
                paths.push_back(std::move(path));
                flags.push_back(flag);
            }
            pending.clear();
            // Without this, a repeat of an event already delivered would be filtered out and go
            // unreported.
            seen.clear();
            deadline = noDeadline;
            // The callbacks run on this thread; meanwhile new events wait in the kernel's queue.
            received(std::move(paths), flags);
        }
    }
}

} // namespace ormivale
