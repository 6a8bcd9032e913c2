/*
 * Matches two scanned trees by name, starting at their roots, and answers questions about the
 * result. The constructor runs the comparison once, which fills the member tables: an older size
 * or marker for each newer item, removals and unknown children by newer folder, the folders with
 * changes, and the totals. The queries afterwards only read these tables. Since ids mean something
 * only within one tree, a query checks the node's generation before it uses the id as an index.
 */
#include "OrmivaleCore/Comparison/ScanChanges.hpp"

#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"

#include <string_view>

namespace ormivale {

namespace {

using Kind = FileRecords::Kind;

// Writes straight into the tables of the ScanChanges under construction and lives only for one
// call of run(). The work lists are members so that their storage is reused from folder to folder.
class Comparison {
public:
    Comparison(const FileRecords& older, const FileRecords& newer, std::vector<int64_t>& previousSizes,
               std::unordered_map<uint32_t, ScanChanges::UnknownChildren>& unknownChildren,
               std::unordered_map<uint32_t, ScanChanges::Removal>& removals,
               std::unordered_set<uint32_t>& changedFolders, ScanChanges::Summary& summary)
        : older_(older), newer_(newer), previousSizes_(previousSizes), unknownChildren_(unknownChildren),
          removals_(removals), changedFolders_(changedFolders), summary_(summary) {}

    void run() {
        // Everything starts as added and a match overwrites that. Items inside a new folder
        // therefore keep the right marker without being visited.
        previousSizes_.assign(newer_.count(), ScanChanges::addedMarker);
        const Kind olderKind = older_.kinds[0];
        const Kind newerKind = newer_.kinds[0];
        if ((olderKind == Kind::file) != (newerKind == Kind::file)) {
            // A file facing something that is not a file shares nothing with it: one tree counts
            // as wholly removed, the other as wholly new. The tables by folder stay empty, as no
            // folder was matched.
            summary_.newFileCount = static_cast<int>(newer_.fileCount(0));
            summary_.newBytes = newer_.sizes[0];
            summary_.removedFileCount = static_cast<int>(older_.fileCount(0));
            summary_.removedBytes = older_.sizes[0];
            return;
        }
        if (olderKind == Kind::file) {
            // A root file has no enclosing folder to mark as changed.
            compareFiles(0, 0, std::nullopt);
            return;
        }
        if (olderKind != Kind::folder || newerKind != Kind::folder) {
            markUnknown(0);
            return;
        }
        previousSizes_[0] = older_.sizes[0];
        pairs_.emplace_back(0, 0);
        while (!pairs_.empty()) {
            // The pair is copied out before the pop, and compareChildren may push further pairs
            // onto the same list.
            const auto [newerFolder, olderFolder] = pairs_.back();
            pairs_.pop_back();
            compareChildren(newerFolder, olderFolder);
        }
    }

private:
    void compareChildren(uint32_t newerFolder, uint32_t olderFolder) {
        const auto olderChildren = older_.children(olderFolder);
        const auto olderNames = older_.names();
        const auto newerNames = newer_.names();
        byName_.clear();
        // Names match by exact bytes, so a renamed item shows up as one removed and one new. If an
        // older name occurs twice, the last one is matched and the earlier ones end up as removed.
        for (size_t i = 0; i < olderChildren.size(); ++i) byName_[olderNames.bytes(olderChildren[i])] = i;
        matched_.assign(olderChildren.size(), false);

        for (const uint32_t child : newer_.children(newerFolder)) {
            const auto found = byName_.find(newerNames.bytes(child));
            if (found == byName_.end()) {
                countAdded(child, newerFolder);
                continue;
            }
            matched_[found->second] = true;
            const uint32_t olderChild = olderChildren[found->second];
            const Kind newerKind = newer_.kinds[child];
            const Kind olderKind = older_.kinds[olderChild];
            if (newerKind == Kind::folder && olderKind == Kind::folder) {
                previousSizes_[child] = older_.sizes[olderChild];
                // Only queued here: byName_ and matched_ are still in use for the current folder,
                // so descending at once would overwrite them.
                pairs_.emplace_back(child, olderChild);
            } else if (newerKind != Kind::file && olderKind != Kind::file) {
                // At least one side is neither file nor folder, so the contents cannot be
                // compared. Both sizes are noted on the parent so that a sum over its children can
                // leave them out.
                markUnknown(child);
                auto& unknown = unknownChildren_[newerFolder];
                unknown.oldBytes += older_.sizes[olderChild];
                unknown.newBytes += newer_.sizes[child];
                unknown.count += 1;
            } else if (newerKind == Kind::file && olderKind == Kind::file) {
                compareFiles(child, olderChild, newerFolder);
            } else {
                // A file took the place of something else or the reverse. The newer item keeps its
                // added marker and the older one is charged to the folder as removed.
                countAdded(child, newerFolder);
                countRemoved(olderChild, newerFolder);
            }
        }
        for (size_t i = 0; i < olderChildren.size(); ++i) {
            if (!matched_[i]) countRemoved(olderChildren[i], newerFolder);
        }
    }

