#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ormivale::SavedScanFormat {

// "ORMV" as a big-endian 32-bit integer, in the database header's application id field.
inline constexpr int32_t applicationID = 0x4F524D56;
// The format written; files of versions 1 to `version` are read.
inline constexpr int32_t version = 3;
inline constexpr int32_t pageSize = 65536;
// Columns are cut into parts of this many bytes, a multiple of every element size.
inline constexpr size_t partByteLimit = 16 * 1024 * 1024;
// Items are 32-bit ids; 0xFFFFFFFF stands for "none".
inline constexpr int64_t maximumItemCount = 0xFFFFFFFE;
// The longest name, in bytes, that the name column allows per item on average.
inline constexpr uint64_t nameBytesPerItemLimit = 1020;
inline constexpr size_t kindCount = 11;

inline constexpr std::string_view createScanTable = "CREATE TABLE scan (\n"
                                                    "  root TEXT NOT NULL,\n"
                                                    "  date REAL NOT NULL,\n"
                                                    "  items INTEGER NOT NULL,\n"
                                                    "  events_uuid TEXT,\n"
                                                    "  event_id INTEGER,\n"
                                                    "  volume_path TEXT,\n"
                                                    "  scan_seconds REAL\n"
                                                    ");";

inline constexpr std::string_view createColumnsTable = "CREATE TABLE columns (\n"
                                                       "  name TEXT NOT NULL,\n"
                                                       "  part INTEGER NOT NULL,\n"
                                                       "  element_size INTEGER NOT NULL,\n"
                                                       "  bytes BLOB NOT NULL,\n"
                                                       "  PRIMARY KEY (name, part)\n"
                                                       ");";

// The whole set-up of a new file, run as one text: header fields, then the open transaction
// and both tables.
inline std::string setUpText() {
    return "PRAGMA page_size = " + std::to_string(pageSize) +
           ";\nPRAGMA journal_mode = OFF;\nPRAGMA synchronous = OFF;\nPRAGMA application_id = " +
           std::to_string(applicationID) + ";\nPRAGMA user_version = " + std::to_string(version) + ";\nBEGIN;\n" +
           std::string(createScanTable) + "\n" + std::string(createColumnsTable);
}

inline constexpr std::string_view insertScan =
    "INSERT INTO scan (root, date, items, events_uuid, event_id, volume_path, scan_seconds)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?)";
inline constexpr std::string_view insertColumnPart =
    "INSERT INTO columns (name, part, element_size, bytes) VALUES (?, ?, ?, ?)";

inline constexpr std::string_view selectScan = "SELECT root, date, items FROM scan";
inline constexpr std::string_view selectChangeMark = "SELECT events_uuid, event_id, volume_path FROM scan";
inline constexpr std::string_view selectScanSeconds = "SELECT scan_seconds FROM scan";
// Parts, total bytes, smallest and largest element size, longest part.
inline constexpr std::string_view selectColumnSummary =
    "SELECT\n"
    "  count(*), coalesce(sum(length(bytes)), 0), min(element_size), max(element_size),\n"
    "  coalesce(max(length(bytes)), 0)\n"
    "FROM columns WHERE name = ?";
// Each part's row, whether it holds a blob, and its length: the bytes themselves are read with
// SQLite's blob reads, straight into the column they fill.
inline constexpr std::string_view selectColumnParts =
    "SELECT rowid, typeof(bytes) = 'blob', length(bytes) FROM columns WHERE name = ? ORDER BY part";

} // namespace ormivale::SavedScanFormat
