#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ormivale {

// The memory one column of a tree takes: what it holds, what it reserved, and what the allocator
// really gave it.
struct StoreColumnUsage {
    std::string name;
    ptrdiff_t count = 0;
    ptrdiff_t usedBytes = 0;
    ptrdiff_t capacityBytes = 0;
    // The heap block that holds the column, as the allocator reports it (0 for no block).
    ptrdiff_t blockBytes = 0;
    // The block the allocator gives a new allocation of `usedBytes` plus a 32-byte array header.
    ptrdiff_t freshBlockBytes = 0;

    StoreColumnUsage() = default;

    template <typename Element>
        requires std::is_trivially_copyable_v<Element>
    StoreColumnUsage(std::string_view columnName, const std::vector<Element>& column)
        : name(columnName),
          count(static_cast<ptrdiff_t>(column.size())),
          usedBytes(static_cast<ptrdiff_t>(column.size() * sizeof(Element))),
          capacityBytes(static_cast<ptrdiff_t>(column.capacity() * sizeof(Element))),
          blockBytes(column.capacity() == 0 ? 0 : allocatedBlockBytes(column.data())),
          freshBlockBytes(freshAllocationBytes(static_cast<size_t>(usedBytes))) {}

    // A tree column: in shared pages, the whole chunks it maps count as its block.
    template <typename Column>
        requires requires(const Column& column) { column.sharesPages(); }
    StoreColumnUsage(std::string_view columnName, const Column& column)
        : name(columnName),
          count(static_cast<ptrdiff_t>(column.size())),
          usedBytes(static_cast<ptrdiff_t>(column.size() * sizeof(column[0]))),
          capacityBytes(static_cast<ptrdiff_t>(column.capacity() * sizeof(column[0]))),
          blockBytes(column.capacity() == 0   ? 0
                     : column.sharesPages() ? capacityBytes
                                            : allocatedBlockBytes(column.data())),
          freshBlockBytes(freshAllocationBytes(static_cast<size_t>(usedBytes))) {}

    bool operator==(const StoreColumnUsage&) const = default;

    // The usable size of the heap block at `block`.
    static ptrdiff_t allocatedBlockBytes(const void* block);
    // The usable size of a block freshly allocated for `bytes` bytes plus the 32-byte header.
    static ptrdiff_t freshAllocationBytes(size_t bytes);
};

} // namespace ormivale
