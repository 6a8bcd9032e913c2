#include "OrmivaleCore/SavedScans/ColumnReader.hpp"

#include "OrmivaleCore/SavedScans/SavedScanFormat.hpp"

#include <cstring>

namespace ormivale {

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
    Summary summary{summary_.integer(0), summary_.integer(1), summary_.integer(2), summary_.integer(3),
                    summary_.integer(4)};
    (void)summary_.reset();
    return summary;
}

Expected<size_t, SavedScanError> ColumnReader::acceptedByteCount(std::string_view name, const Summary& summary,
                                                                 size_t elementSize) {
    const auto size = static_cast<int64_t>(elementSize);
    if (summary.partCount < 1 || summary.smallestElementSize != size || summary.largestElementSize != size ||
        summary.longestPart < 0 || summary.longestPart > static_cast<int64_t>(SavedScanFormat::partByteLimit) ||
        summary.byteCount < 0) {
        return Unexpected{SavedScanError::damaged};
    }
    const auto total = static_cast<uint64_t>(summary.byteCount);
    const uint64_t n = itemCount_;
    bool fits;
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
    byteBudget_ -= total;
    return static_cast<size_t>(total);
}

Expected<Done, SavedScanError> ColumnReader::copyParts(std::string_view name, std::span<std::byte> destination) {
    if (!parts_.bindText(name, 1)) return Unexpected{SavedScanError::damaged};
    size_t copied = 0;
    while (true) {
        auto row = parts_.step();
        if (!row) return Unexpected{SavedScanError::damaged};
        if (!*row) break;
        if (parts_.columnType(0) != SQLiteStatement::ValueType::blob) return Unexpected{SavedScanError::damaged};
        const auto part = parts_.blob(0);
        if (part.size() > destination.size() - copied) return Unexpected{SavedScanError::damaged};
        if (!part.empty()) std::memcpy(destination.data() + copied, part.data(), part.size());
        copied += part.size();
    }
    (void)parts_.reset();
    if (copied != destination.size()) return Unexpected{SavedScanError::damaged};
    return Done{};
}

} // namespace ormivale
