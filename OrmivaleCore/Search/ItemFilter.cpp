/*
 * Tests rows of a file tree against size, date, kind and name conditions, where an unset condition
 * restricts nothing and an empty filter matches nothing. The name is kept apart from the rest:
 * matches tests it last, while forEachMatchAllButName leaves it to its caller. That walk screens
 * the size and time columns first and turns to the full test only where those cannot settle a row.
 */
#include "OrmivaleCore/Search/ItemFilter.hpp"

#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/Foundation/Cancellation.hpp"

#include <cmath>
#include <limits>

namespace ormivale {

namespace {

constexpr uint8_t contentsSourceBit = 0x80;

double dateAsSeconds(ItemFilter::Date date) {
    return std::chrono::duration<double>(date.time_since_epoch()).count();
}

bool dateInRange(uint32_t time, const ItemFilter::DateRange& range) {
    // Zero means no known time, so such a row fails even a range that includes the epoch.
    if (time == 0) return false;
    const ItemFilter::Date date{std::chrono::seconds(time)};
    return range.lowerBound <= date && date < range.upperBound;
}

} // namespace

bool ItemFilter::matchesAllButName(const FileTree& tree, uint32_t id) const {
    if (isEmpty()) return false;
    const FileRecords& records = tree.records();
    if (minimumSize && records.sizes[id] < *minimumSize) return false;
    if (modified && !dateInRange(records.modificationTimes[id], *modified)) return false;
    if (kind) {
        const uint8_t kindByte = tree.kinds().values[id];
        // The low six bits hold the kind. For a raw value of 5, 0x05 matches, but 0x85 does not,
        // because its top bit is set.
        if ((kindByte & 0x3F) != rawValue(*kind) || (kindByte & contentsSourceBit)) return false;
    }
    // Size and date conditions admit only files and packages, so an ordinary folder fails them; a
    // filter by kind alone can still match one.
    if ((minimumSize || modified) && records.kinds[id] != FileRecords::Kind::file &&
        !FileNode(tree.shared_from_this(), id).packageKind()) {
        return false;
    }
    return true;
}

bool ItemFilter::matchesAllButName(const FileNode& node) const { return matchesAllButName(*node.tree(), node.id()); }

bool ItemFilter::matches(const FileNode& node) const {
    if (!matchesAllButName(node)) return false;
    return !name || name->matches(node);
}

void ItemFilter::forEachMatchAllButName(const FileTree& tree, const std::function<void(uint32_t id)>& body,
                                        const std::stop_token& stop) const {
    if (isEmpty()) return;
    const FileRecords& records = tree.records();
    const uint32_t rowCount = static_cast<uint32_t>(records.count());
    if (!minimumSize && !modified) {
        for (uint32_t id = 0; id < rowCount; ++id) {
            if (id % cancellationCheckInterval == 0) checkCancellation(stop);
            if (matchesAllButName(tree, id)) body(id);
        }
        return;
    }
    const int64_t leastSize = minimumSize.value_or(std::numeric_limits<int64_t>::min());
    double low = 0;
    double high = std::numeric_limits<double>::infinity();
    if (modified) {
        // The bounds are widened to whole seconds so that rounding loses no row: 100.5 gives 99.
        // The floor of 1 drops rows without a time, which pass when no date is set.
        low = std::max(std::floor(dateAsSeconds(modified->lowerBound)) - 1, 1.0);
        high = std::ceil(dateAsSeconds(modified->upperBound)) + 1;
    }
    const int64_t* sizes = records.sizes.data();
    const uint32_t* times = records.modificationTimes.data();
    // The step is capped at the rows left, so the counter ends exactly at rowCount and cannot wrap
    // around.
    for (uint32_t chunkStart = 0; chunkStart < rowCount; chunkStart += std::min<uint32_t>(cancellationChunkRows, rowCount - chunkStart)) {
        checkCancellation(stop);
        const uint32_t chunkEnd = chunkStart + std::min<uint32_t>(cancellationChunkRows, rowCount - chunkStart);
        for (uint32_t id = chunkStart; id < chunkEnd; ++id) {
            if (sizes[id] < leastSize) continue;
            const double time = static_cast<double>(times[id]);
            if (!(low <= time && time < high)) continue;
            // For a plain file without a kind condition the size test above was already exact, so
            // only the widened date range needs checking again.
            if (kind || records.kinds[id] != FileRecords::Kind::file) {
                if (!matchesAllButName(tree, id)) continue;
            } else if (modified && !dateInRange(times[id], *modified)) {
                continue;
            }
            body(id);
        }
    }
}

// True when each condition of the earlier filter is kept or tightened, so nothing new can match: a
// minimum of 500 narrows one of 100, but 50 or none does not.
bool ItemFilter::narrows(const ItemFilter& earlier) const {
    if (isEmpty() || earlier.isEmpty()) return false;
    if (earlier.name && (!name || !name->contains(*earlier.name))) return false;
    if (earlier.kind && kind != earlier.kind) return false;
    if (earlier.minimumSize && (!minimumSize || *minimumSize < *earlier.minimumSize)) return false;
    if (earlier.modified && (!modified || modified->lowerBound < earlier.modified->lowerBound ||
                             earlier.modified->upperBound < modified->upperBound)) {
        return false;
    }
    return true;
}

} // namespace ormivale
