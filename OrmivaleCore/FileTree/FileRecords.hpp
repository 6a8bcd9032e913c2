#pragma once

#include "OrmivaleCore/FileTree/Column.hpp"
#include "OrmivaleCore/FileTree/FileRecordKind.hpp"
#include "OrmivaleCore/FileTree/FileTreeTotals.hpp"
#include "OrmivaleCore/FileTree/StoreColumnUsage.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ormivale {

struct FolderListing;

// One scan of a folder tree as parallel columns indexed by item id (the root is 0). Names are
// one byte column with end offsets; every folder's children are one contiguous run of `order`,
// largest first, equal sizes by increasing id. Edits leave cut-off rows in place ("dead rows",
// counted by `garbageCount`) until `compacted()`.
//
// The columns are plain vectors so that saved scans can read and write them through the column
// visitors; every rule below holds for the rows reachable from the root.
class FileRecords {
public:
    using Kind = FileRecordKind;
    using Totals = FileTreeTotals;
    using Date = std::chrono::system_clock::time_point;
    // A map from an id of source records to an id of these records (`appendCopies`, grafts).
    using KeepingMap = std::unordered_map<uint32_t, uint32_t>;

    // "No id" wherever an id or a row index is expected.
    static constexpr uint32_t none = 0xFFFFFFFF;
    // The end offsets are 32-bit, so the name column holds at most this many bytes.
    static constexpr uint64_t maximumNameByteCount = 0xFFFFFFFF;

    struct Folder {
        uint32_t firstChild = 0;
        uint32_t childCount = 0;
        uint32_t itemCount = 0;
        uint32_t unreadableFolderCount = 0;

        bool isZero() const { return firstChild == 0 && childCount == 0 && itemCount == 0 && unreadableFolderCount == 0; }
        bool operator==(const Folder&) const = default;
    };

    // A read-only view of the two name columns, for passes that scan names in bulk.
    class Names {
    public:
        struct Range {
            size_t lowerBound = 0;
            size_t upperBound = 0;
            bool isEmpty() const { return lowerBound == upperBound; }
            size_t count() const { return upperBound - lowerBound; }
            bool operator==(const Range&) const = default;
        };

        Names(std::span<const uint8_t> nameBytes, std::span<const uint32_t> nameEnds)
            : nameBytes_(nameBytes), nameEnds_(nameEnds) {}

        size_t count() const { return nameEnds_.size(); }
        Range range(uint32_t id) const { return {id == 0 ? 0 : nameEnds_[id - 1], nameEnds_[id]}; }
        std::string_view bytes(uint32_t id) const { return bytes(range(id)); }
        std::string_view bytes(Range range) const {
            return {reinterpret_cast<const char*>(nameBytes_.data()) + range.lowerBound, range.count()};
        }
        // The bytes after the last "." of the name; empty (the name's end, twice) when the name
        // has no ".", or its last "." is its first or its last byte.
        Range extensionRange(uint32_t id) const;

    private:
        std::span<const uint8_t> nameBytes_;
        std::span<const uint32_t> nameEnds_;
    };

    Column<uint8_t> nameBytes;
    Column<uint32_t> nameEnds;
    Column<int64_t> sizes;
    Column<uint32_t> parents;
    Column<uint32_t> order;
    Column<Kind> kinds;
    Column<uint32_t> folderRows;
    Column<Folder> folders;
    Column<uint32_t> creationTimes;
    Column<uint32_t> modificationTimes;
    ptrdiff_t garbageCount = 0;

    FileRecords() = default;

    // Records holding one root row: the name's bytes, the size and kind, no parent, `order` [0],
    // a folder row of zeros unless the kind is `file`, and the two times.
    static FileRecords withRoot(std::string_view name, int64_t size, Kind kind, uint32_t creationTime,
                                uint32_t modificationTime);

    // --- Reading (ids must be rows of these records) ---

    size_t count() const { return sizes.size(); }
    Names names() const { return Names(nameBytes, nameEnds); }
    std::string_view nameBytesOf(uint32_t id) const { return names().bytes(id); }
    // The name decoded as UTF-8, invalid sequences replaced.
    std::string name(uint32_t id) const;
    // The root URL itself for the root; else the names below the root appended, marked as a
    // directory unless the row is a `file`.
    URL url(uint32_t id, const URL& rootURL) const;
    bool isUnreadable(uint32_t id) const { return isUnreadableKind(kinds[id]); }
    // Whether the name contains "cache" in ASCII letters of any case.
    bool nameContainsCache(uint32_t id) const;
    // The row's folder, or four zeros when it has none.
    Folder folder(uint32_t id) const {
        const uint32_t row = folderRows[id];
        return row == none ? Folder{} : folders[row];
    }
    // Overwrites the row's folder; a row without one gains one only for a non-zero value.
    void setFolder(uint32_t id, Folder folder);
    // The positions in `order` that hold the row's children.
    std::span<const uint32_t> children(uint32_t id) const {
        const Folder f = folder(id);
        return std::span<const uint32_t>(order).subspan(f.firstChild, f.childCount);
    }
    // 1 for a file; else the number of files anywhere below the row.
    ptrdiff_t fileCount(uint32_t id) const;
    // The capacity bytes of all ten columns.
    ptrdiff_t byteCount() const;