    // Only sizes are compared, so a file rewritten at the same length counts as unchanged.
    void compareFiles(uint32_t newerFile, uint32_t olderFile, std::optional<uint32_t> newerFolder) {
        const int64_t before = older_.sizes[olderFile];
        const int64_t after = newer_.sizes[newerFile];
        previousSizes_[newerFile] = before;
        if (after > before) {
            summary_.grownFileCount += 1;
            summary_.grownBytes += after - before;
        } else if (after < before) {
            summary_.shrunkFileCount += 1;
            summary_.shrunkBytes += before - after;
        }
        if (after != before && newerFolder) markChanged(*newerFolder);
    }

    void countAdded(uint32_t child, uint32_t newerFolder) {
        summary_.newFileCount += static_cast<int>(newer_.fileCount(child));
        summary_.newBytes += newer_.sizes[child];
        // The parent is marked rather than the new item, whose own marker already tells that it is
        // new.
        markChanged(newerFolder);
    }

    // The removed item has no id in the newer tree, so its bytes and files are booked on the
    // matching newer folder.
    void countRemoved(uint32_t olderChild, uint32_t newerFolder) {
        const int64_t bytes = older_.sizes[olderChild];
        const int files = static_cast<int>(older_.fileCount(olderChild));
        auto& removal = removals_[newerFolder];
        removal.bytes += bytes;
        removal.fileCount += files;
        summary_.removedBytes += bytes;
        summary_.removedFileCount += files;
    }

    // Climbs towards the root and stops at the first folder already in the set, because that
    // folder's ancestors were added along with it. Every marked folder thus has all its ancestors
    // marked, and no folder is added twice.
    void markChanged(uint32_t folder) {
        while (folder != FileRecords::none && changedFolders_.insert(folder).second) folder = newer_.parents[folder];
    }

    // The whole subtree needs the marker; otherwise its items would keep the initial one and pass
    // for new.
    void markUnknown(uint32_t id) {
        stack_.clear();
        stack_.push_back(id);
        while (!stack_.empty()) {
            const uint32_t item = stack_.back();
            stack_.pop_back();
            previousSizes_[item] = ScanChanges::unknownMarker;
            for (const uint32_t child : newer_.children(item)) stack_.push_back(child);
        }
    }

    const FileRecords& older_;
    const FileRecords& newer_;
    std::vector<int64_t>& previousSizes_;
    std::unordered_map<uint32_t, ScanChanges::UnknownChildren>& unknownChildren_;
    std::unordered_map<uint32_t, ScanChanges::Removal>& removals_;
    std::unordered_set<uint32_t>& changedFolders_;
    ScanChanges::Summary& summary_;

