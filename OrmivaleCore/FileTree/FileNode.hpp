#pragma once

#include "OrmivaleCore/FileKinds/FileKind.hpp"
#include "OrmivaleCore/FileTree/ChangeHistoryMark.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"
#include "OrmivaleCore/FileTree/StoreColumnUsage.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ormivale {

class FileTree;

// A place in a tree: the child positions taken one level at a time from a starting node, each
// counted in that folder's children order (largest first). Meaningful only in its own tree.
using IndexPath = std::vector<int>;

// One item of one scan: a shared reference to its immutable tree and the item's 32-bit id (the
// root is 0). Every read goes to the tree's columns; every edit returns a node of a new tree,
// so a node held anywhere keeps reading the same values.
class FileNode {
public:
    using Date = std::chrono::system_clock::time_point;
    class Children;
    struct Graft;
    struct Lookup;

    FileNode(std::shared_ptr<const FileTree> tree, uint32_t id) : tree_(std::move(tree)), id_(id) {}

    // A small new tree made by hand: the root node of a new tree whose root row carries the name,
    // size, record kind (protected, else unreadable, else mount point, else folder, else file)
    // and times; `children` (nodes of any trees) are copied with their subtrees, and a folder's
    // size and counts then come from them.
    FileNode(std::string_view name, const URL& url, bool isDirectory, int64_t size, bool isUnreadable,
             bool isProtected, bool isMountPoint, std::optional<Date> creationDate,
             std::optional<Date> contentModificationDate, const std::vector<FileNode>& children);

    // The same, with named fields for readable call sites.
    struct Description {
        std::string name;
        URL url;
        bool isDirectory = false;
        int64_t size = 0;
        bool isUnreadable = false;
        bool isProtected = false;
        bool isMountPoint = false;
        std::optional<Date> creationDate;
        std::optional<Date> contentModificationDate;
        std::vector<FileNode> children;
    };
    explicit FileNode(const Description& description);

    const std::shared_ptr<const FileTree>& tree() const { return tree_; }
    uint32_t id() const { return id_; }

    // --- Reads ---
    std::string name() const;
    std::string_view nameBytes() const;
    URL url() const;
    int64_t size() const;
    FileKind kind() const;
    FileKindSource kindSource() const;
    // None for a file; for a folder, the package kind its name's extension gives.
    std::optional<FileKind> packageKind() const;
    // The bytes after the last "." of the name, decoded and lower-cased; "" when there are none.
    std::string fileExtension() const;
    FileRecordKind recordKind() const;
    bool isDirectory() const;
    bool isUnreadable() const;
    bool isProtected() const;
    bool isMountPoint() const;
    ptrdiff_t itemCount() const;
    ptrdiff_t unreadableFolderCount() const;
    std::optional<Date> creationDate() const;
    std::optional<Date> contentModificationDate() const;
    std::optional<Date> scanDate() const;
    const std::optional<ChangeHistoryMark>& changesSince() const;
    // Bytes of files at or below the item per kind; all eleven kinds present.
    std::map<FileKind, int64_t> kindTotals() const;
    Children children() const;
    ptrdiff_t treeByteCount() const;
    std::vector<StoreColumnUsage> treeColumnUsage() const;
    ptrdiff_t treeGarbageCount() const;

    // --- Navigation (paths and URLs from outside give empty or absent results) ---
    // This node, then one node per step; empty when a step leaves the tree.
    std::vector<FileNode> nodesAlong(std::span<const int> indexPath) const;
    std::optional<FileNode> nodeAt(std::span<const int> indexPath) const;
    // The index path to the item at the URL; empty for this node's own URL; none when the URL
    // lies outside this node or names nothing. Names match as exact bytes first, then as
    // canonically equivalent text, the first child in size order winning.
    std::optional<IndexPath> pathTo(const URL& url) const;
    // Unreadable and protected folders at or below, in pre-order with children in size order.
    std::vector<URL> unreadableFolderURLs() const;

    // --- Comparison ---
    // The same item of the same tree object, or equal URLs and equal contents.
    bool operator==(const FileNode& other) const;
    bool isIdentical(const FileNode& other) const { return id_ == other.id_ && tree_ == other.tree_; }
    // The same id in trees of the same generation: the same item of the same scan.
    bool hasSameItems(const FileNode& other) const;

    // --- Edits (each returns a node of a new tree; this tree never changes) ---
    FileNode restamped(std::optional<Date> scanDate, std::optional<ChangeHistoryMark> changesSince) const;
    // Reads the queued content candidates' first bytes; none when cancelled or nothing was found.
    std::optional<FileNode> readingContentKinds(std::stop_token stopToken = {}) const;
    // None for the empty path; this node unchanged for a path that leads nowhere.
    std::optional<FileNode> removing(std::span<const int> indexPath) const;
    FileNode replacingContents(std::span<const int> indexPath, const FileNode& node) const;
    FileNode grafting(std::span<const Graft> grafts) const;

private:
    bool hasSameContents(const FileNode& other) const;

