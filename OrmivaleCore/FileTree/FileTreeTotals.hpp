#pragma once

#include <cstdint>

namespace ormivale {

// The totals of one finished or reused folder, handed upward by the scanner as it closes folders
// and into `FileRecords::finish(id, totals, order)`. Known as `FileTreeBuilder::Totals`.
struct FileTreeTotals {
    int64_t size = 0;
    uint32_t unreadableFolderCount = 0;
    uint32_t itemCount = 0;

    bool operator==(const FileTreeTotals&) const = default;
};

} // namespace ormivale
