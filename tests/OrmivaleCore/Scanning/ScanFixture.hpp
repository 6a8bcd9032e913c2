/*
 * Gives scan tests two independent accounts of a folder tree, and folder sources to scan. One walk
 * turns a scanned tree into a map from relative path to facts, the other builds the same map
 * straight from the disk, so a test can compare the two with ==. The sources are either the real
 * disk with chosen folders denied, or folders kept in memory whose listings a builder puts
 * together. An in-memory source shares one locked state with the object that made it, so a test
 * can change folders or read listing counts while the source is in use.
 */
#pragma once

#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Scanning/FolderSource.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <ostream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ormivale::testing {

// What a scan must say about one item, keyed by its path below the scanned folder ("" for the
// scanned folder itself).
struct ItemFacts {
    // For a folder, bruteForceFacts sums the children and leaves out the folder's own blocks.
    int64_t size = 0;
    FileRecordKind kind = FileRecordKind::file;
    // Items below this one at any depth, not counting itself, so a file has 0.
    int64_t itemCount = 0;
    // Counts the item itself too: an unreadable folder has 1, and each folder above it includes
    // that 1.
    int64_t unreadableFolderCount = 0;
    std::vector<std::string> children; // names in children order
    bool operator==(const ItemFacts&) const = default;
};
using TreeFacts = std::map<std::string, ItemFacts>;

// GoogleTest finds this operator by argument-dependent lookup and prints mismatching facts with
// it.
inline std::ostream& operator<<(std::ostream& stream, const ItemFacts& facts) {
    stream << "{size " << facts.size << ", kind " << int(facts.kind) << ", items " << facts.itemCount << ", unreadable "
           << facts.unreadableFolderCount << ", children [";
    for (const auto& child : facts.children) stream << child << ";";
    return stream << "]}";
}

// The scanned folder's path is "", so its children get "name" rather than "/name".
inline std::string joined(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

// The facts of a scanned tree, walked with an explicit stack.
inline TreeFacts factsOf(const FileNode& root) {
    TreeFacts facts;
    std::vector<std::pair<FileNode, std::string>> pending{{root, ""}};
    while (!pending.empty()) {
        // Moved out before the pop, because the emplace_back below may reallocate the vector. The
        // visiting order does not matter, as the facts land in a map.
        auto [node, path] = std::move(pending.back());
        pending.pop_back();
        ItemFacts item{node.size(), node.recordKind(), node.itemCount(), node.unreadableFolderCount(), {}};
        for (const FileNode child : node.children()) {
            item.children.push_back(child.name());
            pending.emplace_back(child, joined(path, child.name()));
        }
        facts[path] = std::move(item);
    }
    return facts;
}

// The same facts found by a plain walk of the disk: readdir in the file system's order, lstat,
// allocated blocks shared among hard links, other devices as mount points, the folders named in
// `unreadable` left unread.
inline TreeFacts bruteForceFacts(const std::string& rootPath, const std::set<std::string>& unreadable = {}) {
    // Works in two passes: the first lists folders breadth first, the second goes back through
    // them to sum sizes and counts and to order the children.
    struct Entry {
        std::string name;
        int64_t size;
        FileRecordKind kind;
    };
    std::map<std::string, std::vector<Entry>> listings;
    std::vector<std::string> folders{""};
    struct stat rootStatus {};
    // The root's device number is what tells a mount point from an ordinary folder below.
    lstat(rootPath.c_str(), &rootStatus);
    // An index instead of an iterator, since the loop body appends subfolders to the vector it
    // walks. The path is copied for the same reason.
    for (size_t next = 0; next < folders.size(); ++next) {
        const std::string relative = folders[next];
        const std::string full = relative.empty() ? rootPath : rootPath + "/" + relative;
        DIR* folder = opendir(full.c_str());
        // This reference stays valid while listings[child] inserts below, because std::map never
        // moves its elements.
        std::vector<Entry>& entries = listings[relative];
        // A folder that cannot be opened keeps an empty listing and the kind folder; only names in
        // `unreadable` become unreadable folders.
        if (!folder) continue;
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat status {};
            lstat((full + "/" + name).c_str(), &status);
            const std::string child = joined(relative, name);
            if (S_ISDIR(status.st_mode)) {
                // The device is checked first, so a mount point also named in `unreadable` still
                // counts as a mount point.
                FileRecordKind kind = status.st_dev != rootStatus.st_dev ? FileRecordKind::mountPoint
                                      : unreadable.count(child) ? FileRecordKind::unreadableFolder
                                                                : FileRecordKind::folder;
                entries.push_back({name, 0, kind});
                // Only ordinary folders are queued, so mount points and unreadable folders keep
                // size 0 and no children.
                if (kind == FileRecordKind::folder) folders.push_back(child);
                else listings[child];
            } else {
                // st_blocks counts units of 512 bytes, whatever the block size of the file system.
                const int64_t blocks = static_cast<int64_t>(status.st_blocks) * 512;
                const int64_t links = static_cast<int64_t>(status.st_nlink);
                // Each hard link carries an equal share, rounded up: 4096 bytes with 3 links give
                // (4096 + 2) / 3 = 1366.
                entries.push_back({name, links > 1 ? (blocks + links - 1) / links : blocks, FileRecordKind::file});
            }
        }
        closedir(folder);
    }
    TreeFacts facts;
    // Deepest folders first, so every folder's subfolders are complete when it is summed.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        ItemFacts item{0, FileRecordKind::folder, 0, 0, {}};
        std::vector<std::pair<int64_t, size_t>> order;
        const auto& entries = listings[*folder];
        for (size_t index = 0; index < entries.size(); ++index) {
            const std::string child = joined(*folder, entries[index].name);
            int64_t size = entries[index].size;
            if (entries[index].kind == FileRecordKind::folder) {
                size = facts[child].size;
                item.itemCount += facts[child].itemCount;
                item.unreadableFolderCount += facts[child].unreadableFolderCount;
            } else {
                facts[child] = ItemFacts{size, entries[index].kind, 0, 0, {}};
                // The count goes to the unreadable folder and to its parent here; folders higher
                // up receive it through the sum in the branch above.
                if (entries[index].kind == FileRecordKind::unreadableFolder) {
                    facts[child].unreadableFolderCount = 1;
                    item.unreadableFolderCount += 1;
                }
            }
            item.itemCount += 1;
            item.size += size;
            order.emplace_back(size, index);
        }
        // Largest first, and equal sizes keep the order readdir gave. The index makes the order
        // total, which matters because std::sort is not stable.
        std::sort(order.begin(), order.end(), [](auto a, auto b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
        for (const auto& [size, index] : order) item.children.push_back(entries[index].name);
        facts[*folder] = std::move(item);
    }
    return facts;
}

// The disk, except that folders whose path ends in one of `denied` (relative, with a final
// "/") cannot be listed, as if their permissions forbade it. Denying needs paths, so with
// anything denied the disk is read by path instead of through descriptors.
inline FolderSource denyingDisk(std::set<std::string> denied) {
    FolderSource source = FolderSource::disk();
    if (denied.empty()) return source;
    source.descriptors.reset();
    // Copied before source.list is replaced, so that the wrapper calls the original and not
    // itself.
    auto list = source.list;
    source.list = [list, denied = std::move(denied)](const std::string& asked) -> Expected<FolderListing, POSIXError> {
        // The final "/" is added when absent so that "/x/b" and "/x/b/" both match the entry "b/".
        const std::string path = asked.empty() || asked.back() != '/' ? asked + "/" : asked;
        for (const auto& suffix : denied) {
            if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
                return Unexpected(POSIXError{EACCES});
            }
        }
        return list(asked);
    };
    return source;
}