    std::shared_ptr<const FileTree> tree_;
    uint32_t id_ = 0;
};

// Debug printing shows the item and its subtree (bounded), never the tree object.
std::ostream& operator<<(std::ostream& stream, const FileNode& node);

// The children of an item, largest first: a range over its run in the records' `order` column.
class FileNode::Children {
public:
    // Holds its own reference to the tree, so it stays valid after the collection it came from.
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = FileNode;
        using difference_type = ptrdiff_t;
        using reference = FileNode;
        using pointer = void;

        Iterator() = default;
        Iterator(std::shared_ptr<const FileTree> tree, size_t firstSlot, ptrdiff_t position)
            : tree_(std::move(tree)), firstSlot_(firstSlot), position_(position) {}
        FileNode operator*() const { return (*this)[0]; }
        FileNode operator[](difference_type offset) const;
        Iterator& operator++() { ++position_; return *this; }
        Iterator operator++(int) { auto copy = *this; ++position_; return copy; }
        Iterator& operator--() { --position_; return *this; }
        Iterator operator--(int) { auto copy = *this; --position_; return copy; }
        Iterator& operator+=(difference_type offset) { position_ += offset; return *this; }
        Iterator& operator-=(difference_type offset) { position_ -= offset; return *this; }
        friend Iterator operator+(Iterator it, difference_type offset) { return it += offset; }
        friend Iterator operator+(difference_type offset, Iterator it) { return it += offset; }
        friend Iterator operator-(Iterator it, difference_type offset) { return it -= offset; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.position_ - b.position_; }
        bool operator==(const Iterator& other) const { return position_ == other.position_; }
        auto operator<=>(const Iterator& other) const { return position_ <=> other.position_; }

    private:
        std::shared_ptr<const FileTree> tree_;
        size_t firstSlot_ = 0;
        ptrdiff_t position_ = 0;
    };

    Children(std::shared_ptr<const FileTree> tree, size_t firstSlot, size_t count)
        : tree_(std::move(tree)), firstSlot_(firstSlot), count_(count) {}

    int size() const { return static_cast<int>(count_); }
    bool empty() const { return count_ == 0; }
    // The child at a position from 0 to size() − 1.
    FileNode operator[](int position) const;
    uint32_t idAt(int position) const;
    Iterator begin() const { return Iterator(tree_, firstSlot_, 0); }
    Iterator end() const { return Iterator(tree_, firstSlot_, static_cast<ptrdiff_t>(count_)); }
    // The slots of `order` the run occupies.
    size_t firstSlot() const { return firstSlot_; }

private:
    std::shared_ptr<const FileTree> tree_;
    size_t firstSlot_ = 0;
    size_t count_ = 0;
};

// One edit for `FileNode::grafting`: new contents in place of a folder, or a removal.
struct FileNode::Graft {
    enum class Type { contents, removal };
    Type type = Type::removal;
    // The folder (contents) or item (removal) in the tree being edited.
    uint32_t item = 0;
    // Contents only: the folder as read again, and for the subfolders the re-read took over
    // unchanged, their ids in `with`'s tree → their ids in the tree being edited.
    std::optional<FileNode> with;
    FileRecords::KeepingMap keeping;

    static Graft contents(uint32_t of, FileNode with, FileRecords::KeepingMap keeping = {}) {
        return Graft{Type::contents, of, std::move(with), std::move(keeping)};
    }
    static Graft removal(uint32_t of) { return Graft{Type::removal, of, std::nullopt, {}}; }
};

// Resolves URLs below a node to index paths and nodes, remembering every prefix it resolved.
// Owned by one pass over one tree.
struct FileNode::Lookup {
    struct Entry {
        IndexPath path;
        FileNode node;
    };

    FileNode root;
    // The standardised path of the root's URL, and that path followed by "/" (once).
    std::string base;
    std::string prefix;
    std::unordered_map<std::string, Entry> found;
    // Name → first position, for folders of 33 children or more that were searched.
    std::unordered_map<uint32_t, std::unordered_map<std::string, int>> childIndexes;

    explicit Lookup(const FileNode& root);

    // Resolves components below the root (empty components: the root itself).
    std::optional<Entry> nodeAt(std::span<const std::string_view> components);
    // Resolves a URL: the root for its own path, components after `prefix`, none outside.
    std::optional<Entry> resolve(const URL& url);

private:
    std::optional<int> childIndex(std::string_view name, const FileNode& folder);
};

} // namespace ormivale
