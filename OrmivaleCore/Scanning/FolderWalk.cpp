#include "OrmivaleCore/Scanning/FolderWalk.hpp"

#include "OrmivaleCore/Scanning/DirectoryReading.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace ormivale {
namespace {

constexpr int walkOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

struct WalkIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const WalkIdentity&) const = default;
};

bool identityOf(int descriptor, WalkIdentity& identity) {
    struct stat facts {};
    if (fstat(descriptor, &facts) != 0) return false;
    identity = {facts.st_dev, facts.st_ino};
    return true;
}

bool isMountRoot(const struct statx& facts) {
    return (facts.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (facts.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// The names of the folder's subfolders, links and mount points left out.
std::vector<std::string> subfolderNames(int folder) {
    std::vector<std::string> names;
    readDirectoryEntries(folder, [&](const char* name, uint8_t type) {
        if (type != DT_DIR && type != DT_UNKNOWN) return true;
        struct statx facts {};
        if (statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &facts) != 0) return true;
        if ((facts.stx_mask & STATX_TYPE) && S_ISDIR(facts.stx_mode) && !isMountRoot(facts)) names.emplace_back(name);
        return true;
    });
    return names;
}

struct OpenedMount {
    uint64_t id = 0; // 0 when the kernel does not say
    bool other = false;
};

// The mount of an opened folder, and whether the folder is the root of a mount other than its
// parent's (`parentMount`): a file system mounted after the parent was listed is seen only here.
// The device number tells nothing: a btrfs subvolume has one of its own and is entered.
OpenedMount mountOfOpened(int folder, uint64_t parentMount) {
    struct statx facts {};
    if (statx(folder, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_MNT_ID, &facts) != 0) return {};
    const uint64_t id = (facts.stx_mask & STATX_MNT_ID) ? facts.stx_mnt_id : 0;
    return {id, isMountRoot(facts) || (id != 0 && parentMount != 0 && id != parentMount)};
}

struct WalkFrame {
    int id = 0;
    int descriptor = -1;
    WalkIdentity identity; // kept when the descriptor is let go
    uint64_t mount = 0;
    std::string name;
    std::vector<std::string> subfolders;
    std::size_t next = 0;

    bool hasMore() const { return next < subfolders.size(); }
};

class FolderWalker {
public:
    FolderWalker(int top, int topID, std::size_t heldLimit) : heldLimit_(std::max<std::size_t>(heldLimit, 1)) {
        WalkFrame frame;
        frame.id = topID;
        frame.descriptor = top;
        identityOf(top, frame.identity);
        frame.mount = mountIdentifier(top);
        frame.subfolders = subfolderNames(top);
        stack_.push_back(std::move(frame));
    }

    ~FolderWalker() {
        for (const std::size_t index : held_) close(stack_[index].descriptor);
    }

    WalkEnd run(const std::function<int(const WalkedFolder&)>& visit, const std::stop_token& stop) {
        while (!stack_.empty()) {
            if (stop.stop_requested()) return WalkEnd::cancelled;
            WalkFrame& frame = stack_.back();
            if (!frame.hasMore()) {
                pop();
                continue;
            }
            const std::string& name = frame.subfolders[frame.next++];
            const int child = openat(frame.descriptor, name.c_str(), walkOpenFlags);
            if (child < 0) continue; // gone, unreadable or replaced by a link
            const OpenedMount mount = mountOfOpened(child, frame.mount);
            if (mount.other) {
                close(child);
                continue;
            }
            const int id = visit(WalkedFolder{child, frame.id, name});
            if (id == walkStop) {
                close(child);
                return WalkEnd::stopped;
            }
            std::vector<std::string> subfolders;
            if (id >= 0) subfolders = subfolderNames(child);
            if (subfolders.empty()) {
                close(child);
                continue;
            }
            WalkFrame entered;
            entered.id = id;
            entered.descriptor = child;
            entered.mount = mount.id;
            entered.name = name;
            entered.subfolders = std::move(subfolders);
            stack_.push_back(std::move(entered));
            hold(stack_.size() - 1);
        }
        return WalkEnd::finished;
    }

private:
    // Held descriptors are those of the deepest frames (besides the top folder's), in order.
    void hold(std::size_t index) {
        held_.push_back(index);
        if (held_.size() <= heldLimit_) return;
        WalkFrame& oldest = stack_[held_.front()];
        if (!identityOf(oldest.descriptor, oldest.identity)) oldest.next = oldest.subfolders.size();
        close(oldest.descriptor);
        oldest.descriptor = -1;
        held_.pop_front();
    }

    void pop() {
        const std::size_t index = stack_.size() - 1;
        if (index == 0) {
            stack_.pop_back();
            return;
        }
        WalkFrame& parent = stack_[index - 1];
        if (parent.descriptor < 0 && parent.hasMore()) {
            parent.descriptor = reopen(index - 1, stack_[index].descriptor);
            if (parent.descriptor < 0) parent.next = parent.subfolders.size(); // moved away: its parent tells
        }
        if (!held_.empty() && held_.back() == index) {
            close(stack_[index].descriptor);
            held_.pop_back();
        }
        stack_.pop_back();
        if (parent.descriptor >= 0 && index - 1 > 0 && (held_.empty() || held_.back() != index - 1)) hold(index - 1);
    }

    // The folder of frame `index` again: its child's "..", or else by name from the nearest
    // frame still held; -1 when that is no longer the same folder.
    int reopen(std::size_t index, int child) {
        const WalkIdentity wanted = stack_[index].identity;
        WalkIdentity found;
        if (child >= 0) {
            const int parent = openat(child, "..", walkOpenFlags);
            if (parent >= 0 && identityOf(parent, found) && found == wanted) return parent;
            if (parent >= 0) close(parent);
        }
        std::size_t from = index;
        while (from > 0 && stack_[from].descriptor < 0) --from;
        int folder = stack_[from].descriptor;
        for (std::size_t step = from + 1; step <= index && folder >= 0; ++step) {
            const int next = openat(folder, stack_[step].name.c_str(), walkOpenFlags);
            if (folder != stack_[from].descriptor) close(folder);
            folder = next;
        }
        if (folder >= 0 && identityOf(folder, found) && found == wanted) return folder;
        if (folder >= 0) close(folder);
        return -1;
    }

    std::size_t heldLimit_;
    std::vector<WalkFrame> stack_;
    std::deque<std::size_t> held_;
};

} // namespace

WalkEnd walkFolders(int top, int topID, const std::function<int(const WalkedFolder&)>& visit, std::stop_token stop,
                    std::size_t heldLimit) {
    FolderWalker walker(top, topID, heldLimit);
    return walker.run(visit, stop);
}

} // namespace ormivale