    std::vector<std::pair<uint32_t, uint32_t>> pairs_;
    std::unordered_map<std::string_view, size_t> byName_;
    std::vector<bool> matched_;
    std::vector<uint32_t> stack_;
};

} // namespace

// Only sizes, ids, generations and the scan date are kept, so neither tree is referred to once
// construction ends.
ScanChanges::ScanChanges(const FileNode& older, const FileNode& newer)
    : generation_(newer.tree()->generation()),
      olderGeneration_(older.tree()->generation()),
      olderScanDate_(older.tree()->scanDate()) {
    Comparison(older.tree()->records(), newer.tree()->records(), previousSizes_, unknownChildren_, removals_,
               changedFolders_, summary_)
        .run();
}

bool ScanChanges::describes(const FileNode& node) const { return node.tree()->generation() == generation_; }

bool ScanChanges::isSince(const FileNode& node) const {
    return node.tree()->generation() == olderGeneration_ && node.tree()->scanDate() == olderScanDate_;
}

ScanChanges::Change ScanChanges::change(const FileNode& node) const {
    if (!describes(node)) return Change::unknown();
    const int64_t previous = previousSizes_[node.id()];
    if (previous == addedMarker) return Change::added();
    if (previous == unknownMarker) return Change::unknown();
    return Change::resized(node.size() - previous);
}

// Starts from the whole folder and takes away what does not belong, instead of adding up the rest.
// Say a folder went from 100 to 120, lost a 30-byte item, has a new first child of 20, and a
// second that grew from 70 to 100. From child 1, the new side is 120 - 20 = 100 and the old side
// 100 - 30 = 70, giving +30.
ScanChanges::Change ScanChanges::change(const FileNode& folder, int fromChild) const {
    if (!describes(folder)) return Change::unknown();
    const FileRecords& records = folder.tree()->records();
    const uint32_t id = folder.id();
    const int64_t previous = previousSizes_[id];
    if (previous == addedMarker) return Change::added();
    if (previous == unknownMarker) return Change::unknown();
    const auto unknown = unknownChildren_.find(id);
    const auto removal = removals_.find(id);
    const UnknownChildren unknownChildren = unknown == unknownChildren_.end() ? UnknownChildren{} : unknown->second;
    const Removal removed = removal == removals_.end() ? Removal{} : removal->second;
    int64_t newSide = records.sizes[id] - unknownChildren.newBytes;
    int64_t oldSide = previous - removed.bytes - unknownChildren.oldBytes;
    int unknownCount = unknownChildren.count;
    const auto children = records.children(id);
    // A negative position counts as 0, and one past the end as the number of children.
    const size_t start = std::min<size_t>(static_cast<size_t>(std::max(fromChild, 0)), children.size());
    for (size_t i = 0; i < start; ++i) {
        const uint32_t child = children[i];
        const int64_t childPrevious = previousSizes_[child];
        if (childPrevious == unknownMarker) {
            // Its bytes already left both sides with the folder's unknown totals; subtracting them
            // again would count them twice.
            --unknownCount;
            continue;
        }
        newSide -= records.sizes[child];
        oldSide -= childPrevious == addedMarker ? 0 : childPrevious;
    }
    // True when each remaining child is unknown, and also when none remain, so an empty range
    // gives unknown rather than a change of 0.
    if (unknownCount >= static_cast<int>(children.size() - start)) return Change::unknown();
    return Change::resized(newSide - oldSide);
}

std::optional<int64_t> ScanChanges::previousSize(const FileNode& node) const {
    if (!describes(node)) return std::nullopt;
    const int64_t previous = previousSizes_[node.id()];
    // Both markers are negative, so this one test covers new and unknown items.
    if (previous < 0) return std::nullopt;
    return previous;
}

ScanChanges::Removal ScanChanges::removed(const FileNode& from) const {
    if (!describes(from)) return {};
    const auto found = removals_.find(from.id());
    return found == removals_.end() ? Removal{} : found->second;
}

// False for a folder that only lost items, and for a new folder, whose parent is in the set
// instead.
bool ScanChanges::holdsChanges(const FileNode& node) const {
    return describes(node) && changedFolders_.contains(node.id());
}

} // namespace ormivale
