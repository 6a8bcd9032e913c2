#include "OrmivaleCore/SavedScans/ColumnWriter.hpp"

#include "OrmivaleCore/SavedScans/SavedScanFormat.hpp"

#include <sqlite3.h>

#include <algorithm>

namespace ormivale {

void ColumnWriter::write(std::string_view name, std::span<const std::byte> bytes, size_t elementSize) {
    if (error_) return;
    if (auto written = writeParts(name, bytes, elementSize); !written) error_ = written.error();
}

Expected<Done, SQLiteError> ColumnWriter::failure() const {
    sqlite3* database = sqlite3_db_handle(insert_.handle());
    return Unexpected{SQLiteError{sqlite3_errcode(database), sqlite3_errmsg(database)}};
}

// A part's row is inserted holding zeros, then its bytes are written into the row's pages from
// the column itself. Binding the bytes would have SQLite first copy the whole part into a record
// of its own, 16 MiB of fresh memory faulted in page by page on every save, which cost more than
// the rest of the save. The zero pages pass through the connection's small page cache; the
// saving VFS (FillLaterVFS) keeps them out of the file until they are filled.
Expected<Done, SQLiteError> ColumnWriter::writeParts(std::string_view name, std::span<const std::byte> bytes,
                                                     size_t elementSize) {
    sqlite3* database = sqlite3_db_handle(insert_.handle());
    size_t offset = 0;
    int64_t part = 0;
    // An empty column is still one part: the reader requires at least one.
    do {
        const size_t end = std::min(offset + SavedScanFormat::partByteLimit, bytes.size());
        const auto piece = bytes.subspan(offset, end - offset);
        if (auto bound = insert_.bindText(name, 1); !bound) return bound;
        if (auto bound = insert_.bindInteger(part, 2); !bound) return bound;
        if (auto bound = insert_.bindInteger(static_cast<int64_t>(elementSize), 3); !bound) return bound;
        if (sqlite3_bind_zeroblob64(insert_.handle(), 4, piece.size()) != SQLITE_OK) return failure();
        if (auto stepped = insert_.step(); !stepped) return Unexpected{stepped.error()};
        if (!piece.empty()) {
            // Closed again at once: an open blob would keep the transaction from committing.
            sqlite3_blob* blob = nullptr;
            const int opened =
                sqlite3_blob_open(database, "main", "columns", "bytes", sqlite3_last_insert_rowid(database), 1, &blob);
            const bool written =
                opened == SQLITE_OK && sqlite3_blob_write(blob, piece.data(), static_cast<int>(piece.size()), 0) == SQLITE_OK;
            if (!written) {
                const auto error = failure();
                sqlite3_blob_close(blob);
                return error;
            }
            if (sqlite3_blob_close(blob) != SQLITE_OK) return failure();
        }
        ++part;
        offset = end;
    } while (offset < bytes.size());
    return Done{};
}

} // namespace ormivale
