/*
 * Checks a tree's columns against each other and reports the first contradiction as text. The
 * record rules come first: a walk from the root verifies links, order and sums, and marks the rows
 * it reaches. Only if they hold are the kind bytes and per-kind totals checked, since that second
 * walk indexes without bounds checks. Separately, one process-wide check function can be
 * installed, and a per-thread counter switches it off while a partial tree is made.
 */
#include "OrmivaleCore/FileTree/FileTreeInvariants.hpp"

#include "OrmivaleCore/FileTree/FileKindColumn.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"

#include <atomic>
#include <limits>
#include <span>
#include <vector>

namespace ormivale {

namespace {

std::atomic<MadeTreeCheck> installedCheck{nullptr};
// A depth rather than a flag, so an inner `UncheckedTrees` that ends leaves an outer one in force.
thread_local int uncheckedDepth = 0;

std::string broken(std::string rule, uint64_t row) { return rule + " (row " + std::to_string(row) + ")"; }

// The rules of the records alone; `reached` ends up marking the rows the root reaches.
std::optional<std::string> brokenRecordsRule(const FileRecords& records, std::vector<bool>& reached) {
    constexpr uint32_t none = FileRecords::none;
    const size_t n = records.count();
    if (n == 0) return std::nullopt;
    // Later steps index these columns by row ids below `n`, so their lengths are compared first.
    if (records.nameEnds.size() != n || records.parents.size() != n || records.order.size() != n ||
        records.kinds.size() != n || records.folderRows.size() != n || records.creationTimes.size() != n ||
        records.modificationTimes.size() != n) {
        return "the columns do not all have one element per row";
    }
    if (records.parents[0] != none) return broken("the root has a parent", 0);

    reached.assign(n, false);
    reached[0] = true;
    // An explicit stack keeps a very deep tree from exhausting the call stack.
    std::vector<uint32_t> pending{0};
    while (!pending.empty()) {
        const uint32_t id = pending.back();
        pending.pop_back();
        const uint32_t row = records.folderRows[id];
        if (row != none && row >= records.folders.size()) return broken("a folder row past the folder table", id);
        const FileRecords::Folder folder = records.folder(id);
        if (records.kinds[id] == FileRecordKind::file) {
            if (records.sizes[id] < 0) return broken("a file with a negative size", id);
            // A folder that became a file keeps its folder row, emptied.
            if (folder.childCount != 0 || folder.itemCount != 0 || folder.unreadableFolderCount != 0) {
                return broken("a file with children or counts", id);
            }
            continue;
        }
        // Compared by subtraction, so no sum can wrap. With 10 rows and a run starting at 8, 2
        // children fit and 3 do not.
        if (folder.firstChild > n || folder.childCount > n - folder.firstChild) {
            return broken("a run outside the order column", id);
        }
        int64_t sum = 0;
        uint64_t items = 0;
        // A folder's own unreadable mark counts once, on top of what its children report.
        uint64_t unreadable = records.isUnreadable(id) ? 1 : 0;
        uint32_t previous = none;
        for (const uint32_t child : records.children(id)) {
            if (child >= n) return broken("a child past the last row", id);
            // This also ends the walk on bad links: a cycle would come back to a marked row, so no
            // row is pushed twice.
            if (reached[child]) return broken("a row reached twice", child);
            reached[child] = true;
            if (records.parents[child] != id) return broken("a child whose parent is another row", child);
            // Edits move kept subtrees under rows appended after them, leaving dead rows behind;
            // a tree without dead rows is written as it stands, so there a parent comes first.
            if (records.garbageCount == 0 && child <= id) return broken("a child with an id below its parent's", child);
            // Comparing neighbours is enough to prove the whole order. Sizes 50, 20, 20 on ids 7,
            // 3, 9 pass; with 9 before 3 the equal sizes stand in the wrong order.
            if (previous != none) {
                const int64_t before = records.sizes[previous];
                const int64_t size = records.sizes[child];
                if (size > before || (size == before && child < previous)) {
                    return broken("a run out of order (largest first, equal sizes by increasing id)", child);
                }
            }
            previous = child;
            if (__builtin_add_overflow(sum, records.sizes[child], &sum)) return broken("sizes overflow", id);
            const FileRecords::Folder childFolder = records.folder(child);
            // The child itself plus all below it: a file adds 1, a folder holding 3 items adds 4.
            items += 1 + uint64_t{childFolder.itemCount};
            unreadable += childFolder.unreadableFolderCount;
            pending.push_back(child);
        }
        // The children's totals are taken as stored here and checked when each child is popped, so
        // agreement at every folder makes the root's totals right.
        if (sum != records.sizes[id]) return broken("a folder whose size is not its children's sum", id);
        if (items != folder.itemCount) return broken("a folder whose item count is not its children's", id);
        if (unreadable != folder.unreadableFolderCount) {
            return broken("a folder whose unreadable count is not its children's", id);
        }
    }
    // Without dead rows the rows are written as they stand, and a file's reader refuses a row
    // its root does not reach.
    if (records.garbageCount == 0) {
        for (size_t id = 0; id < n; ++id) {
            if (!reached[id]) return broken("a row the root does not reach, with no dead rows counted", id);
        }
    }
    return std::nullopt;
}

// The first folder whose per-kind totals differ from the kinds of the files below it, walking
// the rows the root reaches depth first without recursion; expects records that keep the rules.
std::optional<std::string> brokenKindTotalsRule(const FileRecords& records, const FileKindColumn& kinds) {
    struct Frame {
        uint32_t id;
        std::span<const uint32_t> run;
        size_t next = 0;
        KindTotals totals{};
    };
    const auto folderDone = [&](const Frame& frame) -> std::optional<std::string> {
        if (frame.id == 0 && frame.totals != kinds.totals) return broken("kind totals that are not the files' own", 0);
        // Folders without stored totals pass, as there is nothing to compare.
        if (const auto stored = kinds.folderTotals.find(frame.id);
            stored != kinds.folderTotals.end() && stored->second != frame.totals) {
            return broken("stored kind totals that are not the files' own", frame.id);
        }
        return std::nullopt;
    };
    // A root that is a file has no run to walk, so its whole size goes to its own kind.
    if (records.kinds[0] == FileRecordKind::file) {
        KindTotals totals{};
        totals[kinds.values[0] & FileKindColumn::kindMask] = records.sizes[0];
        if (totals != kinds.totals) return broken("kind totals that are not the files' own", 0);
        return std::nullopt;
    }
    std::vector<Frame> frames;
    frames.push_back(Frame{0, records.children(0)});
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next < frame.run.size()) {
            const uint32_t child = frame.run[frame.next++];
            if (records.kinds[child] == FileRecordKind::file) {
                // Only files add bytes directly; a folder's own kind byte is not used in this
                // walk.
                frame.totals[kinds.values[child] & FileKindColumn::kindMask] += records.sizes[child];
            } else {
                frames.push_back(Frame{child, records.children(child)}); // may move `frame`
            }
            continue;
        }
        // Taken out before `pop_back` destroys it; its totals are compared once and then added to
        // its parent, which is now the top frame.
        const Frame done = std::move(frames.back());
        frames.pop_back();
        if (auto rule = folderDone(done)) return rule;
        if (!frames.empty()) {
            for (size_t kind = 0; kind < fileKindCount; ++kind) frames.back().totals[kind] += done.totals[kind];
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> brokenTreeRule(const FileRecords& records) {
    std::vector<bool> reached;
    return brokenRecordsRule(records, reached);
}

std::optional<std::string> brokenTreeRule(const FileRecords& records, const FileKindColumn& kinds) {
    std::vector<bool> reached;
    if (auto rule = brokenRecordsRule(records, reached)) return rule;
    if (records.count() == 0) return std::nullopt;
    if (kinds.values.size() != records.count()) return "the kind column does not have one byte per row";
    for (const auto& [id, totals] : kinds.folderTotals) {
        if (id >= records.count()) return broken("stored kind totals of a row past the last", id);
    }
    // The walk below uses the masked byte as an index into the totals, so it must be in range
    // first. Unreached rows are skipped, since the walk does not visit them.
    for (size_t id = 0; id < records.count(); ++id) {
        if (reached[id] && (kinds.values[id] & FileKindColumn::kindMask) >= fileKindCount) {
            return broken("a kind byte of no kind", id);
        }
    }
    return brokenKindTotalsRule(records, kinds);
}

void setMadeTreeCheck(MadeTreeCheck check) { installedCheck.store(check); }

MadeTreeCheck madeTreeCheck() { return uncheckedDepth > 0 ? nullptr : installedCheck.load(std::memory_order_relaxed); }

UncheckedTrees::UncheckedTrees() { ++uncheckedDepth; }

// The counter belongs to the thread, so the object must end on the thread that made it.
UncheckedTrees::~UncheckedTrees() { --uncheckedDepth; }

} // namespace ormivale
