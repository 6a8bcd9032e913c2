/*
 * Lays a folder tree out as nested rectangles, then answers what lies under a point, where a path
 * is drawn and which cells match a search. TreemapLayoutBuilder fills parallel arrays depth first:
 * entry 0 is the root, the entries inside entry e run from e + 1 to `ends_[e]` − 1, and `ends_[c]`
 * steps from a child to its next sibling. `indices_` holds an entry's child position in its
 * parent, or the complement of a start position for a smaller-items cell. The queries read these
 * arrays; the walks also need the node that was laid out, to follow its children alongside.
 */
#include "OrmivaleCore/Treemap/TreemapGeometry.hpp"

#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/Search/ItemSet.hpp"
#include "OrmivaleCore/Treemap/TreemapLayout.hpp"

#include <algorithm>

namespace ormivale {

namespace {

double shorterSide(const Rect& rect) { return std::min(rect.width(), rect.height()); }

} // namespace

// Lays a tree out depth first with an explicit stack: folders can nest far deeper than the
// call stack allows.
class TreemapLayoutBuilder {
public:
    TreemapLayoutBuilder(TreemapGeometry& geometry, const FileTree& tree, std::optional<int> maxDepth)
        : g_(geometry), tree_(tree), records_(tree.records()), maxDepth_(maxDepth) {}

    // Each pass handles one child frame of the folder on top of the stack. A child that is itself
    // opened goes on top and is finished before its next sibling, which gives the depth-first
    // order of the entries.
    void layOut(uint32_t root, const Rect& rootFrame) {
        enter(root, 0, rootFrame, 0, false);
        while (!stack_.empty()) {
            Open& open = stack_.back();
            if (open.next >= open.frames.size()) {
                // Everything inside the folder has been added by now, so the count is one past its
                // last descendant.
                g_.ends_[static_cast<size_t>(open.entry)] = g_.count();
                stack_.pop_back();
                continue;
            }
            const size_t i = open.next++;
            const Rect frame = open.frames[i];
            // A skipped child gets no entry, so the positions under a folder can have gaps, such
            // as 0, 1, 3.
            if (!TreemapLayout::isVisible(frame)) continue;
            // Frames before k were already held to the minimum side in `enter`. The leftover frame
            // at k was not, so it is tested here and dropped when too thin.
            if (open.isGrouping && i >= open.k && shorterSide(frame) < g_.style_.minimumCellSide) continue;
            if (open.hasSmallerItems && i == open.k) {
                const int entry = g_.count();
                // Entries are added in rising order, which keeps `groupKinds_` sorted for the
                // search in `groupKind`.
                g_.groupKinds_.emplace_back(entry, tree_.largestKind(open.id, open.k));
                g_.frames_.push_back(frame);
                // The complement is negative for any start, 0 included: k = 0 is stored as -1 and
                // k = 3 as -4. Applying ~ again gives k back.
                g_.indices_.push_back(~static_cast<int>(open.k));
                g_.ends_.push_back(entry + 1);
                g_.depth_ = std::max(g_.depth_, open.level + 1);
                continue;
            }
            const FileRecords::Folder folder = records_.folder(open.id);
            const uint32_t child = records_.order[folder.firstChild + i];
            const int level = open.level + 1;
            // Passed to whichever child is entered: a folder chains only when no frame but its
            // first is visible, so no other child gets this far.
            const bool chained = open.chained;
            // `enter` may grow `stack_` and move its elements, so `open` must not be used after
            // this call.
            enter(child, static_cast<int>(i), frame, level, chained);
        }
    }

