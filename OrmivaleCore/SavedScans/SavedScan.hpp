#pragma once

#include "OrmivaleCore/FileTree/ChangeHistoryMark.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/SavedScans/SavedScanError.hpp"
#include "OrmivaleCore/SavedScans/SavedScanFile.hpp"
#include "OrmivaleCore/SavedScans/SavedScanWriteError.hpp"

#include <chrono>
#include <optional>
#include <string_view>

namespace ormivale {

// One scanned tree as kept in a saved-scan file: the root of a tree whose scan date is `date`,
// and how long the full scan took.
class SavedScan {
public:
    using Date = std::chrono::system_clock::time_point;
    using Seconds = SavedScanFile::Seconds;

    // Every saved-scan file name ends with it.
    static constexpr std::string_view fileExtension = "ormivale";

    // A variant of the root's tree (its columns shared, its generation kept) stamped with `date`
    // and the given change mark, or the tree's own when none is given. The whole tree is saved:
    // callers pass a tree's root.
    SavedScan(const FileNode& root, Date date, std::optional<ChangeHistoryMark> changesSince = std::nullopt,
              std::optional<Seconds> scanTime = std::nullopt);

    // Item 0 of the scan's tree.
    const FileNode& root() const { return root_; }
    Date date() const { return date_; }
    const std::optional<Seconds>& scanTime() const { return scanTime_; }

    // Writes the scan to the file, replacing one already there only once the new file is
    // complete and on the disk. Dead rows left by edits are not written.
    Expected<Done, SavedScanWriteError> write(const URL& destination,
                                              SavedScanFile::FileLayer layer = SavedScanFile::FileLayer::saving) const;

    // Reads a saved scan into a new tree with its own generation. The file may be damaged or
    // crafted: it is checked whole before a tree is made from it.
    static Expected<SavedScan, SavedScanError> read(const URL& url);

    // The stored scan time of the file, whatever its version; none on any failure. Reads no
    // columns.
    static std::optional<Seconds> scanTimeOfFile(const URL& url);

private:
    struct ReadTag {};
    SavedScan(ReadTag, FileNode root, Date date, std::optional<Seconds> scanTime)
        : root_(std::move(root)), date_(date), scanTime_(scanTime) {}

    FileNode root_;
    Date date_;
    std::optional<Seconds> scanTime_;
};

} // namespace ormivale
