#pragma once

#include "OrmivaleCore/Search/ItemFilter.hpp"
#include "OrmivaleCore/Search/ItemSet.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace ormivale {

class FileNode;

// A filter applied to a node of one scan: the matching items below the node as an `ItemSet`,
// and the rows whose non-ASCII names the localized test rejected for an ASCII query, which a
// narrower query must test again.
struct ItemSearch {
    ItemFilter filter;
    ItemSet items;
    std::vector<uint32_t> unsure; // increasing ids

    // Searches every row of the node's tree. Nothing when the stop is requested.
    static std::optional<ItemSearch> search(const ItemFilter& filter, const FileNode& node,
                                            const std::stop_token& stop = {});
    // Tests only the earlier search's members below the node and its unsure rows. The filter
    // must narrow the earlier one, and the earlier search must have run on the same node of the
    // same tree.
    static std::optional<ItemSearch> search(const ItemFilter& filter, const FileNode& node,
                                            const ItemSearch& narrowing, const std::stop_token& stop = {});

    bool operator==(const ItemSearch&) const = default;

private:
    // Throws `CancellationError`.
    static ItemSearch run(const ItemFilter& filter, const FileNode& node,
                          const std::optional<std::vector<uint32_t>>& askedRows, const std::stop_token& stop);
};

} // namespace ormivale
