/*
 * Finds names that contain a query by two routes: a byte scan when query and name are both ASCII,
 * and the localized test otherwise. The constructor prepares both forms once, and the tests then
 * just read them. forEachMatch goes through a packed name table in rounds, scanning chunks in
 * parallel into separate slots and then calling the body on the calling thread, which keeps the
 * reports in row order.
 */
#include "OrmivaleCore/Search/NameQuery.hpp"

#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/Foundation/Cancellation.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace ormivale {

namespace {

// Adding 0x20 turns A–Z into a–z, as 0x41 becomes 0x61; bytes outside that range come back
// unchanged.
inline uint8_t foldASCII(uint8_t byte) { return (byte >= 0x41 && byte <= 0x5A) ? byte + 0x20 : byte; }

struct ASCIISearch {
    bool found = false;
    bool sawNonASCII = false;
};

// The ASCII test and the all-ASCII check in one pass over the name, for the scan of every row:
// `found` counts only when no byte of the name is 0x80 or above.
ASCIISearch searchASCII(std::span<const uint8_t> foldedQuery, std::string_view name) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    const size_t size = name.size();
    const size_t queryLength = foldedQuery.size();
    const uint8_t first = foldedQuery[0];
    uint8_t seen = 0;
    bool found = false;
    size_t start = 0;
    if (size >= queryLength) {
        // Last offset at which the whole query still fits. The subtraction is unsigned and would
        // wrap for a name shorter than the query, hence the check above. For "ab" in "xAB" it is 3
        // - 2 = 1, and the match is found at 1.
        const size_t last = size - queryLength;
        for (; start <= last; ++start) {
            const uint8_t byte = bytes[start];
            seen |= byte;
            if (foldASCII(byte) != first) continue;
            size_t j = 1;
            while (j < queryLength && foldASCII(bytes[start + j]) == foldedQuery[j]) ++j;
            if (j == queryLength) {
                found = true;
                ++start;
                break;
            }
        }
    }
    // Picks up the bytes the search did not reach: the rest after an early hit, the tail too short
    // for a match, or the whole of a short name.
    for (; start < size; ++start) seen |= bytes[start];
    return {found, (seen & 0x80) != 0};
}

// hardware_concurrency may return 0 when the count is unknown. With 0 the rounds in forEachMatch
// would hold no chunks and never advance.
size_t activeProcessorCount() { return std::max(1u, std::thread::hardware_concurrency()); }

} // namespace

NameQuery::NameQuery(std::string text) : text_(std::move(text)) {
    if (!text_.empty() && isAllASCII(text_)) {
        std::vector<uint8_t> folded(text_.size());
        for (size_t i = 0; i < text_.size(); ++i) folded[i] = foldASCII(static_cast<uint8_t>(text_[i]));
        foldedASCII_ = std::move(folded);
    }
    // Needed for an ASCII query too, since names with other characters go through it. It is built
    // from text_ because the parameter has been moved from.
    localized_ = std::make_shared<const LocalizedContainment>(text_);
}

bool NameQuery::isAllASCII(std::string_view bytes) {
    const char* data = bytes.data();
    size_t i = 0;
    const size_t size = bytes.size();
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        // Copying the eight bytes avoids an unaligned read; the mask then tests the top bit of all
        // eight at once.
        std::memcpy(&word, data + i, 8);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; i < size; ++i) {
        if (static_cast<uint8_t>(data[i]) & 0x80) return false;
    }
    return true;
}

bool NameQuery::containsASCII(std::span<const uint8_t> foldedQuery, std::string_view name) {
    const size_t queryLength = foldedQuery.size();
    if (name.size() < queryLength) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    const uint8_t first = foldedQuery[0];
    const size_t last = name.size() - queryLength;
    for (size_t start = 0; start <= last; ++start) {
        if (foldASCII(bytes[start]) != first) continue;
        size_t j = 1;
        while (j < queryLength && foldASCII(bytes[start + j]) == foldedQuery[j]) ++j;
        if (j == queryLength) return true;
    }
    return false;
}

