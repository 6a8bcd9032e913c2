/*
 * Checks what a saved scan claims about a column, then copies the column's parts into memory sized
 * from the accepted figure. `measure` fetches the figures, `acceptedByteCount` holds them against
 * the item count and the remaining byte budget, and `copyParts` fills the destination. The two
 * statements and the budget are shared by all columns read through one reader.
 */
#include "OrmivaleCore/SavedScans/ColumnReader.hpp"

#include "OrmivaleCore/SavedScans/SavedScanFormat.hpp"

#include <cstring>

#include <sqlite3.h>

namespace ormivale {

// 4294967295 still fits; 4294967296 or -1 refuses the whole column.
Expected<std::vector<uint32_t>, SavedScanError> ColumnReader::narrowed(std::span<const int64_t> values) {
    std::vector<uint32_t> result(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] < 0 || values[i] > int64_t{0xFFFFFFFF}) return Unexpected{SavedScanError::damaged};
        result[i] = static_cast<uint32_t>(values[i]);
    }
    return result;
}

Expected<ColumnReader::Summary, SavedScanError> ColumnReader::measure(std::string_view name) {
    if (!summary_.bindText(name, 1)) return Unexpected{SavedScanError::damaged};
    auto row = summary_.step();
    if (!row || !*row) return Unexpected{SavedScanError::damaged};
    // Every figure must be a whole number: an element size written as text or a real is damage.
    for (int32_t column = 0; column < 5; ++column) {
        if (summary_.columnType(column) != SQLiteStatement::ValueType::integer) {
            return Unexpected{SavedScanError::damaged};
        }
    }
    // Filled by position, so the query must yield its figures in the order of `Summary`'s fields.
    Summary summary{summary_.integer(0), summary_.integer(1), summary_.integer(2), summary_.integer(3),
                    summary_.integer(4)};
    (void)summary_.reset();
    return summary;
}

Expected<size_t, SavedScanError> ColumnReader::acceptedByteCount(std::string_view name, const Summary& summary,
                                                                 size_t elementSize) {
    const auto size = static_cast<int64_t>(elementSize);
    // Smallest and largest both equal to the expected size means that every part agrees on it.
    if (summary.partCount < 1 || summary.smallestElementSize != size || summary.largestElementSize != size ||
        summary.longestPart < 0 || summary.longestPart > static_cast<int64_t>(SavedScanFormat::partByteLimit) ||
        summary.byteCount < 0) {
        return Unexpected{SavedScanError::damaged};
    }
    const auto total = static_cast<uint64_t>(summary.byteCount);
    const uint64_t n = itemCount_;
    bool fits;
    // Most columns need exactly one element per item: 3 items of 4 bytes make 12. The folder
    // columns may hold fewer, but only whole elements, so 8 passes and 10 does not. `kindTotals`
    // comes in whole groups of `kindCount` elements, at most one group per item.
    if (name == "nameBytes") {
        fits = total <= n * SavedScanFormat::nameBytesPerItemLimit;
    } else if (name == "folders" || name == "kindTotalFolders") {
        fits = total <= n * elementSize && total % elementSize == 0;
    } else if (name == "kindTotals") {
        fits = total <= n * SavedScanFormat::kindCount * elementSize &&
               total % (SavedScanFormat::kindCount * elementSize) == 0;
    } else {
        fits = total == n * elementSize;
    }
    // The file cannot hold more column bytes than its own size; anything else is a lie told
    // to make us allocate.
    if (!fits || total > byteBudget_) return Unexpected{SavedScanError::damaged};
    // Charged only on acceptance: with 1000 bytes left, a column of 600 leaves 400, and a
    // following one of 500 is refused.
    byteBudget_ -= total;
    return static_cast<size_t>(total);
}

Expected<Done, SavedScanError> ColumnReader::copyParts(std::string_view name, std::span<std::byte> destination) {
    if (!parts_.bindText(name, 1)) return Unexpected{SavedScanError::damaged};
    sqlite3* database = sqlite3_db_handle(parts_.handle());
    sqlite3_blob* blob = nullptr;
    const auto failed = [&] {
        sqlite3_blob_close(blob);
        (void)parts_.reset();
        return Unexpected{SavedScanError::damaged};
    };
    size_t copied = 0;
    while (true) {
        auto row = parts_.step();
        if (!row) return failed();
        if (!*row) break;
        if (parts_.integer(1) != 1) return failed(); // not a blob
        const int64_t length = parts_.integer(2);
        // `copied` never exceeds the destination's size, so the subtraction cannot wrap. With 6 of
        // 10 bytes filled, a part of 5 is refused.
        if (length < 0 || static_cast<uint64_t>(length) > destination.size() - copied) return failed();
        if (length == 0) continue;
        const int64_t rowid = parts_.integer(0);
        // One blob handle serves all parts: opened at the first non-empty one, then moved from row
        // to row.
        const int opened = blob ? sqlite3_blob_reopen(blob, rowid)
                                : sqlite3_blob_open(database, "main", "columns", "bytes", rowid, 0, &blob);
        // The blob's size is an int, so its equality with `length` also proves that the cast below
        // loses nothing.
        if (opened != SQLITE_OK || sqlite3_blob_bytes(blob) != length ||
            sqlite3_blob_read(blob, destination.data() + copied, static_cast<int>(length), 0) != SQLITE_OK) {
            return failed();
        }
        copied += static_cast<size_t>(length);
    }
    sqlite3_blob_close(blob);
    (void)parts_.reset();
    if (copied != destination.size()) return Unexpected{SavedScanError::damaged};
    return Done{};
}

} // namespace ormivale
