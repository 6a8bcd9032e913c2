/*
 * Explains used disk space in two lists: what lies outside the scanned folders, and which folders
 * inside them apps fill on their own. The constructor takes the listed volumes and the system
 * reserve off the unmapped total and reports what remains as one more row. Parts too small for a
 * row are not subtracted, so their bytes stay in that remainder. The second list comes from a
 * fixed table of places looked up in the scanned tree. Both lists carry a numeric sort key beside
 * each row until the final sort, because the rows themselves hold only formatted text.
 */
#include "AppFeature/DiskSpace/HiddenSpaceBreakdown.hpp"

#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace ormivale {
namespace {

using Row = HiddenSpaceBreakdown::Row;
using RowAction = HiddenSpaceBreakdown::RowAction;

// Rows with their sort keys, ordered largest first; equal keys keep the order they came in.
using KeyedRows = std::vector<std::pair<Row, int64_t>>;

std::vector<Row> largestFirst(KeyedRows keyed) {
    // The sort must be stable: unmeasured folders all have the key 0 and would otherwise lose the
    // order of the table.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<Row> rows;
    rows.reserve(keyed.size());
    for (auto& entry : keyed) rows.push_back(std::move(entry.first));
    return rows;
}

std::string breakdownSizeText(int64_t size, const HiddenSpaceBreakdown::Context& context) {
    return FileSizeFormatStyle{false, context.locale.locale}.format(size);
}

// A count followed by a noun that agrees with it: "1 snapshot", "3 snapshots".
std::string counted(int64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Another file system of the pool, by the name the system gives it.
Row volumeRow(const HiddenSpace::Part& part, const HiddenSpaceBreakdown::Context& context) {
    // The id stays empty here; the constructor sets it, since only it knows how many rows came
    // before.
    Row row;
    row.value = breakdownSizeText(part.size, context);
    row.title = part.name;
    row.detail = "Another volume on this disk. It shares the disk’s space with your files.";
    row.advice = "Scan it on its own to see what’s inside.";
    return row;
}

// Snapshots are only mentioned in the detail text, without a size of their own. The unreadable
// count decides the advice: below 1 there is neither advice nor a button, and otherwise the
// context chooses between offering the permission and just stating what was not read.
Row restRow(int64_t size, int64_t snapshots, int64_t unreadable, const HiddenSpaceBreakdown::Context& context) {
    Row row;
    row.id = "rest";
    row.title = "What’s left";
    row.value = breakdownSizeText(size, context);
    row.detail = "Space the system reports as used that isn’t in any of these parts or any folder Ormivale can read.";
    std::vector<std::string> inclusions;
    if (snapshots == 1) inclusions.emplace_back("1 snapshot of this file system");
    if (snapshots > 1) inclusions.push_back(std::to_string(snapshots) + " snapshots of this file system");
    if (!inclusions.empty()) row.detail += " It includes " + context.locale.andList(inclusions) + ".";
    if (unreadable < 1) return row;
    if (context.offersFullDiskAccess) {
        // The noun passed in carries the end of the sentence, so a count of 1 gives "can read 1
        // more folder." and 3 gives "can read 3 more folders."
        row.advice = "With Full Disk Access, Ormivale can read " + counted(unreadable, "more folder.", "more folders.");
        row.action = RowAction::fullDiskAccess();
    } else {
        row.advice = "Ormivale couldn’t read " +
                     counted(unreadable, "folder, so its files are counted here.",
                             "folders, so their files are counted here.");
    }
    return row;
}

// A folder kind that apps fill on their own, looked for in the home folder and at the places of
// the whole system that hold it.
struct FolderCandidate {
    const char* id;
    const char* title;
    // Relative to the home folder, while the entries of `absolutes` are full paths. A candidate's
    // places are added up into a single row.
    const char* inHome;                    // null: none
    std::array<const char*, 2> absolutes;  // null: none
    const char* detail;
    const char* advice;
};

// What grows on a Linux system without anyone saving a file there.
constexpr std::array folderCandidates{
    FolderCandidate{"caches", "Caches", ".cache", {"/var/cache", nullptr},
                    "Files apps keep to start faster, and usually rebuild if deleted.",
                    "Usually nothing. Deleting caches frees space only for a while."},
    FolderCandidate{"flatpak", "Flatpak apps and runtimes", ".local/share/flatpak", {"/var/lib/flatpak", nullptr},
                    "Apps installed with Flatpak and the runtimes they share. A runtime stays after the last app "
                    "that needed it is gone.",
                    "Remove runtimes no app uses with flatpak uninstall --unused in a terminal."},
    FolderCandidate{"containers", "Container images", ".local/share/containers",
                    {"/var/lib/docker", "/var/lib/containers"},
                    "Images, containers and volumes that Docker or Podman keep, whether or not anything runs them.",
                    "Remove what no container uses with docker system prune or podman system prune in a terminal."},
    FolderCandidate{"snaps", "Snap revisions", nullptr, {"/var/lib/snapd/snaps", nullptr},
                    "Snap packages, with earlier revisions kept so that an update can be undone.",
                    "Keep fewer earlier revisions with sudo snap set system refresh.retain=2 in a terminal."},
    FolderCandidate{"journal", "System journal", nullptr, {"/var/log/journal", nullptr},
                    "The log the system keeps of what happened on this computer. It grows up to a limit the "
                    "system sets.",
                    "Shrink it with sudo journalctl --vacuum-size=500M in a terminal."},
    FolderCandidate{"trash", "Trash", ".local/share/Trash", {nullptr, nullptr},
                    "Items moved to the Trash. They take up space until the Trash is emptied.",
                    "Empty the Trash in your file manager."},
};

// Empty when the tree has no path to the URL, so a folder outside the scanned root counts as
// absent rather than as an error.
std::optional<FileNode> nodeAt(const FileNode& root, const URL& url) {
    const auto path = root.pathTo(url);
    if (!path) return std::nullopt;
    return root.nodeAt(*path);
}

} // namespace

HiddenSpaceBreakdown::HiddenSpaceBreakdown(int64_t unmapped, const HiddenSpace& hiddenSpace,
                                           int64_t unreadableFolderCount,
                                           const std::optional<FileNode>& root, const URL& home,
                                           const Context& context) {
    // One percent of the unmapped space, rounded toward zero: 200 GB gives 2 GB. Below 100 bytes
    // it is 0, which is why the reserve and the remainder are also tested for being positive.
    const int64_t threshold = unmapped / 100;

    KeyedRows keyed;
    int64_t listed = 0;
    for (const auto& part : hiddenSpace.volumes) {
        if (part.size < threshold) continue;
        Row row = volumeRow(part, context);
        // Numbered before sorting and only among the volumes kept, so "volume 0" is the first one
        // that passed the threshold, not necessarily the largest.
        row.id = "volume " + std::to_string(keyed.size());
        keyed.emplace_back(std::move(row), part.size);
        // A damaged answer must not wrap the sum round to a small number.
        if (__builtin_add_overflow(listed, part.size, &listed)) listed = INT64_MAX;
    }
    if (const auto reserved = hiddenSpace.reservedSize; reserved && *reserved > 0 && *reserved >= threshold) {
        keyed.emplace_back(Row{"reserved", "Reserved for the system", breakdownSizeText(*reserved, context),
                               "Free space the file system keeps back so that the system can still write when the "
                               "disk is full. Only programs running as root can use it, so it counts as used.",
                               std::nullopt, std::nullopt},
                           *reserved);
        if (__builtin_add_overflow(listed, *reserved, &listed)) listed = INT64_MAX;
    }
    int64_t remainder = 0;
    // The parts can add up to more than the unmapped space, giving a negative remainder. An
    // overflow is pinned to the lowest value, so it also fails the test below and adds no row.
    if (__builtin_sub_overflow(unmapped, listed, &remainder)) remainder = INT64_MIN;
    // With 200 GB unmapped, a 120 GB volume, a 1 GB volume and 10 GB reserved, the small volume
    // falls under the 2 GB threshold and 70 GB remain for this row.
    if (remainder > 0 && remainder >= threshold) {
        // Purgeable snapshots are left out of the count that the row mentions.
        const auto snapshots = std::count_if(hiddenSpace.snapshots.begin(), hiddenSpace.snapshots.end(),
                                             [](const auto& s) { return !s.isPurgeable; });
        keyed.emplace_back(restRow(remainder, snapshots, std::max<int64_t>(0, unreadableFolderCount), context), remainder);
    }
    // The remainder is sorted by size like the other rows, so it comes first when it is the
    // largest.
    notInMap = largestFirst(std::move(keyed));

    // Without a scanned tree the second list stays empty; the first does not depend on it.
    if (root) inMap = foldersInMap(*root, home, context);
}

// Sums each candidate's places and adds a row if the sum is large enough or if some place could
// not be read. Candidates with neither get no row.
std::vector<HiddenSpaceBreakdown::Row> HiddenSpaceBreakdown::foldersInMap(const FileNode& root, const URL& home,
                                                                          const Context& context) {
    KeyedRows keyed;
    for (const auto& candidate : folderCandidates) {
        std::vector<URL> folders;
        if (candidate.inHome) folders.push_back(home.appendingPath(candidate.inHome, true));
        for (const char* absolute : candidate.absolutes)
            if (absolute) folders.push_back(URL::fileURL(absolute, true));

        int64_t total = 0;
        bool anyUnreadable = false;
        // The place the row's button opens. The comparison is strict and the home folder is
        // checked first, so it wins a tie.
        std::optional<std::pair<URL, int64_t>> largest;
        for (const auto& folder : folders) {
            const auto node = nodeAt(root, folder);
            if (!node) continue;
            const int64_t size = node->size();
            total += size;
            anyUnreadable = anyUnreadable || node->isUnreadable();
            if (!largest || size > largest->second) largest = std::pair{folder, size};
        }

        // A row needs at least 100 MB in total: 60 MB in the home cache and 50 MB in the system
        // one make a 110 MB row that opens the home cache. A total this high means some node was
        // found, so `largest` is set. An unreadable place does not change the row once the sum is
        // reached.
        if (total > 99'999'999) {
            keyed.emplace_back(Row{candidate.id, candidate.title, breakdownSizeText(total, context), candidate.detail,
                                   std::string(candidate.advice), RowAction::showInMap(largest->first)},
                               total);
        } else if (anyUnreadable) {
            // A smaller sum is not shown when a place is unreadable, since it may be only a
            // fraction: 40 MB read beside an unreadable folder still says "Not measured".
            Row row{candidate.id, candidate.title, "Not measured", candidate.detail, std::nullopt, std::nullopt};
            if (context.offersFullDiskAccess) {
                row.advice = "Give Ormivale Full Disk Access to measure them.";
                row.action = RowAction::fullDiskAccess();
            } else {
                row.advice = "Ormivale couldn’t read them, so their size isn’t known.";
            }
            // The key 0 puts these rows after the measured ones, whose keys are all at least
            // 100,000,000.
            keyed.emplace_back(std::move(row), 0);
        }
    }
    return largestFirst(std::move(keyed));
}

} // namespace ormivale
