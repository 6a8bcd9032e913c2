/*
 * Builds and reads a sparse outline of a tree, held in parallel arrays with one element per entry.
 * `mark` flags a matching row and the path above it, and `fromMarks` then walks down from the root
 * through flagged rows only, appending entries in pre-order. Readers skip whole subtrees through
 * `ends_` and resolve stored child positions against the records. `finding` and `matching` differ
 * only in how rows get marked, and like `members` they turn a cancellation into an empty optional.
 */
#include "OrmivaleCore/Search/ItemSet.hpp"

#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/Foundation/Cancellation.hpp"

namespace ormivale {

void ItemSet::mark(uint32_t id, std::span<uint8_t> marks, std::span<const uint32_t> parents) {
    marks[id] |= memberMark;
    for (uint32_t ancestor = parents[id]; ancestor != FileRecords::none; ancestor = parents[ancestor]) {
        // A row with this mark already has it on all its ancestors, so the climb can end here.
        // After row 7 in folder 3 is marked, marking row 8 in folder 3 stops at once. This holds
        // only while marks are set through this method.
        if (marks[ancestor] & holdsMemberMark) break;
        marks[ancestor] |= holdsMemberMark;
    }
}

ItemSet ItemSet::fromMarks(const FileRecords& records, uint32_t root, std::span<const uint8_t> marks,
                           const std::stop_token& stop) {
    ItemSet set;
    struct Open {
        uint32_t id;
        int entry;
        bool isMember;
        bool isInsideMember; // some item above this one is a member
        uint32_t firstSlot;
        uint32_t nextSlot;
        uint32_t endSlot;
        bool keptChild;
    };
    std::vector<Open> stack;

    // Appends the entry of `id`; returns whether it was finished at once (no children to visit).
    auto enter = [&](uint32_t id, int position, bool isInsideMember) {
        if (set.indices_.size() % cancellationCheckInterval == 0) checkCancellation(stop);
        const bool isMember = marks[id] & memberMark;
        const int entry = static_cast<int>(set.indices_.size());
        set.indices_.push_back(position);
        // Placeholder until the entry's subtree is finished and its end is known.
        set.ends_.push_back(0);
        set.isMember_.push_back(isMember);
        const FileRecords::Folder folder = records.folder(id);
        // Without the holds-member mark the slot range is empty, so a matching folder with no
        // match inside is not searched further.
        stack.push_back({id, entry, isMember, isInsideMember, folder.firstChild, folder.firstChild,
                         (marks[id] & holdsMemberMark) ? folder.firstChild + folder.childCount : folder.firstChild,
                         false});
    };

    // Members above the root are not considered: for the size, the root counts as outside any
    // member.
    enter(root, 0, false);
    while (!stack.empty()) {
        Open& open = stack.back();
        if (open.nextSlot < open.endSlot) {
            const uint32_t slot = open.nextSlot++;
            if (slot % cancellationCheckInterval == 0) checkCancellation(stop);
            const uint32_t child = records.order[slot];
            if (marks[child] != 0) {
                // What is stored is the child's position within its folder, not its row id. The
                // call may grow the stack and invalidate `open`, so the loop fetches the top frame
                // again before using it.
                enter(child, static_cast<int>(slot - open.firstSlot), open.isInsideMember || open.isMember);
            }
            continue;
        }
        const Open finished = open;
        stack.pop_back();
        bool kept = true;
        if (finished.isMember) {
            ++set.count_;
            // A member inside another adds to the count but not to the size: a matching folder of
            // 100 bytes with a matching file of 30 gives count 2 and size 100.
            if (!finished.isInsideMember) set.size_ += records.sizes[finished.id];
        } else if (!finished.keptChild) {
            // The holds-member mark alone is not enough to keep an entry, since the marked row may
            // not be among the slots visited here.
            kept = false;
        }
        if (kept) {
            // Everything appended since this entry is its subtree, so the current length is its
            // end; a leaf at entry 4 gets 5.
            set.ends_[static_cast<size_t>(finished.entry)] = static_cast<int>(set.indices_.size());
            if (!stack.empty()) stack.back().keptChild = true;
        } else {
            // With no child kept, this entry is the last one, so popping removes exactly it. If
            // that happens to the root, the set has no entries at all.
            set.indices_.pop_back();
            set.ends_.pop_back();
            set.isMember_.pop_back();
        }
    }
    return set;
}

std::optional<int> ItemSet::child(int entry, int position) const {
    const int end = ends_[static_cast<size_t>(entry)];
    // Jumping to `ends_[j]` moves from sibling to sibling past their descendants. With child
    // positions 0 and 2 stored, asking for 1 passes 0 and gives up at 2, because siblings stand in
    // increasing position.
    for (int j = entry + 1; j < end; j = ends_[static_cast<size_t>(j)]) {
        const int index = indices_[static_cast<size_t>(j)];
        if (index == position) return j;
        if (index > position) return std::nullopt;
    }
    return std::nullopt;
}

bool ItemSet::contains(std::span<const int> path) const {
    if (indices_.empty()) return false;
    int entry = 0;
    for (const int position : path) {
        const auto next = child(entry, position);
        if (!next) return false;
        entry = *next;
    }
    // Having an entry is not enough, as it may only lead to a member further down. An empty path
    // asks about the searched node itself.
    return isMember_[static_cast<size_t>(entry)];
}

std::vector<uint32_t> ItemSet::memberIDs(const FileRecords& records, uint32_t root, const std::stop_token& stop) const {
    std::vector<uint32_t> ids;
    if (indices_.empty()) return ids;
    ids.reserve(static_cast<size_t>(count_));
    // Entries are in pre-order, so one pass with the ids of the open ancestors suffices.
    std::vector<std::pair<int, uint32_t>> open; // (end, id)
    size_t visits = 0;
    for (int entry = 0; entry < entryCount(); ++entry) {
        if (++visits % cancellationCheckInterval == 0) checkCancellation(stop);
        while (!open.empty() && open.back().first <= entry) open.pop_back();
        uint32_t id = root;
        if (entry > 0) {
            // Once ended folders are popped, the top of `open` is this entry's parent, whose id
            // turns the stored position into a row. The records must therefore order children as
            // they did when the set was built.
            const FileRecords::Folder folder = records.folder(open.back().second);
            id = records.order[folder.firstChild + static_cast<uint32_t>(indices_[static_cast<size_t>(entry)])];
        }
        if (isMember_[static_cast<size_t>(entry)]) ids.push_back(id);
        // Only entries with descendants are opened, since a leaf can never be a parent.
        if (ends_[static_cast<size_t>(entry)] > entry + 1) open.emplace_back(ends_[static_cast<size_t>(entry)], id);
    }
    return ids;
}

std::optional<std::vector<uint32_t>> ItemSet::members(const FileNode& node, const std::stop_token& stop) const {
    try {
        return memberIDs(node.tree()->records(), node.id(), stop);
    } catch (const CancellationError&) {
        return std::nullopt;
    }
}

std::optional<ItemSet> ItemSet::finding(const FileNode& node, const Finder& finder, const std::stop_token& stop) {
    try {
        const FileRecords& records = node.tree()->records();
        std::vector<uint8_t> marks(records.count(), 0);
        // Reporting a row twice is harmless because marking only sets bits, but each id must be
        // below `records.count()`.
        finder([&](uint32_t id) { mark(id, marks, records.parents); });
        return fromMarks(records, node.id(), marks, stop);
    } catch (const CancellationError&) {
        return std::nullopt;
    }
}

std::optional<ItemSet> ItemSet::matching(const FileNode& node, const std::function<bool(const FileNode&)>& predicate,
                                         const std::stop_token& stop) {
    try {
        const FileRecords& records = node.tree()->records();
        std::vector<uint8_t> marks(records.count(), 0);
        for (uint32_t id = 0; id < records.count(); ++id) {
            if (id % cancellationCheckInterval == 0) checkCancellation(stop);
            // The predicate also sees rows outside the node; their marks are dropped when the set
            // is built from `node.id()`.
            if (predicate(FileNode(node.tree(), id))) mark(id, marks, records.parents);
        }
        return fromMarks(records, node.id(), marks, stop);
    } catch (const CancellationError&) {
        return std::nullopt;
    }
}

} // namespace ormivale
