#include "OrmivaleCore/SavedScans/ColumnWriter.hpp"

#include "OrmivaleCore/SavedScans/SavedScanFormat.hpp"

#include <algorithm>

namespace ormivale {

void ColumnWriter::write(std::string_view name, std::span<const std::byte> bytes, size_t elementSize) {
    if (error_) return;
    if (auto written = writeParts(name, bytes, elementSize); !written) error_ = written.error();
}

Expected<Done, SQLiteError> ColumnWriter::writeParts(std::string_view name, std::span<const std::byte> bytes,
                                                     size_t elementSize) {
    size_t offset = 0;
    int64_t part = 0;
    // An empty column is still one part: the reader requires at least one.
    do {
        const size_t end = std::min(offset + SavedScanFormat::partByteLimit, bytes.size());
        if (auto bound = insert_.bindText(name, 1); !bound) return bound;
        if (auto bound = insert_.bindInteger(part, 2); !bound) return bound;
        if (auto bound = insert_.bindInteger(static_cast<int64_t>(elementSize), 3); !bound) return bound;
        if (auto bound = insert_.bindBlobInPlace(bytes.subspan(offset, end - offset), 4); !bound) return bound;
        if (auto stepped = insert_.step(); !stepped) return Unexpected{stepped.error()};
        ++part;
        offset = end;
    } while (offset < bytes.size());
    return Done{};
}

} // namespace ormivale
