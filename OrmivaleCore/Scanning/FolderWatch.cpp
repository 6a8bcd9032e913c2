#include "OrmivaleCore/Scanning/FolderWatch.hpp"

#include "OrmivaleCore/Foundation/Log.hpp"
#include "OrmivaleCore/Scanning/ChangeHistory.hpp"
#include "OrmivaleCore/Scanning/FolderListing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <map>
#include <set>

namespace ormivale {
namespace {

// Folders are watched through their descriptors (/proc/self/fd/N, a link by design), which were
// opened without following links, so the watch itself must follow that one link.
constexpr uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                               IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                               IN_EXCL_UNLINK;

std::string removingTrailingSlash(std::string path) {
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string parentPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return path;
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string joined(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

bool isMountRoot(int folder, const char* name) {
    struct statx facts {};
    if (statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &facts) != 0) return false;
    return (facts.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (facts.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// The inotify side of a live watch: which watch descriptor stands for which folder.
class InotifyTree {
public:
    InotifyTree(int inotify, int rootWatch, std::string rootPath) : inotify_(inotify) {
        paths_[rootWatch] = std::move(rootPath);
    }

    // Watches every folder below `path` (and `path` itself when asked), without entering links or
    // mount points. False when the system's watch limit was reached.
    bool watchSubtree(const std::string& path, bool includingItself) {
        std::deque<std::string> pending{path};
        bool first = true;
        while (!pending.empty()) {
            std::string folderPath = std::move(pending.front());
            pending.pop_front();
            const int folder = openFolder(folderPath);
            if (folder < 0) continue; // gone or unreadable: its parent's events still tell
            if (!first || includingItself) {
                if (!add(folder, folderPath)) {
                    close(folder);
                    return false;
                }
            }
            first = false;
            DIR* entries = fdopendir(folder);
            if (!entries) {
                close(folder);
                continue;
            }
            while (const dirent* entry = readdir(entries)) {
                const std::string_view name = entry->d_name;
                if (name == "." || name == "..") continue;
                bool isFolder = entry->d_type == DT_DIR;
                if (entry->d_type == DT_UNKNOWN) {
                    struct stat facts {};
                    isFolder = fstatat(dirfd(entries), entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) == 0 &&
                               S_ISDIR(facts.st_mode);
                }
                if (isFolder && !isMountRoot(dirfd(entries), entry->d_name)) pending.push_back(joined(folderPath, name));
            }
            closedir(entries);
        }
        return true;
    }

    const std::string* path(int watch) const {
        const auto found = paths_.find(watch);
        return found == paths_.end() ? nullptr : &found->second;
    }

    // Forgets the watches of a folder that left the tree (moved away or deleted).
    void forget(const std::string& path) {
        for (auto it = paths_.begin(); it != paths_.end();) {
            if (isPathInside(it->second, path)) {
                inotify_rm_watch(inotify_, it->first);
                it = paths_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void erase(int watch) { paths_.erase(watch); }

private:
    bool add(int folder, const std::string& path) {
        // Through the descriptor, so that a path too long for one call can be watched too.
        char procPath[64];
        std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", folder);
        const int watch = inotify_add_watch(inotify_, procPath, watchMask);
        if (watch < 0) return errno != ENOSPC;
        paths_[watch] = path;
        return true;
    }

    int inotify_;
    std::map<int, std::string> paths_;
};

} // namespace

FolderWatch::FolderWatch(URL root, std::string resolvedPath, Send send, Finish finish,
                         ChangeHistoryDiagnosis* diagnosis)
    : root_(std::move(root)), resolvedPath_(std::move(resolvedPath)), send_(std::move(send)),
      finish_(std::move(finish)), diagnosis_(diagnosis) {}

FolderWatch::~FolderWatch() { stop(); }

std::pair<bool, bool> FolderWatch::drops() const {
    std::lock_guard lock(dropsMutex_);
    return drops_;
}

ChangedFolders FolderWatch::changedFolders(const std::vector<std::string>& paths, const std::vector<uint32_t>& flags,
                                           const URL& root, const std::string& resolvedPath) {
    using namespace FolderEventFlag;
    for (const uint32_t flag : flags) {
        if (flag & (userDropped | kernelDropped | eventIdsWrapped | rootChanged)) return ChangedFolders::everything(root);
    }
    const std::string base = removingTrailingSlash(resolvedPath);
    const std::string prefix = base == "/" ? base : base + "/";
    ChangedFolders result;
    const size_t count = std::min(paths.size(), flags.size());
    for (size_t i = 0; i < count; ++i) {
        const uint32_t flag = flags[i];
        if (flag & historyDone) continue;
        std::string path = removingTrailingSlash(paths[i]);
        if ((flag & (mount | unmount)) && !(flag & mustScanSubDirs)) path = parentPath(path);
        URL place;
        if (path == base) {
            place = root;
        } else if (path.compare(0, prefix.size(), prefix) == 0) {
            place = root.appendingPath(std::string_view(path).substr(prefix.size()), true);
        } else {
            const std::string pathPrefix = path == "/" ? path : path + "/";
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
            if (changedFolders({paths[i]}, {flags[i]}, root_, resolvedPath_).includesAll(root_)) {
                std::string reason = "An event said to scan everything, with flags ";
                const auto names = flagNames(flags[i]);
                for (size_t k = 0; k < names.size(); ++k) reason.append(k ? ", " : "").append(names[k]);
                diagnosis_->record(reason + ".");
                break;
            }
        }
    }
    if (!changes.isEmpty()) send_(std::move(changes));
    for (const uint32_t flag : flags) {
        if (flag & FolderEventFlag::historyDone) {
            finish_();
            break;
        }
    }
}

bool FolderWatch::start(std::chrono::nanoseconds latency) {
    std::lock_guard lock(threadMutex_);
    if (thread_.joinable() || inotify_ >= 0) return false;
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) return false;
    const int root = openFolder(resolvedPath_);
    if (root >= 0) {
        char procPath[64];
        std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", root);
        rootWatch_ = inotify_add_watch(inotify_, procPath, watchMask);
        close(root);
    }
    wakeup_ = rootWatch_ >= 0 ? eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
    if (wakeup_ < 0) {
        close(inotify_);
        inotify_ = -1;
        return false;
    }
    thread_ = std::thread([this, latency] { run(latency); });
    return true;
}

void FolderWatch::stop() {
    std::lock_guard lock(threadMutex_);
    if (thread_.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wakeup_, &one, sizeof one);
        if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
        else thread_.join();
    }
    if (wakeup_ >= 0) close(wakeup_);
    if (inotify_ >= 0) close(inotify_);
    wakeup_ = inotify_ = -1;
}

void FolderWatch::run(std::chrono::nanoseconds latency) {
    // Thread names are limited to 15 bytes.
    pthread_setname_np(pthread_self(), "Ormivale.Folder");
    using Clock = std::chrono::steady_clock;
    using namespace FolderEventFlag;

    InotifyTree tree(inotify_, rootWatch_, resolvedPath_);
    const auto giveUp = [&] {
        // Out of watches: changes would go unseen from now on, so say everything and end.
        Log("FolderWatcher").error("The system's limit of inotify watches was reached; the folder is read again whole.");
        send_(ChangedFolders::everything(root_));
        finish_();
    };
    if (!tree.watchSubtree(resolvedPath_, false)) return giveUp();

    std::vector<std::pair<std::string, uint32_t>> pending;
    std::set<std::pair<std::string, uint32_t>> seen;
    const auto note = [&](std::string path, uint32_t flags) {
        // A busy file can send thousands of identical events within one latency.
        if (seen.emplace(path, flags).second) pending.emplace_back(std::move(path), flags);
    };
    std::optional<Clock::time_point> deadline;
    alignas(inotify_event) char buffer[65536];

    while (true) {
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            timeout = static_cast<int>(std::max<long long>(0, left));
        }
        pollfd descriptors[] = {{inotify_, POLLIN, 0}, {wakeup_, POLLIN, 0}};
        const int ready = poll(descriptors, 2, timeout);
        if (ready < 0 && errno != EINTR) return;
        if (descriptors[1].revents) return; // stopped
        if (descriptors[0].revents & POLLIN) {
            while (true) {
                const ssize_t length = read(inotify_, buffer, sizeof buffer);
                if (length <= 0) break;
                for (ssize_t offset = 0; offset < length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                    offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                    if (event->mask & IN_Q_OVERFLOW) {
                        note(resolvedPath_, kernelDropped);
                        continue;
                    }
                    const bool isRoot = event->wd == rootWatch_;
                    if (isRoot && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) {
                        note(resolvedPath_, rootChanged);
                        continue;
                    }
                    const std::string* folder = tree.path(event->wd);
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
                    note(folderPath, 0);
                    if (!(event->mask & IN_ISDIR) || event->len == 0) continue;
                    const std::string child = joined(folderPath, event->name);
                    if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
                        // A folder that arrives whole may already hold entries we never saw created.
                        note(child, mustScanSubDirs);
                        if (!tree.watchSubtree(child, true)) return giveUp();
                    } else if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
                        tree.forget(child);
                    }
                }
            }
            if (!pending.empty() && !deadline) deadline = Clock::now() + latency;
        }
        if (deadline && Clock::now() >= *deadline) {
            std::vector<std::string> paths;
            std::vector<uint32_t> flags;
            for (auto& [path, flag] : pending) {
                paths.push_back(std::move(path));
                flags.push_back(flag);
            }
            pending.clear();
            seen.clear();
            deadline.reset();
            received(std::move(paths), flags);
        }
    }
}

} // namespace ormivale
