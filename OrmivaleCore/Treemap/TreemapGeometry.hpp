#pragma once

#include "OrmivaleCore/FileKinds/FileKind.hpp"
#include "OrmivaleCore/Geometry/Rect.hpp"
#include "OrmivaleCore/Treemap/TreemapCell.hpp"
#include "OrmivaleCore/Treemap/TreemapStyle.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ormivale {

class FileNode;
class ItemSet;

// The squarified treemap of a folder laid out to a depth: a flat list of frames in pre-order with
// subtree ends, so hit tests and walks skip whole subtrees without a tree of objects. Every entry
// but the root is visible. Folders get a header band and a border (per the style); a folder's
// small children share one smaller-items cell; a folder whose first child alone fills it is
// chained to that child and drawn as one folder with it.
class TreemapGeometry {
public:
    struct Hit {
        std::vector<int> path;
        // The point is on a laid-out folder's header, border or free area rather than on a cell.
        bool isOnFolder = false;
        bool operator==(const Hit&) const = default;
    };
    struct ChildFrame {
        int index = 0;
        Rect frame;
        bool operator==(const ChildFrame&) const = default;
    };

    // Lays `root` out in `bounds`; with `maxDepth`, folders at that level (root 0) get no child
    // entries. A positive `freeSpace` is first given its share of `bounds` beside the root.
    TreemapGeometry(const FileNode& root, const Rect& bounds, std::optional<int> maxDepth, const TreemapStyle& style,
                    int64_t freeSpace = 0);

    // The number of entries.
    int count() const { return static_cast<int>(frames_.size()); }

    // The deepest level with an entry (a smaller-items cell counts at its children's level).
    int depth() const { return depth_; }
    // Some folder at the depth limit has a child that would be visible.
    bool isTruncated() const { return isTruncated_; }
    // 1 plus the frames of every child layout kept: a measure of the work done.
    int measuredCount() const { return measuredCount_; }
    int64_t freeSpace() const { return freeSpace_; }
    const std::optional<Rect>& freeSpaceFrame() const { return freeSpaceFrame_; }
    const Rect& bounds() const { return bounds_; }
    const TreemapStyle& style() const { return style_; }

    // The deepest entry under the point; nothing outside the root frame.
    std::optional<Hit> hit(Point point) const;
    std::optional<std::vector<int>> path(Point point) const;

    // The root frame and the frame of each entry along the path, stopping where it leaves the
    // layout.
    std::vector<Rect> frames(std::span<const int> along) const;
    // The child entries (smaller-items cells left out) of the entry at the path; [] when the path
    // leaves the layout.
    std::vector<ChildFrame> children(std::span<const int> along) const;
    // The path through each first child entry.
    std::vector<int> largestItemPath() const;

    // Every drawn cell, in pre-order. `of` is the node the geometry was laid out from.
    using CellBody = std::function<void(const TreemapCell& cell, const Rect& frame)>;
    void forEachCell(const FileNode& of, const CellBody& body) const;
    using LeafBody = std::function<void(const FileNode& node, const Rect& frame)>;
    void forEachLeaf(const FileNode& of, const LeafBody& body) const;

    // Every laid-out folder but the root, a chain of folders reported once with all its nodes,
    // with its frame, header frame and depth (the root's children are at depth 1).
    using FolderBody = std::function<void(std::span<const FileNode> nodes, const Rect& frame,
                                          const std::optional<Rect>& header, int depth)>;
    void forEachFolder(const FileNode& of, const FolderBody& body) const;

    // Every drawn cell with whether it shows a member of `highlighting` (a set over the tree
    // `of` belongs to; `at` is the index path of `of` from that set's searched node). Returns the
    // frames of folders whose matches lie only in cells too small to draw.
    using HighlightedCellBody = std::function<void(const TreemapCell& cell, const Rect& frame, bool isHighlighted)>;
    std::vector<Rect> forEachCell(const FileNode& of, std::span<const int> at, const ItemSet& highlighting,
                                  const HighlightedCellBody& body) const;
    using HighlightedLeafBody = std::function<void(const FileNode& node, const Rect& frame, bool isHighlighted)>;
    std::vector<Rect> forEachLeaf(const FileNode& of, std::span<const int> at, const ItemSet& highlighting,
                                  const HighlightedLeafBody& body) const;

    // The outlines of the matches: the frames of the outermost drawn entries that are members,
    // and the smaller-items cells that hold members.
    void forEachMatch(const FileNode& of, std::span<const int> at, const ItemSet& in,
                      const std::function<void(const Rect& frame)>& body) const;

    bool operator==(const TreemapGeometry&) const = default;

private:
    friend class TreemapLayoutBuilder;

    bool hasChildEntries(int entry) const { return ends_[static_cast<size_t>(entry)] > entry + 1; }
    bool isChained(int entry) const;
    std::optional<FileKind> groupKind(int entry) const;
    std::optional<int> childEntry(int entry, int position) const;

    std::vector<Rect> frames_;
    std::vector<int> indices_;
    std::vector<int> ends_;
    std::vector<std::pair<int, FileKind>> groupKinds_; // by increasing entry
    std::vector<int> chainedFolders_;                  // increasing entries
    int depth_ = 0;
    bool isTruncated_ = false;
    int measuredCount_ = 1;
    int64_t freeSpace_ = 0;
    std::optional<Rect> freeSpaceFrame_;
    Rect bounds_;
    TreemapStyle style_;
};

} // namespace ormivale
