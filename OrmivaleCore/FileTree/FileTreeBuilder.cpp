/*
 * Collects a scan's rows under a lock and finally moves them into an immutable tree. A folder
 * reused from an older tree gets only its totals here, so the folders above it can be summed
 * without its entries, and the recorded id pair tells where those entries are. `build` takes the
 * records away, so it comes after the last change.
 */
#include "OrmivaleCore/FileTree/FileTreeBuilder.hpp"

#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/FileTree/FileTreeInvariants.hpp"

namespace ormivale {

// `records_` is declared before `rootURL_` and so initialised first: the name is read from the
// parameter before it is moved.
FileTreeBuilder::FileTreeBuilder(URL rootURL, uint32_t creationTime, uint32_t modificationTime,
                                 std::optional<ChangeHistoryMark> changesSince)
    : records_(FileRecords::withRoot(rootURL.lastPathComponent(), 0, FileRecordKind::folder, creationTime,
                                     modificationTime)),
      rootURL_(std::move(rootURL)),
      changesSince_(std::move(changesSince)) {}

FileTreeBuilder::Totals FileTreeBuilder::keep(const FileNode& older, uint32_t as) {
    const FileRecords& old = older.tree()->records();
    const FileRecords::Folder oldFolder = old.folder(older.id());
    const Totals totals{old.sizes[older.id()], oldFolder.unreadableFolderCount, oldFolder.itemCount};
    {
        const std::lock_guard lock(recordsMutex_);
        records_.sizes[as] = totals.size;
        // Read, changed and written back, so the row's other folder fields stay as they are.
        FileRecords::Folder folder = records_.folder(as);
        folder.itemCount = totals.itemCount;
        folder.unreadableFolderCount = totals.unreadableFolderCount;
        records_.setFolder(as, folder);
    }
    {
        const std::lock_guard lock(keptFoldersMutex_);
        keptFolders_[as] = older.id();
    }
    return totals;
}

std::unordered_map<uint32_t, uint32_t> FileTreeBuilder::keptFolders() const {
    const std::lock_guard lock(keptFoldersMutex_);
    return keptFolders_;
}

FileNode FileTreeBuilder::build() {
    FileRecords records;
    bool keptAny = false;
    {
        const std::lock_guard lock(recordsMutex_);
        records = std::move(records_);
        records_ = FileRecords{};
        keptAny = !keptFolders_.empty();
    }
    // Kept folders stand without their entries until the tree is grafted into the older one.
    std::optional<UncheckedTrees> partial;
    // It has to live until after `make`, which asks for the check on this thread.
    if (keptAny) partial.emplace();
    // A finished scan keeps no growth room: the columns are trimmed once here.
    records.trimCapacity();
    const auto tree = FileTree::make(std::move(records), rootURL_, std::chrono::system_clock::now(), changesSince_);
    return tree->root();
}

} // namespace ormivale
