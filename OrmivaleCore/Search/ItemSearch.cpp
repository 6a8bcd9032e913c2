/*
 * Applies a filter in two steps: rows that pass are marked in a table of one byte per record, then
 * `ItemSet::fromMarks` turns the marks at and below the node into the result. The first `search`
 * lets `run` draw on the whole tree, while the second hands it the earlier members and unsure rows
 * as the only candidates. Both catch the `CancellationError` that unwinds a stopped run and return
 * nothing.
 */
#include "OrmivaleCore/Search/ItemSearch.hpp"

#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/Foundation/Cancellation.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>

namespace ormivale {

ItemSearch ItemSearch::run(const ItemFilter& filter, const FileNode& node,
                           const std::optional<std::vector<uint32_t>>& askedRows, const std::stop_token& stop) {
    const FileTree& tree = *node.tree();
    const FileRecords& records = tree.records();
    ItemFilter rest = filter;
    rest.name.reset();
    std::vector<uint8_t> marks(records.count(), 0);
    std::vector<uint32_t> unsure;
    auto mark = [&](uint32_t id) { ItemSet::mark(id, marks, records.parents); };

    if (filter.name && askedRows) {
        // The asked rows lie scattered over the whole tree, so reading their names is mostly
        // waiting for memory: the rows are decided in parallel chunks, then marked in order.
        const NameQuery& query = *filter.name;
        const auto names = records.names();
        const std::vector<uint32_t>& rows = *askedRows;
        enum Outcome : uint8_t { dropped, matched, undecided };
        // Tasks write only the byte of their own row. `mark` must stay out of the parallel loop
        // because it also writes ancestors, which several rows can share.
        std::vector<uint8_t> outcomes(rows.size(), dropped);
        for (size_t start = 0; start < rows.size(); start += cancellationChunkRows) {
            // Checked on the calling thread between chunks, so a stop request waits for the chunk
            // in progress.
            checkCancellation(stop);
            const size_t end = std::min(rows.size(), start + cancellationChunkRows);
            tbb::parallel_for(tbb::blocked_range<size_t>(start, end, 1024), [&](const tbb::blocked_range<size_t>& range) {
                for (size_t i = range.begin(); i < range.end(); ++i) {
                    const uint32_t id = rows[i];
                    // An empty filter matches nothing, so without the `isEmpty` guard a search by
                    // name alone would drop every row.
                    if (!rest.isEmpty() && !rest.matchesAllButName(tree, id)) continue;
                    const std::string_view name = names.bytes(id);
                    // When query and name are both ASCII, plain containment is final: a miss stays
                    // `dropped` and never becomes unsure.
                    if (query.foldedASCII() && NameQuery::isAllASCII(name)) {
                        if (NameQuery::containsASCII(*query.foldedASCII(), name)) outcomes[i] = matched;
                    } else if (query.matches(name)) {
                        outcomes[i] = matched;
                    } else if (query.foldedASCII()) {
                        outcomes[i] = undecided;
                    }
                }
            });
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            if (outcomes[i] == matched) {
                mark(rows[i]);
            } else if (outcomes[i] == undecided) {
                unsure.push_back(rows[i]);
            }
        }
        // The asked rows are members in pre-order followed by the earlier unsure rows, so their
        // ids need not increase, as `unsure` promises.
        if (!std::is_sorted(unsure.begin(), unsure.end())) std::sort(unsure.begin(), unsure.end());
    } else if (filter.name) {
        filter.name->forEachMatch(
            records, cancellationChunkRows,
            [&](uint32_t id, NameQuery::Match match) {
                if (!rest.isEmpty() && !rest.matchesAllButName(tree, id)) return;
                if (match == NameQuery::Match::unsure) {
                    unsure.push_back(id);
                } else {
                    mark(id);
                }
            },
            stop);
    } else if (askedRows) {
        size_t asked = 0;
        for (const uint32_t id : *askedRows) {
            if (asked++ % cancellationCheckInterval == 0) checkCancellation(stop);
            // With no name and an empty `rest` the whole filter is empty, so nothing is marked.
            if (!rest.isEmpty() && rest.matchesAllButName(tree, id)) mark(id);
        }
    } else {
        rest.forEachMatchAllButName(tree, mark, stop);
    }
    // Marks may also lie outside the node; building from `node.id()` leaves those out of the
    // items, but `unsure` is not trimmed that way.
    return ItemSearch{filter, ItemSet::fromMarks(records, node.id(), marks, stop), std::move(unsure)};
}

std::optional<ItemSearch> ItemSearch::search(const ItemFilter& filter, const FileNode& node,
                                             const std::stop_token& stop) {
    try {
        return run(filter, node, std::nullopt, stop);
    } catch (const CancellationError&) {
        return std::nullopt;
    }
}

std::optional<ItemSearch> ItemSearch::search(const ItemFilter& filter, const FileNode& node,
                                             const ItemSearch& narrowing, const std::stop_token& stop) {
    try {
        // Members come back as row ids by resolving stored child positions, which is why the same
        // node and tree are required.
        std::vector<uint32_t> asked = narrowing.items.memberIDs(node.tree()->records(), node.id(), stop);
        asked.insert(asked.end(), narrowing.unsure.begin(), narrowing.unsure.end());
        return run(filter, node, asked, stop);
    } catch (const CancellationError&) {
        return std::nullopt;
    }
}

} // namespace ormivale
