#pragma once

#include "OrmivaleCore/FileKinds/FileKind.hpp"
#include "OrmivaleCore/FileKinds/KindLookup.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace ormivale {

// The file-kind half of a tree: one kind byte per item id, the tree's per-kind byte totals and
// the stored totals of large folders.
//
// A kind byte holds the `FileKind` raw value in bits 0 to 5, `locationFlag` when a file took
// the kind of an enclosing package or cache folder, and `contentsFlag` on every folder (its
// kind is the one that holds the most bytes below it).
class FileKindColumn {
public:
    static constexpr uint8_t kindMask = 0x3F;
    static constexpr uint8_t locationFlag = 0x40;
    static constexpr uint8_t contentsFlag = 0x80;
    // Every byte starts as `other` of a folder before the passes overwrite it.
    static constexpr uint8_t freshByte = 0x8A;
    static constexpr ptrdiff_t defaultStoredTotalsMinimum = 1024;
    static constexpr size_t defaultNameKindPartSize = 65536;
    // A new column's pass visits folders with at least this many items below them by tasks of
    // their own, down to `parallelVisitLevels` levels (below, and along chains of large
    // folders, the walk is serial: it never recurses on the depth of the tree).
    static constexpr uint32_t parallelVisitItemCount = 1 << 15;
    // Files their name calls `other` are read from their first bytes from this size on.
    static constexpr int64_t contentCandidateMinimumSize = 262'144;

    // Shares its pages with the column it was copied from, so an edit copies only the chunks it
    // writes.
    Column<uint8_t> values;
    KindTotals totals{};
    std::unordered_map<uint32_t, KindTotals> folderTotals;
    ptrdiff_t storedTotalsMinimum = defaultStoredTotalsMinimum;
    // Item reads the passes made; kept for measurement only.
    ptrdiff_t itemsRead = 0;
    std::vector<uint32_t> contentCandidates;

    FileKindColumn() = default;
    // A new column for freshly built or rebuilt records: kinds from names (in parallel parts),
    // then locations and folder kinds in one depth-first pass. Kinds read from contents are lost.
    explicit FileKindColumn(const FileRecords& records, ptrdiff_t storingTotalsFrom = defaultStoredTotalsMinimum,
                            size_t nameKindPartSize = defaultNameKindPartSize);

    // A column from a saved scan's kind bytes and stored folder totals (11 per folder). None when
    // the bytes do not fit the records; folder totals that do not check out are dropped.
    static std::optional<FileKindColumn> fromSaved(std::vector<uint8_t> savedValues, const FileRecords& records,
                                                   std::span<const uint32_t> folders,
                                                   std::span<const int64_t> folderTotals,
                                                   ptrdiff_t storingTotalsFrom = defaultStoredTotalsMinimum);

    struct SavedFolderTotals {
        std::vector<uint32_t> folders; // ascending ids
        std::vector<int64_t> totals;   // 11 per folder, in the same order
    };
    SavedFolderTotals savedFolderTotals() const;

    // The column for `to`, the compacted form of `from`.
    FileKindColumn compacted(const FileRecords& from, const FileRecords& to) const;
    // The column after the grafts; `to` extends `from` (old rows keep their ids).
    FileKindColumn grafting(std::span<const FileNode::Graft> grafts, const FileRecords& from,
                            const FileRecords& to) const;
    // The column after `item` was taken out of its parent; `from` is the records after the removal.
    FileKindColumn removing(uint32_t item, const FileRecords& from) const;
    // The column with the kinds the reader gives the content candidates; none when cancelled or
    // when no candidate got a kind.
    std::optional<FileKindColumn> readingContents(const FileRecords& records, const std::function<bool()>& isCancelled,
                                                  const std::function<std::optional<FileKind>(uint32_t)>& contentKind) const;

    // Adds the per-kind totals at or below the item into `into`; the number of items read.
    ptrdiff_t addTotals(uint32_t item, const FileRecords& records, KindTotals& into) const;

    // The kind with the strictly largest entry, ties to the lower raw value; `other` for zeros.
    static FileKind largestKind(const KindTotals& totals);

    FileKind kind(uint32_t id) const { return static_cast<FileKind>(values[id] & kindMask); }
    static FileKindSource source(uint8_t byte) {
        if (byte & locationFlag) return FileKindSource::location;
        if (byte & contentsFlag) return FileKindSource::contents;
        return FileKindSource::own;
    }

    bool operator==(const FileKindColumn&) const = default;

private:
    using Location = std::optional<FileKind>;
    using ReusedFolders = std::unordered_map<uint32_t, uint32_t>;

    static void writeNameKinds(const FileRecords& records, Column<uint8_t>& values, uint32_t firstRow,
                               size_t partSize);
    static Location childLocation(Location location, uint32_t folder, const FileRecords& records);
    static Location location(uint32_t inside, const FileRecords& records);
    // Where a kind pass puts the content candidates, the stored folder totals and its count of
    // items read.
    struct VisitOutput {
        std::vector<uint32_t>& candidates;
        std::unordered_map<uint32_t, KindTotals>& stored;
        ptrdiff_t& read;
    };
    struct VisitPart {
        std::vector<uint32_t> candidates;
        std::unordered_map<uint32_t, KindTotals> stored;
        ptrdiff_t read = 0;
        VisitOutput output() { return {candidates, stored, read}; }
        void appendTo(VisitOutput into);
    };
    static constexpr int parallelVisitLevels = 6;

    // The depth-first kind pass over the subtree of `item`, adding into `parentTotals`.
    void visit(uint32_t item, Location location, const FileRecords& records, KindTotals& parentTotals,
               const ReusedFolders& reused, KindLookup& lookup);
    void visit(uint32_t item, Location location, const FileRecords& records, KindTotals& parentTotals,
               const ReusedFolders& reused, KindLookup& lookup, VisitOutput output);
    // The same pass over a freshly built folder, its large subfolders in parallel; the results
    // are joined in the children's order, so they equal those of one depth-first walk.
    void visitInParallel(uint32_t folder, Location location, const FileRecords& records, KindTotals& parentTotals,
                         VisitOutput output, int levels = parallelVisitLevels);
    KindTotals memoizedTotals(uint32_t folder, const FileRecords& records);
    void addFileTotals(uint32_t item, const FileRecords& records, KindTotals& into, ptrdiff_t& read) const;
    struct FolderChange {
        uint32_t folder;
        KindTotals difference;
    };
    void addToFolders(std::span<const FolderChange> changes, const FileRecords& records);
};

} // namespace ormivale
