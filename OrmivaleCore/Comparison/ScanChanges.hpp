#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ormivale {

class FileNode;

// What changed between an older and a newer scan of the same place: every item of the newer tree
// knows its older size, or that it is new, or that its change cannot be known; every folder knows
// what was removed from it and which unknowable parts it holds. Built in one pass over both trees;
// afterwards most questions are one array read or one hash lookup. Nodes of any tree but the
// newer one (by generation) get the unknown or empty answer.
class ScanChanges {
public:
    using Date = std::chrono::system_clock::time_point;

    // Older sizes of the newer tree's items: a size, or one of these markers.
    static constexpr int64_t addedMarker = -1;
    static constexpr int64_t unknownMarker = -2;

    struct Summary {
        int grownFileCount = 0;
        int64_t grownBytes = 0;
        int shrunkFileCount = 0;
        int64_t shrunkBytes = 0;
        int newFileCount = 0;
        int64_t newBytes = 0;
        int removedFileCount = 0;
        int64_t removedBytes = 0;
        bool operator==(const Summary&) const = default;
    };
    // What was in an older folder and is gone.
    struct Removal {
        int64_t bytes = 0;
        int fileCount = 0;
        bool operator==(const Removal&) const = default;
    };
    // A folder's children whose change cannot be known (unreadable, protected or mounted on one
    // side).
    struct UnknownChildren {
        int64_t oldBytes = 0;
        int64_t newBytes = 0;
        int count = 0;
        bool operator==(const UnknownChildren&) const = default;
    };
    struct Change {
        enum class Case : uint8_t {
            resized, // in both scans; `bytes` is newer minus older
            added,   // no counterpart in the older scan
            unknown, // cannot be known, or not of the compared newer tree
        };
        Case kind = Case::unknown;
        int64_t bytes = 0;

        static Change resized(int64_t by) { return {Case::resized, by}; }
        static Change added() { return {Case::added, 0}; }
        static Change unknown() { return {Case::unknown, 0}; }
        bool operator==(const Change&) const = default;
    };
    // One place of large change (`changedPlaces`).
    struct ChangedPlace {
        std::vector<int> path; // from the searched folder; never empty
        int64_t bytes = 0;     // the whole change, negative when it shrank
        bool isNew = false;
        bool operator==(const ChangedPlace&) const = default;
    };
    struct ChangedPlacesSearch {
        std::vector<ChangedPlace> places;
        int openedCount = 0;
    };
    struct LargestChangesSearch {
        std::vector<std::vector<int>> paths;
        int openedCount = 0;
    };

    // Compares the trees of the two nodes, always from both roots.
    ScanChanges(const FileNode& older, const FileNode& newer);

    Change change(const FileNode& node) const;
    // The summed change of the folder's children from child position `from` to the last.
    Change change(const FileNode& folder, int fromChild) const;
    // The older size; nothing when the item is new, unknown or of another tree.
    std::optional<int64_t> previousSize(const FileNode& node) const;
    Removal removed(const FileNode& from) const;
    // Whether the node is a folder of the newer tree that holds a new item or a resized file.
    bool holdsChanges(const FileNode& node) const;
    bool describes(const FileNode& node) const;
    // Whether the node's tree is the older tree, by generation and scan date.
    bool isSince(const FileNode& node) const;

    // The index paths of the largest changes at or below the node, largest first.
    std::vector<std::vector<int>> largestChanges(const FileNode& under, int limit) const;
    LargestChangesSearch largestChangesSearch(const FileNode& under, int limit) const;

    // The few places under a folder that explain most of its change, largest change first.
    std::vector<ChangedPlace> changedPlaces(const FileNode& under, int limit, double share, int64_t minimumBytes) const;
    ChangedPlacesSearch changedPlacesSearch(const FileNode& under, int limit, double share, int64_t minimumBytes) const;

    uint64_t generation() const { return generation_; }
    uint64_t olderGeneration() const { return olderGeneration_; }
    const std::optional<Date>& olderScanDate() const { return olderScanDate_; }
    const Summary& summary() const { return summary_; }
    const std::vector<int64_t>& previousSizes() const { return previousSizes_; }
    const std::unordered_map<uint32_t, UnknownChildren>& unknownChildren() const { return unknownChildren_; }
    const std::unordered_map<uint32_t, Removal>& removals() const { return removals_; }
    const std::unordered_set<uint32_t>& changedFolders() const { return changedFolders_; }

    // Equal when they compare the same two trees.
    bool operator==(const ScanChanges& other) const {
        return generation_ == other.generation_ && olderGeneration_ == other.olderGeneration_ &&
               olderScanDate_ == other.olderScanDate_;
    }

private:
    // Signed change of an item: 0 when unknown, its size when new.
    int64_t changedBytes(const FileNode& node) const;
    // Holds changes, or its own known size changed.
    bool mayHoldChanges(const FileNode& node) const;
    // All bytes moved under a folder, growth and shrinkage both positive.
    int64_t churn(const FileNode& folder) const;

    uint64_t generation_ = 0;
    uint64_t olderGeneration_ = 0;
    std::optional<Date> olderScanDate_;
    std::vector<int64_t> previousSizes_;
    std::unordered_map<uint32_t, UnknownChildren> unknownChildren_;
    std::unordered_map<uint32_t, Removal> removals_;
    std::unordered_set<uint32_t> changedFolders_;
    Summary summary_;
};

} // namespace ormivale