    // Whole seconds since 1970 rounded down, clamped to 0 … 4,294,967,295; 0 for no date.
    static uint32_t timestamp(std::optional<Date> date);

    // --- Building (under the builder's lock) ---

    // Appends the listing's entries as new rows below the folder and makes them its run. The id
    // of the first new row, or nothing (and no change) when the names or rows would not fit.
    std::optional<uint32_t> appendChildren(const FolderListing& listing, uint32_t folder,
                                           uint64_t nameByteLimit = maximumNameByteCount);
    // Closes a folder whose children are all finished: its size and counts from its children,
    // then its run sorted.
    void finish(uint32_t id);
    // Closes a folder whose totals are already known; `order` holds the run's own ids in their
    // final order.
    void finish(uint32_t id, const Totals& totals, std::span<const uint32_t> order);
    // Rebuilds the folder table from four per-row columns; false, changing nothing, when any of
    // them or `kinds` does not have one element per row.
    bool setFolders(std::span<const uint32_t> firstChildren, std::span<const uint32_t> childCounts,
                    std::span<const uint32_t> itemCounts, std::span<const uint32_t> unreadableFolderCounts);

    // --- Editing ---

    // Appends copies of the source rows, with their subtrees, as the folder's new run. A source
    // row found among the keys of `keeping` adopts the children of the row it maps to instead
    // of copying its own.
    void appendCopies(std::span<const uint32_t> sourceIDs, const FileRecords& source, uint32_t folder,
                      const KeepingMap& keeping = {});
    // The same, with each source row taken from records of its own (nodes of several trees).
    struct SourceRow {
        const FileRecords* records;
        uint32_t id;
    };
    void appendCopies(std::span<const SourceRow> sourceRows, uint32_t folder);
    // Takes the row out of its parent's run and shrinks its ancestors; the root, or a row its
    // parent does not list, is left alone.
    void remove(uint32_t id);
    // Makes row `id` a copy of the source row (kind, size, counts, times) with copies of its
    // subtree as children, then adjusts the ancestors.
    void replaceContents(uint32_t id, uint32_t sourceID, const FileRecords& source, const KeepingMap& keeping = {});
    // A copy with the same capacities, so that an edit's appends rarely reallocate.
    FileRecords copySharingPages() const;
    // Only the rows reachable from the root, renumbered run by run, exact capacities.
    FileRecords compacted() const;
    // Gives every column exactly its count as capacity: a finished scan holds no growth room.
    void trimCapacity();

    // --- Visiting ---

    // Calls `visitor(name, column)` for the eight columns outside the folder table.
    template <typename Visitor>
    void forEachSharedColumn(Visitor&& visitor) {
        visitSharedColumns(*this, visitor);
    }
    template <typename Visitor>
    void forEachSharedColumn(Visitor&& visitor) const {
        visitSharedColumns(*this, visitor);
    }
    // The eight shared columns, then "folderRows" and "folders".
    template <typename Visitor>
    void forEachColumn(Visitor&& visitor) {
        visitAllColumns(*this, visitor);
    }
    template <typename Visitor>
    void forEachColumn(Visitor&& visitor) const {
        visitAllColumns(*this, visitor);
    }
    // The memory report: one entry per column, in `forEachColumn` order.
    std::vector<StoreColumnUsage> columnUsage() const;

    bool operator==(const FileRecords&) const = default;

private:
    template <typename Self, typename Visitor>
    static void visitSharedColumns(Self& self, Visitor& visitor) {
        visitor(std::string_view("nameBytes"), self.nameBytes);
        visitor(std::string_view("nameEnds"), self.nameEnds);
        visitor(std::string_view("sizes"), self.sizes);
        visitor(std::string_view("parents"), self.parents);
        visitor(std::string_view("order"), self.order);
        visitor(std::string_view("kinds"), self.kinds);
        visitor(std::string_view("creationTimes"), self.creationTimes);
        visitor(std::string_view("modificationTimes"), self.modificationTimes);
    }
    template <typename Self, typename Visitor>
    static void visitAllColumns(Self& self, Visitor& visitor) {
        visitSharedColumns(self, visitor);
        visitor(std::string_view("folderRows"), self.folderRows);
        visitor(std::string_view("folders"), self.folders);
    }

    // Appends one row copied from the source as a child of `parent`; its folder row carries
    // the source's counts and no run yet.
    void appendCopiedRow(uint32_t sourceID, const FileRecords& source, uint32_t parent);
    void moveChildren(uint32_t from, uint32_t to);
    void resizeAncestors(uint32_t id, int64_t bySize, int64_t unreadableFolders, int64_t items);
    void sortChildren(uint32_t id);
};

} // namespace ormivale