    // The node's children 0 … k − 1 one by one and the rest as one leftover value, last.
    std::vector<Rect> layOutChildren(uint32_t id, size_t k, const Rect& contents) {
        const FileRecords::Folder folder = records_.folder(id);
        const size_t n = folder.childCount;
        values_.clear();
        int64_t sum = 0;
        for (size_t i = 0; i < k; ++i) {
            const int64_t size = records_.sizes[records_.order[folder.firstChild + i]];
            values_.push_back(static_cast<double>(size));
            sum += size;
        }
        // With no child left over there is no extra value, and the frames already match the
        // children.
        if (k == n) return TreemapLayout::squarify(values_, contents);
        // What the first k children do not account for in the folder's size. With k = n − 1 this
        // stands for the last child alone.
        const double rest = static_cast<double>(records_.sizes[id] - sum);
        // The leftover is put where it keeps the values in descending order: with children 50, 20,
        // 10 and a leftover of 30, the layout sees 50, 30, 20, 10.
        const auto place = std::partition_point(values_.begin(), values_.end(), [&](double v) { return v >= rest; });
        const size_t restIndex = static_cast<size_t>(place - values_.begin());
        values_.insert(place, rest);
        std::vector<Rect> frames = TreemapLayout::squarify(values_, contents);
        const Rect restFrame = frames[restIndex];
        // Moving the leftover's frame to the end restores the rule callers rely on: frame i
        // belongs to child i for i < k, and frame k to the leftover.
        frames.erase(frames.begin() + static_cast<ptrdiff_t>(restIndex));
        frames.push_back(restFrame);
        return frames;
    }

private:
    // A folder whose children are still being added. `frames` holds one rectangle per single
    // child, then the leftover's if there is one; `next` is the frame to handle next.
    struct Open {
        uint32_t id;
        int entry;
        int level;
        std::vector<Rect> frames;
        size_t k;
        bool isGrouping;
        bool hasSmallerItems;
        bool chained; // this node chains to its first child
        size_t next;
    };

    // Adds the entry for a node, then decides how its children are drawn: how many singly, whether
    // the rest share a cell, and whether the first takes over the whole contents. The children
    // themselves are added later by `layOut`.
    void enter(uint32_t id, int index, const Rect& frame, int level, bool isChained) {
        const int me = g_.count();
        g_.frames_.push_back(frame);
        g_.indices_.push_back(index);
        // A placeholder, replaced when the folder is closed, or below when the depth limit makes
        // it a leaf.
        g_.ends_.push_back(0);
        // `me` rises from call to call, so the list stays sorted for `isChained`.
        if (isChained) g_.chainedFolders_.push_back(me);
        g_.depth_ = std::max(g_.depth_, level);

        const FileRecords::Folder folder = records_.folder(id);
        const size_t n = folder.childCount;
        if (maxDepth_ && level >= *maxDepth_) {
            // At the limit the children are laid out just to learn whether a visible one is being
            // left out. One such folder settles it for the whole map, so later ones skip the work.
            if (!g_.isTruncated_ && n > 0) {
                const std::vector<Rect> frames = layOutChildren(id, n, frame);
                g_.measuredCount_ += static_cast<int>(frames.size());
                g_.isTruncated_ = std::any_of(frames.begin(), frames.end(), TreemapLayout::isVisible);
            }
            g_.ends_[static_cast<size_t>(me)] = g_.count();
            return;
        }

        const TreemapStyle& style = g_.style_;
        // A chained folder's frame is already its parent's contents frame, so taking the contents
        // again would cut the space twice.
        const Rect contents = (level == 0 || isChained) ? frame : style.contentsFrame(frame);
        // The root's own children are not grouped by size, however small they are.
        const bool isGrouping = level >= 1 && style.minimumCellArea > 0;
        size_t k = n;
        std::vector<Rect> frames;
        if (isGrouping) {
            const int64_t nodeSize = records_.sizes[id];
            // Area per byte. Contents of 200 × 100 for 1,000,000 bytes give 0.02, so with a
            // minimum area of 100 the children from 5,000 bytes up stay single. An empty folder
            // gets 0, which leaves no child single.
            const double scale = nodeSize >= 1 ? contents.width() * contents.height() / static_cast<double>(nodeSize) : 0;
            const auto run = std::span<const uint32_t>(records_.order).subspan(folder.firstChild, n);
            // This search needs the children ordered from largest to smallest; in any other order
            // the cut would be wrong.
            const auto cut = std::partition_point(run.begin(), run.end(), [&](uint32_t child) {
                return static_cast<double>(records_.sizes[child]) * scale >= style.minimumCellArea;
            });
            k = static_cast<size_t>(cut - run.begin());
            frames = layOutChildren(id, k, contents);
            // A child can have enough area and still be too thin. The cut moves back to the first
            // such child and the layout is redone, since a larger leftover can reshape the other
            // frames too. k falls each time, so the loop ends.
            while (style.minimumCellSide > 0 && k > 0) {
                const size_t limit = std::min(k, frames.size());
                size_t j = 0;
                while (j < limit && shorterSide(frames[j]) >= style.minimumCellSide) ++j;
                if (j == limit) break;
                k = j;
                frames = layOutChildren(id, k, contents);
            }
        } else {
            frames = layOutChildren(id, k, contents);
        }
        // Counts the frames of the final layout; the attempts dropped in the loop above are not
        // added.
        g_.measuredCount_ += static_cast<int>(frames.size());

        // Two or more children must be left over to share a cell: of 5 children, k = 3 groups two,
        // while k = 4 leaves one, drawn as itself. Testing n >= 2 first also keeps n − 1 from
        // wrapping round when n is 0.
        const bool hasSmallerItems = n >= 2 && k < n - 1;
        bool chains = false;
        // The last condition makes sure that `frames[0]` belongs to the first child and not to a
        // smaller-items cell.
        if (level >= 1 && n > 0 && !(hasSmallerItems && k == 0)) {
            const uint32_t first = records_.order[folder.firstChild];
            const bool firstHasChildren = records_.folder(first).childCount > 0;
            // The child must be allowed to show children of its own, or there would be nothing to
            // chain to.
            const bool withinLimit = !maxDepth_ || level + 1 < *maxDepth_;
            if (firstHasChildren && withinLimit && TreemapLayout::isVisible(frames[0]) &&
                std::none_of(frames.begin() + 1, frames.end(), TreemapLayout::isVisible)) {
                chains = true;
                // The other frames are invisible and will be skipped, so the first child can take
                // all the contents without covering a sibling.
                frames[0] = contents;
            }
        }
        stack_.push_back({id, me, level, std::move(frames), k, isGrouping, hasSmallerItems, chains, 0});
    }

