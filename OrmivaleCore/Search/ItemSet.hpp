#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace ormivale {

class FileNode;
class FileRecords;

// The items of one search, kept as a pre-order outline of child positions from the searched node
// down to every match: exactly the items that match or have a match below them have an entry.
// Entry 0 is the searched node; entry k's descendants are the entries after it up to ends[k].
class ItemSet {
public:
    // Mark bits of the per-row working state of a search.
    static constexpr uint8_t memberMark = 0x01;
    static constexpr uint8_t holdsMemberMark = 0x02;

    ItemSet() = default;

    // Builds the set of the rows `finder` reports (in any order) below `node`. Nothing when the
    // stop is requested.
    using Report = std::function<void(uint32_t id)>;
    using Finder = std::function<void(const Report& report)>;
    static std::optional<ItemSet> finding(const FileNode& node, const Finder& finder, const std::stop_token& stop = {});
    // Tests every row of the node's tree with the predicate, in increasing id order.
    static std::optional<ItemSet> matching(const FileNode& node, const std::function<bool(const FileNode&)>& predicate,
                                           const std::stop_token& stop = {});

    // The members in pre-order as item ids of the searched node's tree; nothing when cancelled.
    std::optional<std::vector<uint32_t>> members(const FileNode& node, const std::stop_token& stop = {}) const;

    // The number of member entries (members inside members included).
    int count() const { return count_; }
    // The bytes of the members with no member above them.
    int64_t size() const { return size_; }
    bool isEmpty() const { return count_ == 0; }

    // Whether the item at this index path from the searched node is a member.
    bool contains(std::span<const int> path) const;
    // The entry of the child at `position` of the item at `entry`, or nothing.
    std::optional<int> child(int entry, int position) const;

    int entryCount() const { return static_cast<int>(indices_.size()); }
    int index(int entry) const { return indices_[static_cast<size_t>(entry)]; }
    int end(int entry) const { return ends_[static_cast<size_t>(entry)]; }
    bool isMember(int entry) const { return isMember_[static_cast<size_t>(entry)]; }

    bool operator==(const ItemSet&) const = default;

    // --- Within the core ---

    // Sets the member mark of a row and the holds-member mark of its ancestors.
    static void mark(uint32_t id, std::span<uint8_t> marks, std::span<const uint32_t> parents);
    // Builds the set below `root` from per-row marks. Throws `CancellationError`.
    static ItemSet fromMarks(const FileRecords& records, uint32_t root, std::span<const uint8_t> marks,
                             const std::stop_token& stop);
    // `members` for the searched node's records and id. Throws `CancellationError`.
    std::vector<uint32_t> memberIDs(const FileRecords& records, uint32_t root, const std::stop_token& stop) const;

private:
    std::vector<int> indices_;
    std::vector<int> ends_;
    std::vector<bool> isMember_;
    int count_ = 0;
    int64_t size_ = 0;
};

} // namespace ormivale
