#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/Scanning/FileScanner.hpp"

#include <algorithm>

namespace ormivale {

Expected<std::optional<FileNode>, ScanFailure> FileScanner::resume(const FileNode& node, const ChangesSince& changesSince,
                                                                   const std::function<Date()>& now,
                                                                   std::stop_token stop) const {
    using Result = Expected<std::optional<FileNode>, ScanFailure>;
    const auto& mark0 = node.changesSince();
    if (!mark0) return Result(std::nullopt);
    const auto& kinds = node.tree()->records().kinds;
    // Places the kept scan had to skip can be read now that access was granted: scan afresh.
    if (std::find(kinds.begin(), kinds.end(), FileRecordKind::protectedFolder) != kinds.end() && hasFullDiskAccess()) {
        return Result(std::nullopt);
    }
    const URL url = node.url();
    const auto stamp = [&] { return now ? now() : std::chrono::system_clock::now(); };

    // The mark is taken before the record is asked, so nothing that happens meanwhile is missed.
    const auto mark1 = changeHistoryMark(url.path());
    const ChangedFolders first = changesSince(url, *mark0, stop);
    if (first.includesAll(url)) return Result(std::nullopt);
    auto node1 = refresh(node, first.folders, first.subtrees, stop);
    if (!node1) return Unexpected(node1.error());
    if (!mark1) return Result(node1.value().restamped(stamp(), std::nullopt));

    // What changed while the first stage read the disk.
    const auto mark2 = changeHistoryMark(url.path());
    const ChangedFolders second = changesSince(url, *mark1, stop);
    if (second.includesAll(url)) return Result(std::nullopt);
    auto node2 = refresh(node1.value(), second.folders, second.subtrees, stop);
    if (!node2) return Unexpected(node2.error());
    return Result(node2.value().restamped(stamp(), mark2));
}

} // namespace ormivale
