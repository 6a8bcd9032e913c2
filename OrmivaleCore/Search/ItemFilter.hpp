#pragma once

#include "OrmivaleCore/FileKinds/FileKind.hpp"
#include "OrmivaleCore/Search/NameQuery.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

namespace ormivale {

class FileNode;
class FileTree;

// The criteria of a search: a name, a file kind, a least size and a modification-date range, each
// optional. An empty filter matches nothing.
struct ItemFilter {
    using Date = std::chrono::system_clock::time_point;
    // Half-open: the lower bound is included, the upper one is not.
    struct DateRange {
        Date lowerBound;
        Date upperBound;
        bool operator==(const DateRange&) const = default;
    };

    std::optional<NameQuery> name;
    std::optional<FileKind> kind;
    std::optional<int64_t> minimumSize;
    std::optional<DateRange> modified;

    bool isEmpty() const { return !name && !kind && !minimumSize && !modified; }

    bool matches(const FileNode& node) const;
    // Every criterion but the name.
    bool matchesAllButName(const FileNode& node) const;
    bool matchesAllButName(const FileTree& tree, uint32_t id) const;

    // Calls `body` with every row of the tree (dead rows included) that `matchesAllButName`
    // accepts, in increasing id order. Throws `CancellationError` when `stop` is requested.
    void forEachMatchAllButName(const FileTree& tree, const std::function<void(uint32_t id)>& body,
                                const std::stop_token& stop = {}) const;

    // Whether this filter only tightens `earlier`, so that the earlier result (its members and
    // unsure rows) may be searched again instead of the whole tree.
    bool narrows(const ItemFilter& earlier) const;

    bool operator==(const ItemFilter&) const = default;
};

} // namespace ormivale
