/*
 * Decides whether file records form a consistent tree with usable names. `isWellFormed` checks
 * array lengths, name ends, child runs and folder totals; `parentsComeFirst` checks the item
 * order, and `hasSafeNames` the names. The latter two do not check lengths or name ends
 * themselves, so `isWellFormed` belongs before them.
 */
#include "OrmivaleCore/SavedScans/FileRecordsValidation.hpp"

#include "OrmivaleCore/SavedScans/SavedScanFormat.hpp"

#include <cstring>
#include <limits>
#include <vector>

namespace ormivale {

bool isWellFormed(const FileRecords& records) {
    constexpr uint32_t none = FileRecords::none;
    const size_t n = records.sizes.size();
    if (n < 1 || n > static_cast<size_t>(SavedScanFormat::maximumItemCount)) return false;
    if (records.nameEnds.size() != n || records.parents.size() != n || records.order.size() != n ||
        records.kinds.size() != n || records.folderRows.size() != n || records.creationTimes.size() != n ||
        records.modificationTimes.size() != n || records.folders.size() > n) {
        return false;
    }
    if (records.parents[0] != none || records.nameEnds[n - 1] != records.nameBytes.size()) return false;
    uint32_t previousEnd = 0;
    for (const uint32_t end : records.nameEnds) {
        // Equal neighbours pass, so ends of 3, 3, 7 are accepted and 3, 2, 7 are not.
        if (end < previousEnd) return false;
        previousEnd = end;
    }

    std::vector<bool> claimed(n, false);
    std::vector<bool> usedRows(records.folders.size(), false);
    // Starts at 1 for item 0, which has no parent to list it.
    uint64_t reached = 1;
    for (size_t k = 0; k < n; ++k) {
        const uint32_t row = records.folderRows[k];
        FileRecords::Folder folder;
        // Only a file may go without a folder row, and no two items may share one.
        if (row != none) {
            if (row >= records.folders.size() || usedRows[row]) return false;
            usedRows[row] = true;
            folder = records.folders[row];
        } else if (records.kinds[k] != FileRecordKind::file) {
            return false;
        }
        // Subtracting avoids a wrapped sum. With 10 items and `firstChild` 8, a count of 2 passes
        // and 3 fails. The loop bound below then stays within `n`.
        if (folder.firstChild > n || folder.childCount > n - folder.firstChild) return false;

        if (records.kinds[k] == FileRecordKind::file) {
            if (records.sizes[k] < 0) return false;
            if (folder.childCount != 0 || folder.itemCount != 0 || folder.unreadableFolderCount != 0) return false;
            continue;
        }
        // The maximum lets the first child have any size; after it sizes may only stay equal or
        // fall, as in 50, 50, 20.
        int64_t previousSize = std::numeric_limits<int64_t>::max();
        int64_t sizeSum = 0;
        uint64_t itemSum = 0;
        uint64_t unreadableSum = isUnreadableKind(records.kinds[k]) ? 1 : 0;
        for (uint32_t position = folder.firstChild; position < folder.firstChild + folder.childCount; ++position) {
            const uint32_t child = records.order[position];
            if (child >= n || records.parents[child] != k || claimed[child]) return false;
            claimed[child] = true;
            const int64_t size = records.sizes[child];
            if (size > previousSize) return false;
            previousSize = size;
            if (__builtin_add_overflow(sizeSum, size, &sizeSum)) return false;
            // Each child's own counts are checked when its turn comes.
            const uint32_t childRow = records.folderRows[child];
            if (childRow != none) {
                // The child may come later in the outer loop, so its row has not necessarily been
                // range-checked yet.
                if (childRow >= records.folders.size()) return false;
                itemSum += records.folders[childRow].itemCount;
                unreadableSum += records.folders[childRow].unreadableFolderCount;
            }
            // The child itself counts besides its contents: a file and a subfolder holding 3 items
            // give 1 + 4 = 5.
            itemSum += 1;
        }
        // A folder's size is exactly its children's sum, so an empty folder must have size 0.
        if (sizeSum != records.sizes[k] || itemSum != folder.itemCount || unreadableSum != folder.unreadableFolderCount) {
            return false;
        }
        reached += folder.childCount;
    }
    // Every item is listed once, in its parent's run. With every parent first that makes one
    // tree. Without, rows listing each other in a loop would still need each folder's item count
    // to exceed the next one's all the way round, which the counts checked above rule out.
    return reached == n;
}

// Parents of none, 0, 1 pass; none, 2, 0 fails at item 1. An item that is its own parent fails
// too.
bool parentsComeFirst(const FileRecords& records) {
    for (size_t i = 1; i < records.parents.size(); ++i) {
        if (records.parents[i] >= i) return false;
    }
    return true;
}

bool hasSafeNames(const FileRecords& records) {
    const auto names = records.names();
    // Item 0 is exempt from the name rules.
    for (uint32_t id = 1; id < names.count(); ++id) {
        const std::string_view name = names.bytes(id);
        if (name.empty() || name.size() > SavedScanFormat::nameBytesPerItemLimit || name == "." || name == "..") {
            return false;
        }
        // A slash would make the name span several path components, and a zero byte would cut it
        // short as a C string.
        if (std::memchr(name.data(), '/', name.size()) || std::memchr(name.data(), '\0', name.size())) return false;
    }
    return true;
}

} // namespace ormivale
