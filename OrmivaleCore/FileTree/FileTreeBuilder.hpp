#pragma once

#include "OrmivaleCore/FileTree/ChangeHistoryMark.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"
#include "OrmivaleCore/FileTree/FileTreeTotals.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace ormivale {

// The one mutable object of a scan. The scanner's tasks fill it at once, one listed folder at a
// time, each change inside the records' lock; `build()` turns the rows into an immutable tree.
class FileTreeBuilder {
public:
    using Totals = FileTreeTotals;
    static constexpr uint32_t rootID = 0;

    // Records holding the root row alone: the root URL's last path component as its name, kind
    // `folder`, the given times.
    FileTreeBuilder(URL rootURL, uint32_t creationTime, uint32_t modificationTime,
                    std::optional<ChangeHistoryMark> changesSince);
    FileTreeBuilder(const FileTreeBuilder&) = delete;
    FileTreeBuilder& operator=(const FileTreeBuilder&) = delete;

    // Runs `change` on the records inside their lock and returns what it returns. Keep it short:
    // one append, one kind change, one finish; never a disk read.
    template <typename Change>
    decltype(auto) withRecords(Change&& change) {
        const std::lock_guard lock(recordsMutex_);
        return std::forward<Change>(change)(records_);
    }

    // Takes over an unchanged folder of an older tree: the new row gets the old size and counts
    // (and no children), and the pair is noted in `keptFolders`.
    Totals keep(const FileNode& older, uint32_t as);

    // For every folder row whose contents were reused: its id here → its id in the older tree.
    std::unordered_map<uint32_t, uint32_t> keptFolders() const;

    // The root node of a new tree made from the records; the builder is left empty.
    FileNode build();

    const URL& rootURL() const { return rootURL_; }
    const std::optional<ChangeHistoryMark>& changesSince() const { return changesSince_; }

private:
    mutable std::mutex recordsMutex_;
    FileRecords records_;
    mutable std::mutex keptFoldersMutex_;
    std::unordered_map<uint32_t, uint32_t> keptFolders_;
    URL rootURL_;
    std::optional<ChangeHistoryMark> changesSince_;
};

} // namespace ormivale
