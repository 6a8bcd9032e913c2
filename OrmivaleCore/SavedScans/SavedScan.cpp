/*
 * Turns a scanned tree into a saved-scan file and back, leaving the bytes to `SavedScanFile`.
 * Saving has two steps: construction settles the date and change mark on a variant of the tree,
 * and `write` hands over its facts and columns. Reading rebuilds the kinds, renumbers if needed,
 * then makes the tree.
 */
#include "OrmivaleCore/SavedScans/SavedScan.hpp"

#include "OrmivaleCore/FileTree/FileKindColumn.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/SavedScans/FileRecordsValidation.hpp"

namespace ormivale {

namespace {

FileNode stampedRoot(const FileNode& root, SavedScan::Date date, std::optional<ChangeHistoryMark> changesSince) {
    const FileTree& source = *root.tree();
    // Passing no mark cannot clear one: the tree's own mark then carries over.
    auto mark = changesSince ? std::move(changesSince) : source.changesSince();
    return FileTree::make(source.sharedRecords(), source.sharedKinds(), source.rootURL(), date, std::move(mark),
                          source.generation())
        ->root();
}

} // namespace

SavedScan::SavedScan(const FileNode& root, Date date, std::optional<ChangeHistoryMark> changesSince,
                     std::optional<Seconds> scanTime)
    : root_(stampedRoot(root, date, std::move(changesSince))), date_(date), scanTime_(scanTime) {}

Expected<Done, SavedScanWriteError> SavedScan::write(const URL& destination, SavedScanFile::FileLayer layer) const {
    const FileTree& tree = *root_.tree();
    // The mark comes from the tree, where `stampedRoot` settled it; the scan time is kept only in
    // this object.
    const SavedScanFile::Facts facts{tree.rootURL(), date_, tree.changesSince(), scanTime_};
    const auto writeColumns = [&](const FileRecords& records, const FileKindColumn& kinds) {
        // `KindColumns` holds only spans, so the totals stay in a local until the write returns.
        const auto totals = kinds.savedFolderTotals();
        return SavedScanFile::write(destination, facts, records, {kinds.values, totals.folders, totals.totals}, layer);
    };
    // A file never holds dead rows: the reader refuses items the root does not reach.
    if (tree.records().garbageCount > 0) {
        const FileRecords compacted = tree.records().compacted();
        return writeColumns(compacted, tree.kinds().compacted(tree.records(), compacted));
    }
    return writeColumns(tree.records(), tree.kinds());
}

Expected<SavedScan, SavedScanError> SavedScan::read(const URL& url) {
    auto contents = SavedScanFile::read(url);
    if (!contents) return Unexpected{contents.error()};
    // Built before any renumbering, because the saved totals name folders by the ids used in the
    // file.
    auto kinds = FileKindColumn::fromSaved(std::move(contents->kindValues), contents->records,
                                           contents->kindTotalFolders, contents->kindTotals,
                                           FileKindColumn::defaultStoredTotalsMinimum);
    if (!kinds) return Unexpected{SavedScanError::damaged};
    const SavedScanFile::Facts& facts = contents->facts;
    if (!parentsComeFirst(contents->records)) {
        // Written by an earlier version, whose full reads could leave a folder's entries before
        // the folder itself: renumbered into the order every tree keeps.
        FileRecords renumbered = contents->records.compacted();
        // Needs the old and the new records together, so it runs before the next line replaces the
        // old ones. If item 1 names item 2 as its parent, the parent gets the lower id, and the
        // kind values must move with their items.
        kinds = kinds->compacted(contents->records, renumbered);
        contents->records = std::move(renumbered);
    }
    auto tree = FileTree::make(std::move(contents->records), facts.rootURL, facts.date, facts.changesSince,
                               std::move(kinds));
    // The tag picks the constructor that takes the root as it is; the public one would stamp
    // another variant.
    return SavedScan(ReadTag{}, tree->root(), facts.date, facts.scanTime);
}

std::optional<SavedScan::Seconds> SavedScan::scanTimeOfFile(const URL& url) { return SavedScanFile::scanTime(url); }

} // namespace ormivale
