#pragma once

#include "OrmivaleCore/FileTree/FileRecordKind.hpp"
#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/SQLite/SQLiteStatement.hpp"
#include "OrmivaleCore/SavedScans/SavedScanError.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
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
        if constexpr (requires(size_t count) { column.extend(count); }) {
            // A tree column takes the bytes straight into its own pages, never filled first.
            column = Container();
            if (deferred_) {
                auto total = measuredByteCount<Element>(name);
                if (!total) {
                    error_ = total.error();
                    return;
                }
                const size_t count = *total / sizeof(Element);
                deferred_->push_back(DeferredCopy{std::string(name), std::as_writable_bytes(column.extend(count)),
                                                  std::is_same_v<Element, FileRecordKind>,
                                                  [&column, count] { column.populate(0, count); }});
                return;
            }
            if (auto read = readInto<Element>(name, [&](size_t count) {
                    const auto values = column.extend(count);
                    column.populate(0, count);
                    return values;
                });
                !read) {
                column = Container();
                error_ = read.error();
            }
        } else {
            auto values = read<Element>(name);
            if (!values) {
                error_ = values.error();
                return;
            }
            column = std::move(*values);
        }
    }

    template <typename Element>
        requires std::is_trivially_copyable_v<Element>
    Expected<std::vector<Element>, SavedScanError> read(std::string_view name) {
        std::vector<Element> values;
        auto read = readInto<Element>(name, [&](size_t count) {
            values.resize(count);
            return std::span<Element>(values);
        });
        if (!read) return Unexpected{read.error()};
        return values;
    }

    // A tree column measured and given its room, its bytes still to be copied.
    struct DeferredCopy {
        std::string name;
        std::span<std::byte> bytes;
        bool holdsRecordKinds = false;
        std::function<void()> populate; // makes the room's pages in one call
    };
    // From now on tree columns are only measured and given their room, and listed in `copies`
    // for `copyDeferred`: each can then be copied on a connection of its own.
    void deferCopies(std::vector<DeferredCopy>* copies) { deferred_ = copies; }
    // Copies one deferred column through this reader's statements.
    Expected<Done, SavedScanError> copyDeferred(const DeferredCopy& copy) {
        copy.populate();
        if (auto copied = copyParts(copy.name, copy.bytes); !copied) return copied;
        if (copy.holdsRecordKinds && !allKnownKinds(std::span(reinterpret_cast<const FileRecordKind*>(copy.bytes.data()),
                                                             copy.bytes.size()))) {
            return Unexpected{SavedScanError::damaged};
        }
        return Done{};
    }

    // Signed 64-bit name ends to 32 bits; a value outside 0 … 2^32 − 1 is damage.
    static Expected<std::vector<uint32_t>, SavedScanError> narrowed(std::span<const int64_t> values);

    const std::optional<SavedScanError>& error() const { return error_; }
    uint64_t remainingByteBudget() const { return byteBudget_; }

private:
    // Measures the column, has `allocate(count)` give room for its elements and fills it.
    template <typename Element, typename Allocate>
    Expected<Done, SavedScanError> readInto(std::string_view name, Allocate&& allocate) {
        auto total = measuredByteCount<Element>(name);
        if (!total) return Unexpected{total.error()};
        const std::span<Element> values = allocate(*total / sizeof(Element));
        if (auto copied = copyParts(name, std::as_writable_bytes(values)); !copied) return copied;
        if constexpr (std::is_same_v<Element, FileRecordKind>) {
            if (!allKnownKinds(values)) return Unexpected{SavedScanError::damaged};
        }
        return Done{};
    }

    template <typename Element>
    Expected<size_t, SavedScanError> measuredByteCount(std::string_view name) {
        auto summary = measure(name);
        if (!summary) return Unexpected{summary.error()};
        return acceptedByteCount(name, *summary, sizeof(Element));
    }

    static bool allKnownKinds(std::span<const FileRecordKind> kinds) {
        return std::all_of(kinds.begin(), kinds.end(), [](FileRecordKind kind) {
            return static_cast<uint8_t>(kind) <= static_cast<uint8_t>(FileRecordKind::protectedFolder);
        });
    }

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
    std::vector<DeferredCopy>* deferred_ = nullptr;
};

} // namespace ormivale
