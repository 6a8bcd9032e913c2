#pragma once

#include "OrmivaleCore/FileTree/ChangeHistoryMark.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"
#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/SavedScans/SavedScanError.hpp"
#include "OrmivaleCore/SavedScans/SavedScanWriteError.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ormivale {

// The saved-scan file itself: an SQLite database holding one `scan` row of facts and the tree's
// columns as blobs. This level knows columns, not trees; `SavedScan` builds trees on it.
class SavedScanFile {
public:
    using Date = std::chrono::system_clock::time_point;
    using Seconds = std::chrono::duration<double>;

    // The facts of the `scan` row.
    struct Facts {
        URL rootURL;
        Date date;
        std::optional<ChangeHistoryMark> changesSince;
        std::optional<Seconds> scanTime;

        bool operator==(const Facts&) const = default;
    };

    // The columns of a tree's kinds that a file keeps beside its records.
    struct KindColumns {
        std::span<const uint8_t> values;
        // Folder ids, ascending, and their 11 totals each, in the same order.
        std::span<const uint32_t> totalFolders;
        std::span<const int64_t> totals;
    };

    // A file read back. The records are well formed and every name is one path component;
    // the kind values are one per item, each a known kind.
    struct Contents {
        Facts facts;
        FileRecords records;
        std::vector<uint8_t> kindValues;
        // Empty when the file stores no totals or they do not read cleanly.
        std::vector<uint32_t> kindTotalFolders;
        std::vector<int64_t> kindTotals;
    };

    // The SQLite file layer a write goes through, both on the save's open file: the saving VFS
    // (see FillLaterVFS), or none between SQLite's pager and the file, whose bytes the saving
    // VFS's equal (bench/save-ratio.py checks them).
    enum class FileLayer { saving, sqliteOwn };

    // Writes the file with `writeFileReplacing`: the destination holds either its previous file
    // or the complete new one, with the previous file's permissions, and no temporary file
    // remains. The records must hold no dead rows; the columns are bound in place, without copies.
    static Expected<Done, SavedScanWriteError> write(const URL& destination, const Facts& facts,
                                                     const FileRecords& records, const KindColumns& kinds,
                                                     FileLayer layer = FileLayer::saving);

    // Reads a file that may be damaged or made to harm: every count is checked before it sizes
    // anything and nothing but `SavedScanError` comes back. The file is never written to.
    static Expected<Contents, SavedScanError> read(const URL& url);

    // The stored scan time of a file with the right application id, whatever its version; none
    // on any failure.
    static std::optional<Seconds> scanTime(const URL& url);
};

} // namespace ormivale