bool NameQuery::matchesName(std::string_view nameBytes) const {
    // Both sides must be ASCII here: "cafe" against "CAFÉ.txt" has to reach the localized test, as
    // the byte scan would miss it.
    if (foldedASCII_ && isAllASCII(nameBytes)) return containsASCII(*foldedASCII_, nameBytes);
    return localized_->isContained(nameBytes);
}

bool NameQuery::matches(const FileNode& node) const {
    return matchesName(node.tree()->records().nameBytesOf(node.id()));
}

bool NameQuery::matches(std::string_view string) const { return localized_->isContained(string); }

bool NameQuery::contains(const NameQuery& other) const {
    if (text_ == other.text_) return true;
    // Without folded bytes on both sides the answer is false, even where the localized test might
    // see one text inside the other.
    if (!foldedASCII_ || !other.foldedASCII_) return false;
    const auto& mine = *foldedASCII_;
    const auto& theirs = *other.foldedASCII_;
    return std::search(mine.begin(), mine.end(), theirs.begin(), theirs.end()) != mine.end();
}

void NameQuery::forEachMatch(std::span<const uint8_t> nameBytes, std::span<const uint32_t> nameEnds,
                             size_t chunkSize, const MatchBody& body, const std::stop_token& stop) const {
    chunkSize = std::max<size_t>(chunkSize, 1);
    const size_t rowCount = nameEnds.size();
    const size_t processors = activeProcessorCount();
    // One slot for each chunk of a round, so parallel chunks never write to the same vector. The
    // slots keep their capacity from round to round.
    std::vector<std::vector<std::pair<uint32_t, Match>>> slots(processors);
    const char* names = reinterpret_cast<const char*>(nameBytes.data());

    auto read = [&](size_t slot, size_t from, size_t to) {
        auto& found = slots[slot];
        found.clear();
        // nameEnds holds where each name stops, so a row starts where the previous one ended. With
        // ends 3 and 8, row 1 covers bytes 3 to 7.
        size_t start = from == 0 ? 0 : nameEnds[from - 1];
        for (size_t row = from; row < to; ++row) {
            const size_t end = nameEnds[row];
            const std::string_view name(names + start, end - start);
            start = end;
            if (foldedASCII_) {
                const ASCIISearch search = searchASCII(*foldedASCII_, name);
                if (!search.sawNonASCII) {
                    if (search.found) found.emplace_back(static_cast<uint32_t>(row), Match::match);
                } else {
                    found.emplace_back(static_cast<uint32_t>(row),
                                       localized_->isContained(name) ? Match::match : Match::unsure);
                }
            } else if (localized_->isContained(name)) {
                found.emplace_back(static_cast<uint32_t>(row), Match::match);
            }
        }
    };

    for (size_t start = 0; start < rowCount;) {
        checkCancellation(stop);
        // Rounds up so that a short last chunk counts. With 10 rows, chunks of 4 and 2 processors,
        // the first round takes rows 0–7 and the second takes rows 8 and 9.
        const size_t chunks = std::min((rowCount - start + chunkSize - 1) / chunkSize, processors);
        tbb::parallel_for(size_t(0), chunks, [&](size_t chunk) {
            const size_t from = start + chunk * chunkSize;
            read(chunk, from, std::min(from + chunkSize, rowCount));
        });
        for (size_t chunk = 0; chunk < chunks; ++chunk) {
            for (const auto& [row, match] : slots[chunk]) body(row, match);
        }
        start += chunks * chunkSize;
    }
}

void NameQuery::forEachMatch(const FileRecords& records, size_t chunkSize, const MatchBody& body,
                             const std::stop_token& stop) const {
    forEachMatch(records.nameBytes, records.nameEnds, chunkSize, body, stop);
}

} // namespace ormivale
