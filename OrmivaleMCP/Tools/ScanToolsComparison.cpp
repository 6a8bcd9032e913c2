/*
 * Tells how a folder changed between two saved scans. compareScans opens both, keeps one full
 * comparison of the pair in comparison_ and looks there for a finished text before it has answer
 * write a new one. answer takes growth, shrinkage and new files from the forward changes and files
 * that went from the reversed ones, then merges them into one ranked list.
 */
#include "OrmivaleMCP/Tools/ScanTools.hpp"

#include "OrmivaleCore/Comparison/ScanChanges.hpp"
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"
#include "OrmivaleMCP/Tools/ScanToolsOpened.hpp"

#include <algorithm>
#include <limits>

namespace ormivale {
namespace {

// The size of a change without its sign; the most negative amount counts as the largest.
int64_t magnitude(int64_t bytes) {
    // Negating the minimum would overflow, since its positive counterpart is one more than int64_t
    // can hold. Other values are plain: -5 gives 5.
    if (bytes == std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::max();
    return bytes < 0 ? -bytes : bytes;
}

struct Entry {
    int64_t key = 0;
    std::string line;
};

} // namespace

std::string ScanTools::compareScans(const JSON& arguments) {
    Opened olderScan = openScan(arguments, "older");
    Opened newerScan = openScan(arguments, "newer");
    // The same two scans with older and newer swapped count as another pair. A rewritten file has
    // another stamp and forces a new comparison as well.
    if (!comparison_ || !comparison_->older.isSameFile(olderScan) || !comparison_->newer.isSameFile(newerScan)) {
        // The previous comparison goes first, so that two are never held at once.
        comparison_.reset();
        comparison_ = std::make_unique<Comparison>(std::move(olderScan), std::move(newerScan));
        ++comparisonCount_;
    }
    Comparison& comparison = *comparison_;
    // A folder that only the older scan has ends in a ToolError here. The comparison is already
    // kept by then, so a second try with another folder reuses it.
    const FileNode folder = node(arguments, comparison.newer.root);
    const int64_t listLimit = limit(arguments, 20);
    using Answer = Comparison::Answer;
    // The limit in the key is the one after clamping, so requests for 200 and 500 rows share an
    // answer, as do an absent limit and 20.
    const auto asked = std::find_if(comparison.answers.begin(), comparison.answers.end(), [&](const Answer& kept) {
        return kept.folder == folder.id() && kept.limit == listLimit;
    });
    if (asked != comparison.answers.end()) return asked->text;
    std::string text = answer(comparison, folder, static_cast<int>(listLimit));
    // A hit doesn’t move an answer, so the front is the one made first: the ninth distinct
    // question drops the first.
    if (comparison.answers.size() == Comparison::answerCapacity) comparison.answers.erase(comparison.answers.begin());
    comparison.answers.push_back(Answer{folder.id(), listLimit, text});
    return text;
}

std::string ScanTools::answer(Comparison& comparison, const FileNode& folder, int listLimit) {
    const FileNode& older = comparison.older.root;
    const FileNode& newer = comparison.newer.root;
    const ScanChanges& changes = comparison.changes;

    std::string text = header(folder, newer);
    const auto olderDate = older.scanDate();
    const std::string since = olderDate ? "since the scan of " + format(*olderDate) : std::string("since the earlier scan");

    const ScanChanges::Change change = changes.change(folder);
    switch (change.kind) {
    case ScanChanges::Change::Case::unknown:
        text.append("\nOne of the scans couldn’t read this folder, so how it changed is unknown.");
        break;
    case ScanChanges::Change::Case::added:
        text.append("\nThe earlier scan doesn’t have this folder, so all of it is new ").append(since).append(".");
        break;
    // An unchanged folder comes here too, with 0 bytes.
    case ScanChanges::Change::Case::resized:
        if (change.bytes > 0) {
            text.append("\nIt grew by ").append(sizeText(change.bytes)).append(" ").append(since).append(".");
        } else if (change.bytes < 0) {
            text.append("\nIt shrank by ").append(sizeText(magnitude(change.bytes))).append(" ").append(since).append(".");
        } else {
            text.append("\nIt’s the same size ").append(since).append(".");
        }
        break;
    }

    const std::string olderPath = standardizePath(older.url().path());
    const std::string newerPath = standardizePath(newer.url().path());
    if (olderPath != newerPath) {
        text.append("\nThe scans are of different folders, ").append(displayPath(older.url())).append(" and ");
        text.append(displayPath(newer.url())).append(", so items are matched by their path inside each.");
    }

    // These totals stay the same whichever folder was asked about.
    const auto& summary = changes.summary();
    text.append("\nAcross the whole scan:");
    text.append("\n- ").append(count(static_cast<uint64_t>(summary.newFileCount), "new file")).append(", ");
    text.append(sizeText(summary.newBytes));
    text.append("\n- ").append(count(static_cast<uint64_t>(summary.grownFileCount), "file")).append(" grew, by ");
    text.append(sizeText(summary.grownBytes));
    text.append("\n- ").append(count(static_cast<uint64_t>(summary.shrunkFileCount), "file")).append(" shrank, by ");
    text.append(sizeText(summary.shrunkBytes));
    text.append("\n- ").append(count(static_cast<uint64_t>(summary.removedFileCount), "file")).append(" went, ");
    text.append(sizeText(summary.removedBytes));

    static const FileSizeFormatStyle signedStyle = FileSizeFormatStyle::file().withLocale("en_US").signed_();
    std::vector<Entry> entries;
    // The paths are relative to folder. The full limit is asked for here and again for removed
    // files, because either side alone may fill the final list.
    for (const auto& path : changes.largestChanges(folder, listLimit)) {
        const auto item = folder.nodeAt(path);
        if (!item) continue;
        const ScanChanges::Change itemChange = changes.change(*item);
        const std::string itemPath = displayPath(item->url());
        switch (itemChange.kind) {
        case ScanChanges::Change::Case::unknown: entries.push_back({0, itemPath + " · unknown"}); break;
        case ScanChanges::Change::Case::added:
            entries.push_back({item->size(), itemPath + " · new, " + sizeText(item->size())});
            break;
        case ScanChanges::Change::Case::resized:
            // Ranked by amount whatever the direction, so shrinking by 5 GB comes before growing
            // by 3 GB. The line keeps the sign, since no verb tells the direction.
            entries.push_back({magnitude(itemChange.bytes),
                               itemPath + " · " + signedStyle.format(itemChange.bytes) + ", now " + sizeText(item->size())});
            break;
        }
    }

    // Removed files are the items of the older scan that the reverse comparison calls new.
    if (const auto olderPathToFolder = older.pathTo(folder.url())) {
        if (const auto olderFolder = older.nodeAt(*olderPathToFolder)) {
            // The first call compares the trees a second time with the roles swapped; later
            // answers about the pair reuse the result.
            const ScanChanges& reverse = comparison.reversed();
            for (const auto& path : reverse.largestChanges(*olderFolder, listLimit)) {
                const auto item = olderFolder->nodeAt(path);
                // Resized items belong to the loop above; letting them through here would list a
                // file twice, the second time as removed.
                if (!item || reverse.change(*item).kind != ScanChanges::Change::Case::added) continue;
                entries.push_back({item->size(), displayPath(item->url()) + " · removed, " + sizeText(item->size())});
            }
        }
    }

    // Equal keys keep the order of insertion, so items of the newer scan come before removed ones.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key > b.key; });
    // Cut only after sorting: with a limit of 2, a growth of 3 GB, a shrinkage of 5 GB and a
    // removed file of 4 GB leave the 5 and the 4.
    if (entries.size() > static_cast<size_t>(listLimit)) entries.resize(static_cast<size_t>(listLimit));
    if (!entries.empty()) {
        text.append("\nFiles that changed the most:");
        size_t position = 0;
        for (const Entry& entry : entries) {
            text.append("\n").append(std::to_string(++position)).append(". ").append(entry.line);
        }
    }
    return text;
}

} // namespace ormivale