// A listing written by hand.
struct ListingBuilder {
    FolderListing listing;
    // Names are packed into one buffer, and each item stores where its name ends, which is where
    // the next begins: adding "ab" and then "cde" records 2 and 5. The bytes must therefore be
    // appended before the item.
    ListingBuilder& add(const std::string& name, FileRecordKind kind, int64_t size, uint32_t creation = 1,
                        uint32_t modification = 1) {
        listing.nameBytes.insert(listing.nameBytes.end(), name.begin(), name.end());
        listing.items.push_back({size, listing.nameBytes.size(), creation, modification, kind});
        listing.byteCount += size;
        return *this;
    }
    ListingBuilder& file(const std::string& name, int64_t size) { return add(name, FileRecordKind::file, size); }
    ListingBuilder& folder(const std::string& name, uint32_t creation = 1, uint32_t modification = 1) {
        return add(name, FileRecordKind::folder, 0, creation, modification);
    }
};

// Folders held in memory by path (a final "/" ignored); it counts the listings asked for.
struct FakeFolders {
    // The size check keeps "/" itself from becoming empty, while "/d//" becomes "/d".
    static std::string key(std::string path) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return path;
    }

    struct State {
        // Guards the members below; the methods and the source's functions lock it, so a scan may
        // call from several threads.
        std::mutex mutex;
        std::map<std::string, FolderListing> folders;
        // Takes precedence over `folders`: a path in both fails to list.
        std::set<std::string> unlistable;
        std::map<std::string, int> listings;
        std::optional<ChangeHistoryMark> mark;
    };
    // The functions made by source() hold this pointer too, so they see later changes and may
    // outlive this object. Copies of FakeFolders share the same state.
    std::shared_ptr<State> state = std::make_shared<State>();

    void set(const std::string& path, const ListingBuilder& builder) {
        const std::lock_guard lock(state->mutex);
        state->folders[key(path)] = builder.listing;
    }
    void makeUnlistable(const std::string& path) {
        const std::lock_guard lock(state->mutex);
        state->unlistable.insert(key(path));
    }
    int listingsOf(const std::string& path) const {
        const std::lock_guard lock(state->mutex);
        // find instead of [], so that asking about a path does not add an entry for it.
        const auto found = state->listings.find(key(path));
        return found == state->listings.end() ? 0 : found->second;
    }
    int totalListings() const {
        const std::lock_guard lock(state->mutex);
        int total = 0;
        for (const auto& [path, count] : state->listings) total += count;
        return total;
    }
    FolderSource source() const {
        FolderSource source;
        source.list = [state = state](const std::string& path) -> Expected<FolderListing, POSIXError> {
            const std::lock_guard lock(state->mutex);
            // Counted before the checks, so failed requests count as well.
            ++state->listings[key(path)];
            if (state->unlistable.count(key(path))) return Unexpected(POSIXError{EACCES});
            const auto found = state->folders.find(key(path));
            // A path never set gives ENOENT, which a test can tell from the EACCES of an
            // unlistable one.
            if (found == state->folders.end()) return Unexpected(POSIXError{ENOENT});
            // The caller gets a copy made under the lock, so a later set() does not alter a
            // listing already handed out.
            return found->second;
        };
        source.times = [](const std::string&) { return ItemTimes{7, 8}; };
        source.holdsFiles = false;
        // Looks only at `unlistable` and counts nothing, so an unknown path passes here although
        // listing it fails with ENOENT.
        source.canList = [state = state](const std::string& path) {
            const std::lock_guard lock(state->mutex);
            return state->unlistable.count(key(path)) == 0;
        };
        source.changeHistoryMark = [state = state](const std::string&) {
            const std::lock_guard lock(state->mutex);
            return state->mark;
        };
        return source;
    }
};

} // namespace ormivale::testing
