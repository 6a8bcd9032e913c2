#pragma once

#include "OrmivaleCore/FileTree/FileRecordKind.hpp"
#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/SQLite/SQLiteStatement.hpp"
#include "OrmivaleCore/SavedScans/SavedScanError.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ormivale {

// Reads named columns of a saved-scan file into arrays. The file is outside input: every
// column is measured first and its length checked against the item count and against the
// bytes the file can hold at all, so no array is ever sized from a number the file merely
// claims. The first failure is kept and every later visit does nothing.
class ColumnReader {
public:
    // `summary` and `parts` are the prepared column queries; `itemCount` the scan row's count,
    // already checked to lie in 1 … 0xFFFFFFFE; `byteBudget` the most bytes all columns read
    // through this reader may hold together (the file's size).
    ColumnReader(SQLiteStatement& summary, SQLiteStatement& parts, uint64_t itemCount, uint64_t byteBudget)
        : summary_(summary), parts_(parts), itemCount_(itemCount), byteBudget_(byteBudget) {}

    // `column` is a vector or a tree column of plain values.
    template <typename Container, typename Element = typename Container::value_type>
        requires std::is_trivially_copyable_v<Element>
    void operator()(std::string_view name, Container& column) {
        if (error_) return;
        if constexpr (std::is_same_v<Element, uint32_t>) {
            // Name ends may have been stored as 8-byte values.
            if (name == "nameEnds") {
                auto summary = measure(name);
                if (!summary) {
                    error_ = summary.error();
                    return;
                }
                if (summary->smallestElementSize == 8) {
                    auto wide = read<int64_t>(name);
                    if (!wide) {
                        error_ = wide.error();
                        return;
                    }
                    auto narrow = narrowed(*wide);
                    if (!narrow) {
                        error_ = narrow.error();
                        return;
                    }
                    column = std::move(*narrow);
                    return;
                }
            }
        }
        auto values = read<Element>(name);
        if (!values) {
            error_ = values.error();
            return;
        }
        column = std::move(*values);
    }

    template <typename Element>
        requires std::is_trivially_copyable_v<Element>
    Expected<std::vector<Element>, SavedScanError> read(std::string_view name) {
        auto summary = measure(name);
        if (!summary) return Unexpected{summary.error()};
        auto total = acceptedByteCount(name, *summary, sizeof(Element));
        if (!total) return Unexpected{total.error()};
        std::vector<Element> values(*total / sizeof(Element));
        if (auto copied = copyParts(name, std::as_writable_bytes(std::span(values))); !copied) {
            return Unexpected{copied.error()};
        }
        if constexpr (std::is_same_v<Element, FileRecordKind>) {
            const bool allKnown = std::all_of(values.begin(), values.end(), [](FileRecordKind kind) {
                return static_cast<uint8_t>(kind) <= static_cast<uint8_t>(FileRecordKind::protectedFolder);
            });
            if (!allKnown) return Unexpected{SavedScanError::damaged};
        }
        return values;
    }

    // Signed 64-bit name ends to 32 bits; a value outside 0 … 2^32 − 1 is damage.
    static Expected<std::vector<uint32_t>, SavedScanError> narrowed(std::span<const int64_t> values);

    const std::optional<SavedScanError>& error() const { return error_; }
    uint64_t remainingByteBudget() const { return byteBudget_; }

private:
    struct Summary {
        int64_t partCount = 0;
        int64_t byteCount = 0;
        int64_t smallestElementSize = 0;
        int64_t largestElementSize = 0;
        int64_t longestPart = 0;
    };

    Expected<Summary, SavedScanError> measure(std::string_view name);
    // The column's byte count when the summary passes the column's rules for `elementSize`.
    Expected<size_t, SavedScanError> acceptedByteCount(std::string_view name, const Summary& summary,
                                                       size_t elementSize);
    // Fills `destination` with the column's parts in order; they must add up to exactly its size.
    Expected<Done, SavedScanError> copyParts(std::string_view name, std::span<std::byte> destination);

    SQLiteStatement& summary_;
    SQLiteStatement& parts_;
    uint64_t itemCount_;
    uint64_t byteBudget_;
    std::optional<SavedScanError> error_;
};

} // namespace ormivale
