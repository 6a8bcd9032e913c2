#pragma once

#include "OrmivaleCore/FileKinds/ExtensionKey.hpp"
#include "OrmivaleCore/FileKinds/FileKind.hpp"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ormivale {

class MimeDatabase;

// Bytes of files per kind, indexed by the kind's raw value.
using KindTotals = std::array<int64_t, fileKindCount>;

// One worker's cache from name extension to file kind. Never shared between threads: each part
// of a parallel pass owns one, so each distinct extension reaches the MIME database once per part.
class KindLookup {
public:
    KindLookup();
    explicit KindLookup(const MimeDatabase& database);

    // The kind of a file whose name has this extension (raw name bytes, possibly empty).
    FileKind fileKindOfExtension(std::string_view extensionBytes);

    // A pool of zeroed per-kind totals, reused by passes that need one array per open folder.
    std::unique_ptr<KindTotals> takeTotals();
    // Zeroes the array and keeps it for the next `takeTotals`.
    void giveBackTotals(std::unique_ptr<KindTotals> totals);

private:
    FileKind compute(std::string_view loweredExtension) const;

    // A folder holds a few hundred extensions at most; names whose "extensions" are all
    // different (generated names with dots in them) would only grow the tables, which then fall
    // out of the cache and cost more than looking each one up afresh.
    static constexpr size_t maximumRemembered = 4096;
    // Open addressing over the two words: a table of a few hundred extensions stays in cache.
    struct Slot {
        ExtensionKey key;
        FileKind kind = FileKind::other;
        bool used = false;
    };
    std::vector<Slot> slots_;
    size_t usedSlots_ = 0;
    std::unordered_map<std::string, FileKind> kindsByText_;
    std::vector<std::unique_ptr<KindTotals>> spareTotals_;
    const MimeDatabase* database_;

    void insert(const ExtensionKey& key, FileKind kind);
};

// Lowers text the way extension lookups do: decoded as UTF-8 with replacement, then lower-cased
// by Unicode's rules.
std::string lowercasedExtension(std::string_view extensionBytes);

// The extension of a name: the bytes after its last ".", or empty when the name has no ".",
// when the last "." is the name's first byte or its last byte.
std::string_view nameExtension(std::string_view nameBytes);

} // namespace ormivale
