#pragma once

#include "OrmivaleCore/Search/LocalizedContainment.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace ormivale {

class FileNode;
class FileRecords;

// The text typed into the search field, prepared for testing item names. Where query and name
// are both plain ASCII a byte-level test that folds only A–Z decides; everywhere else the
// localized test (case and accents ignored) does.
class NameQuery {
public:
    enum class Match : uint8_t { match, noMatch, unsure };

    explicit NameQuery(std::string text);

    const std::string& text() const { return text_; }
    // The query's bytes with A–Z lowered; present only for a non-empty, all-ASCII query.
    const std::optional<std::vector<uint8_t>>& foldedASCII() const { return foldedASCII_; }

    // The name test of one item.
    bool matches(const FileNode& node) const;
    // The same test on a name's UTF-8 bytes.
    bool matchesName(std::string_view nameBytes) const;
    // Whether the string contains the text by the localized test alone.
    bool matches(std::string_view string) const;

    // Whether this query's text contains the other's: equal texts, or the other's folded bytes
    // occur in this query's folded bytes.
    bool contains(const NameQuery& other) const;

    // Scans every row's name in parallel chunks and calls `body` for each `match`, and for each
    // `unsure` row (an ASCII query the localized test rejects on a non-ASCII name), in increasing
    // row order. Throws `CancellationError` when `stop` is requested (checked before every round
    // of chunks); exceptions of `body` pass through.
    using MatchBody = std::function<void(uint32_t row, Match match)>;
    void forEachMatch(const FileRecords& records, size_t chunkSize, const MatchBody& body,
                      const std::stop_token& stop = {}) const;
    void forEachMatch(std::span<const uint8_t> nameBytes, std::span<const uint32_t> nameEnds, size_t chunkSize,
                      const MatchBody& body, const std::stop_token& stop = {}) const;

    // Whether the folded (non-empty) query occurs in the name, A–Z in the name folded as well.
    static bool containsASCII(std::span<const uint8_t> foldedQuery, std::string_view name);
    static bool isAllASCII(std::string_view bytes);

    bool operator==(const NameQuery& other) const {
        return text_ == other.text_ && foldedASCII_ == other.foldedASCII_;
    }

private:
    std::string text_;
    std::optional<std::vector<uint8_t>> foldedASCII_;
    std::shared_ptr<const LocalizedContainment> localized_;
};

} // namespace ormivale