    TreemapGeometry& g_;
    const FileTree& tree_;
    const FileRecords& records_;
    std::optional<int> maxDepth_;
    std::vector<Open> stack_;
    std::vector<double> values_;
};

// Free space, when there is any, is laid out beside the root as a second value, and the tree then
// fills the root's share of `bounds`. A negative amount counts as none.
TreemapGeometry::TreemapGeometry(const FileNode& root, const Rect& bounds, std::optional<int> maxDepth,
                                 const TreemapStyle& style, int64_t freeSpace)
    : freeSpace_(std::max<int64_t>(freeSpace, 0)), bounds_(bounds), style_(style) {
    const int64_t rootSize = root.size();
    Rect rootFrame = bounds;
    if (freeSpace_ > 0 && rootSize > 0) {
        // The larger value goes first, so the frames must be mapped back: with 300 free and a root
        // of 100, the root's frame is `frames[1]`.
        const bool freeFirst = freeSpace_ > rootSize;
        const double values[2] = {static_cast<double>(freeFirst ? freeSpace_ : rootSize),
                                  static_cast<double>(freeFirst ? rootSize : freeSpace_)};
        const std::vector<Rect> frames = TreemapLayout::squarify(values, bounds);
        rootFrame = frames[freeFirst ? 1 : 0];
        const Rect freeFrame = frames[freeFirst ? 0 : 1];
        if (TreemapLayout::isVisible(freeFrame)) freeSpaceFrame_ = freeFrame;
    }
    TreemapLayoutBuilder(*this, *root.tree(), maxDepth).layOut(root.id(), rootFrame);
}

bool TreemapGeometry::isChained(int entry) const {
    return std::binary_search(chainedFolders_.begin(), chainedFolders_.end(), entry);
}

std::optional<FileKind> TreemapGeometry::groupKind(int entry) const {
    const auto found = std::lower_bound(groupKinds_.begin(), groupKinds_.end(), entry,
                                        [](const auto& pair, int value) { return pair.first < value; });
    if (found == groupKinds_.end() || found->first != entry) return std::nullopt;
    return found->second;
}

// Steps from sibling to sibling and gives nothing for a position that was not drawn. `position`
// must not be negative, as it could then match a smaller-items cell's complement; callers check
// that first.
std::optional<int> TreemapGeometry::childEntry(int entry, int position) const {
    for (int c = entry + 1; c < ends_[static_cast<size_t>(entry)]; c = ends_[static_cast<size_t>(c)]) {
        const int index = indices_[static_cast<size_t>(c)];
        if (index == position) return c;
        // Positions rise from sibling to sibling, so a larger one means this one was skipped. The
        // negative index of a smaller-items cell passes both tests, and the loop ends after it.
        if (index > position) return std::nullopt;
    }
    return std::nullopt;
}

// Goes down from the root into the child that holds the point until none does. Free space lies
// outside the root's frame and so gives nothing, like a point off the map.
std::optional<TreemapGeometry::Hit> TreemapGeometry::hit(Point point) const {
    if (!frames_[0].contains(point)) return std::nullopt;
    Hit hit;
    int entry = 0;
    while (true) {
        int found = -1;
        for (int c = entry + 1; c < ends_[static_cast<size_t>(entry)]; c = ends_[static_cast<size_t>(c)]) {
            if (frames_[static_cast<size_t>(c)].contains(point)) {
                found = c;
                break;
            }
        }
        if (found < 0) {
            // No child holds the point: it is on the folder's own area when the entry has
            // children, otherwise on a leaf.
            hit.isOnFolder = hasChildEntries(entry);
            return hit;
        }
        // A smaller-items cell has no path of its own, so the path stops at the folder holding it.
        if (indices_[static_cast<size_t>(found)] < 0) {
            hit.isOnFolder = false;
            return hit;
        }
        hit.path.push_back(indices_[static_cast<size_t>(found)]);
        entry = found;
    }
}

std::optional<std::vector<int>> TreemapGeometry::path(Point point) const {
    auto found = hit(point);
    if (!found) return std::nullopt;
    return std::move(found->path);
}

// Gives the root's frame and one more for each step that is drawn, stopping at the first that is
// not. The result is thus never empty, and its length tells how far the path could be followed.
std::vector<Rect> TreemapGeometry::frames(std::span<const int> along) const {
    std::vector<Rect> result{frames_[0]};
    int entry = 0;
    for (const int position : along) {
        if (position < 0) break;
        const auto next = childEntry(entry, position);
        if (!next) break;
        entry = *next;
        result.push_back(frames_[static_cast<size_t>(entry)]);
    }
    return result;
}

// Unlike `frames`, this gives nothing at all when some step of the path is not drawn.
std::vector<TreemapGeometry::ChildFrame> TreemapGeometry::children(std::span<const int> along) const {
    int entry = 0;
    for (const int position : along) {
        const auto next = position < 0 ? std::nullopt : childEntry(entry, position);
        if (!next) return {};
        entry = *next;
    }
    std::vector<ChildFrame> result;
    for (int c = entry + 1; c < ends_[static_cast<size_t>(entry)]; c = ends_[static_cast<size_t>(c)]) {
        if (indices_[static_cast<size_t>(c)] >= 0) result.push_back({indices_[static_cast<size_t>(c)], frames_[static_cast<size_t>(c)]});
    }
    return result;
}

std::vector<int> TreemapGeometry::largestItemPath() const {
    std::vector<int> path;
    int entry = 0;
    // The first child entry directly follows its folder, and children run from the largest down,
    // so stepping by one follows the largest drawn child. A folder whose first entry is a
    // smaller-items cell ends the path.
    while (hasChildEntries(entry) && indices_[static_cast<size_t>(entry + 1)] >= 0) {
        ++entry;
        path.push_back(indices_[static_cast<size_t>(entry)]);
    }
    return path;
}

// `of` must be the node this geometry was laid out for, as the stored positions are used to index
// its children.
void TreemapGeometry::forEachCell(const FileNode& of, const CellBody& body) const {
    std::vector<std::pair<int, FileNode>> open; // (end, node) of entries with child entries
    for (int entry = 0; entry < count(); ++entry) {
        while (!open.empty() && open.back().first <= entry) open.pop_back();
        const int index = indices_[static_cast<size_t>(entry)];
        const Rect& frame = frames_[static_cast<size_t>(entry)];
        if (entry > 0 && index < 0) {
            // A smaller-items cell is added while its folder is open, so the stack is not empty
            // here.
            body(TreemapCell::smallerItems(open.back().second, ~index, groupKind(entry).value_or(FileKind::other)), frame);
            continue;
        }
        FileNode node = entry == 0 ? of : open.back().second.children()[static_cast<size_t>(index)];
        if (hasChildEntries(entry)) {
            open.emplace_back(ends_[static_cast<size_t>(entry)], std::move(node));
        } else {
            body(TreemapCell::item(std::move(node)), frame);
        }
    }
}

void TreemapGeometry::forEachLeaf(const FileNode& of, const LeafBody& body) const {
    forEachCell(of, [&](const TreemapCell& cell, const Rect& frame) {
        if (const FileNode* node = cell.itemNode()) body(*node, frame);
    });
}

// Hands out each folder with drawn children before the folders inside it. The root is not handed
// out, and a chain is handed out once, at its top, with its nodes listed from the outermost in.
void TreemapGeometry::forEachFolder(const FileNode& of, const FolderBody& body) const {
    struct Open {
        int end;
        FileNode node;
        int childDepth;
    };
    std::vector<Open> open;
    std::vector<FileNode> nodes;
    for (int entry = 0; entry < count(); ++entry) {
        while (!open.empty() && open.back().end <= entry) open.pop_back();
        const int index = indices_[static_cast<size_t>(entry)];
        if (entry > 0 && index < 0) continue;
        if (!hasChildEntries(entry)) continue;
        if (entry == 0) {
            open.push_back({ends_[0], of, 1});
            continue;
        }
        const int depth = open.back().childDepth;
        FileNode node = open.back().node.children()[static_cast<size_t>(index)];
        // The folder was already listed by the top of its chain. It is opened to reach its
        // children but adds no depth: if A chains to B and B holds C, A has depth 1 and C depth 2.
        if (isChained(entry)) {
            open.push_back({ends_[static_cast<size_t>(entry)], std::move(node), depth});
            continue;
        }
        nodes.clear();
        nodes.push_back(node);
        // A chained child is its folder's first entry, so the chain runs through consecutive
        // entries.
        for (int last = entry; hasChildEntries(last) && isChained(last + 1); ++last) {
            nodes.push_back(nodes.back().children()[static_cast<size_t>(indices_[static_cast<size_t>(last + 1)])]);
        }
        const Rect& frame = frames_[static_cast<size_t>(entry)];
        body(nodes, frame, style_.headerFrame(frame), depth);
        open.push_back({ends_[static_cast<size_t>(entry)], std::move(node), depth + 1});
    }
}

namespace {

// The set entry of the zoomed node, and whether it lies inside a member, following `at` from
// the set's searched node.
struct ZoomedPlace {
    std::optional<int> entry;
    bool isInsideMatch = false;
};

// Without an entry the search found nothing at or below the zoomed node, yet `isInsideMatch` can
// still be true when a folder above it is a member.
ZoomedPlace zoomedPlace(const ItemSet& set, std::span<const int> at) {
    ZoomedPlace place;
    if (set.isEmpty()) return place;
    int entry = 0;
    for (const int position : at) {
        // Tested before stepping down, so it covers the nodes above the zoomed one but not that
        // node itself.
        if (set.isMember(entry)) place.isInsideMatch = true;
        const auto next = set.child(entry, position);
        if (!next) return place;
        entry = *next;
    }
    place.entry = entry;
    return place;
}

} // namespace

// Walks the cells while following the same positions through the set, and tells `body` whether
// each cell is or holds a match, or lies inside one. Returns the frames of folders that hold a
// match too small to be drawn and have no highlighted cell to show for it.
std::vector<Rect> TreemapGeometry::forEachCell(const FileNode& of, std::span<const int> at, const ItemSet& highlighting,
                                               const HighlightedCellBody& body) const {
    const ZoomedPlace zoomed = zoomedPlace(highlighting, at);
    std::vector<Rect> outlined;

    struct Open {
        int entry;
        FileNode node;
        std::optional<int> setEntry;
        bool isInsideMatch; // for this folder's children: the folder or something above is a member
        bool isHighlighted; // some cell under this folder was highlighted
        std::vector<int> drawnPositions;
        int groupStart; // first grouped position, or -1
    };
    std::vector<Open> open;

    // Closes a folder once its last cell has been handed out, since only then is it known whether
    // one was highlighted.
    auto finish = [&](Open& folder) {
        bool highlighted = folder.isHighlighted;
        if (!highlighted && folder.setEntry && highlighting.end(*folder.setEntry) > *folder.setEntry + 1) {
            // Is there a child holding a match with no entry of its own?
            const int setEntry = *folder.setEntry;
            size_t drawn = 0;
            bool missing = false;
            // Both lists rise, so one pass compares them. With positions 0, 1 and 3 drawn and a
            // set child at 2, the match has no entry and the folder is outlined.
            for (int c = setEntry + 1; c < highlighting.end(setEntry); c = highlighting.end(c)) {
                const int position = highlighting.index(c);
                // From the group's start on, the smaller-items cell stands for the child.
                if (folder.groupStart >= 0 && position >= folder.groupStart) continue;
                while (drawn < folder.drawnPositions.size() && folder.drawnPositions[drawn] < position) ++drawn;
                if (drawn == folder.drawnPositions.size() || folder.drawnPositions[drawn] != position) {
                    missing = true;
                    break;
                }
            }
            if (missing) outlined.push_back(frames_[static_cast<size_t>(folder.entry)]);
        }
        // An outlined folder does not count as highlighted for its parent, which then makes its
        // own check for missing children.
        return highlighted;
    };

    for (int entry = 0; entry < count(); ++entry) {
        // Folders that end before this entry are closed first, innermost first, so that
        // `open.back()` is the entry's parent.
        while (!open.empty() && ends_[static_cast<size_t>(open.back().entry)] <= entry) {
            const bool highlighted = finish(open.back());
            open.pop_back();
            if (highlighted && !open.empty()) open.back().isHighlighted = true;
        }
        const int index = indices_[static_cast<size_t>(entry)];
        const Rect& frame = frames_[static_cast<size_t>(entry)];
        if (entry > 0 && index < 0) {
            Open& folder = open.back();
            const int groupStart = ~index;
            folder.groupStart = groupStart;
            bool highlighted = folder.isInsideMatch;
            if (!highlighted && folder.setEntry) {
                // One match among the grouped children is enough to highlight the shared cell.
                for (int c = *folder.setEntry + 1; c < highlighting.end(*folder.setEntry); c = highlighting.end(c)) {
                    if (highlighting.index(c) >= groupStart) {
                        highlighted = true;
                        break;
                    }
                }
            }
            if (highlighted) folder.isHighlighted = true;
            body(TreemapCell::smallerItems(folder.node, groupStart, groupKind(entry).value_or(FileKind::other)), frame,
                 highlighted);
            continue;
        }
        FileNode node = of;
        std::optional<int> setEntry = zoomed.entry;
        bool isInsideMatch = zoomed.isInsideMatch;
        if (entry > 0) {
            Open& parent = open.back();
            parent.drawnPositions.push_back(index);
            node = parent.node.children()[static_cast<size_t>(index)];
            // Once a folder has no set entry, nothing below it has one either.
            setEntry = parent.setEntry ? highlighting.child(*parent.setEntry, index) : std::nullopt;
            isInsideMatch = parent.isInsideMatch;
        }
        // Being a member matters for what lies inside; a set entry alone just says that a match is
        // here or further down.
        const bool isMember = setEntry && highlighting.isMember(*setEntry);
        if (hasChildEntries(entry)) {
            open.push_back({entry, std::move(node), setEntry, isInsideMatch || isMember, false, {}, -1});
        } else {
            // A leaf may be a folder at the depth limit, so a set entry that is no member still
            // highlights it for the match it holds.
            const bool highlighted = isInsideMatch || setEntry.has_value();
            if (highlighted && !open.empty()) open.back().isHighlighted = true;
            body(TreemapCell::item(std::move(node)), frame, highlighted);
        }
    }
    // Folders that reach the last entry, the root among them, are still open after the loop.
    while (!open.empty()) {
        const bool highlighted = finish(open.back());
        open.pop_back();
        if (highlighted && !open.empty()) open.back().isHighlighted = true;
    }
    return outlined;
}

std::vector<Rect> TreemapGeometry::forEachLeaf(const FileNode& of, std::span<const int> at,
                                               const ItemSet& highlighting, const HighlightedLeafBody& body) const {
    return forEachCell(of, at, highlighting, [&](const TreemapCell& cell, const Rect& frame, bool isHighlighted) {
        if (const FileNode* node = cell.itemNode()) body(*node, frame, isHighlighted);
    });
}

// Walks the set instead of the cells, so parts of the map without a match are not visited.
void TreemapGeometry::forEachMatch(const FileNode&, std::span<const int> at, const ItemSet& in,
                                   const std::function<void(const Rect& frame)>& body) const {
    const ZoomedPlace zoomed = zoomedPlace(in, at);
    // When the zoomed node is a match or lies inside one, the whole map would be marked, so
    // nothing is handed out.
    if (!zoomed.entry || zoomed.isInsideMatch || in.isMember(*zoomed.entry)) return;

    struct Visit {
        int entry;
        int setEntry;
        int nextSetChild;
        int nextChild; // the next child entry not yet passed
    };
    std::vector<Visit> stack;
    // An entry without drawn children stands for any match below it. One with children is handed
    // out only if it is a member, and is still searched for matches inside.
    auto start = [&](int entry, int setEntry) {
        if (!hasChildEntries(entry)) {
            body(frames_[static_cast<size_t>(entry)]);
            return;
        }
        if (in.isMember(setEntry)) body(frames_[static_cast<size_t>(entry)]);
        stack.push_back({entry, setEntry, setEntry + 1, entry + 1});
    };
    start(0, *zoomed.entry);
    while (!stack.empty()) {
        Visit& visit = stack.back();
        if (visit.nextSetChild >= in.end(visit.setEntry)) {
            stack.pop_back();
            continue;
        }
        const int setChild = visit.nextSetChild;
        // Moved on before `start` can push to `stack`, which may leave `visit` dangling.
        visit.nextSetChild = in.end(setChild);
        const int position = in.index(setChild);
        const int end = ends_[static_cast<size_t>(visit.entry)];
        // Child entries and the set's children both run in increasing position; the smaller-items
        // entry, when there is one, comes last.
        while (visit.nextChild < end && indices_[static_cast<size_t>(visit.nextChild)] >= 0 &&
               indices_[static_cast<size_t>(visit.nextChild)] < position) {
            visit.nextChild = ends_[static_cast<size_t>(visit.nextChild)];
        }
        // The match comes after the last drawn child and no smaller-items cell covers it, so it
        // has no frame.
        if (visit.nextChild >= end) continue;
        const int child = visit.nextChild;
        const int index = indices_[static_cast<size_t>(child)];
        if (index == position) {
            start(child, setChild);
        } else if (index < 0 && position >= ~index) {
            // The remaining set children have higher positions and fall into the same cell, so the
            // folder is done and the cell is handed out once.
            body(frames_[static_cast<size_t>(child)]);
            stack.pop_back();
        }
    }
}

} // namespace ormivale
