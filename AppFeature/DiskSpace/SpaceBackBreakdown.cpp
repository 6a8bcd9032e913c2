/*
 * Turns the measurement of what deleting an item frees into the rows, footnote and sentences that
 * explain it. SpaceBackViewModel::make() writes the headline and the explanation and leaves the
 * rest to the SpaceBackBreakdown constructor. That one starts with the freed size, appends the
 * other shares that are above zero, and ends with a footnote on what could not be counted. Sizes
 * and counts are written in the caller's locale throughout.
 */
#include "AppFeature/DiskSpace/SpaceBackBreakdown.hpp"

#include "AppFeature/DiskSpace/SpaceBackTexts.hpp"
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

#include <algorithm>

namespace ormivale {
namespace {

std::string snapshotDetail(const std::optional<std::vector<HiddenSpace::Snapshot>>& snapshots) {
    // No list and an empty list are treated alike: any_of finds nothing in either, which leads to
    // the general wording.
    const auto kept = snapshots.value_or(std::vector<HiddenSpace::Snapshot>{});
    // One snapshot that is not purgeable is enough for the wording about a backup app, even among
    // others that are.
    if (std::any_of(kept.begin(), kept.end(), [](const auto& snapshot) { return !snapshot.isPurgeable; }))
        return "Data a snapshot made by a backup app still holds. It comes back once that app deletes the snapshot.";
    return "Data a snapshot still holds. It comes back once the snapshot is deleted.";
}

} // namespace

SpaceBackBreakdown::SpaceBackBreakdown(const SpaceBack& spaceBack, const TextLocale& locale) {
    const FileSizeFormatStyle style{false, locale.locale};

    // Linux keeps no snapshots that the system removes on its own, so nothing freed stays in one.
    rows.push_back(Row{"freed", "Comes back", style.format(spaceBack.freedSize),
                       "Data only this item holds. Emptying the Trash after you move it there frees it."});

    // The order here is the order on screen. Texts are prepared for all five shares, including
    // those that turn out to be zero.
    const struct {
        const char* id;
        const char* title;
        int64_t size;
        // A string, not a pointer like the id and title: snapshotDetail() returns a temporary, and
        // a pointer into it would dangle after the initialiser.
        std::string detail;
    } others[] = {
        {"inside", "Shared by copies inside it", spaceBack.sharedInsideSize,
         "Comes back too, unless a backup snapshot also keeps it. The file system doesn’t say which."},
        {"again", "Copies counted again", spaceBack.countedAgainSize,
         "Copies inside it, such as files duplicated in the file manager, share their data until one changes. The "
         "map counts the data for each copy, but it takes up space once."},
        {"elsewhere", "Shared with other files or snapshots", spaceBack.sharedWithClonesSize,
         "Data these files share with copies, such as the file one was duplicated from, or with a snapshot. The file "
         "system doesn’t say which, so it can stay after you delete this item."},
        {"snapshots", "Kept by snapshots", spaceBack.keptBySnapshotsSize, snapshotDetail(spaceBack.snapshots)},
        {"links", "Hard links elsewhere", spaceBack.keptByHardLinksSize,
         "Files that also appear in another folder. They stay until every link to them is deleted."},
    };
    // Zero shares are left out, while the freed row above stays even at 0. With 3000 counted
    // again, 500 kept by snapshots and the rest 0, the list is freed, again, snapshots.
    for (const auto& row : others)
        if (row.size > 0) rows.push_back(Row{row.id, row.title, style.format(row.size), row.detail});

    std::vector<std::string> sentences;
    // One folder has a sentence of its own because noun, verb and pronoun all change with the
    // number; a count of 0 adds no sentence.
    if (spaceBack.unreadableFolderCount == 1)
        sentences.emplace_back("1 folder in it couldn’t be read, so its files aren’t counted.");
    else if (spaceBack.unreadableFolderCount != 0)
        sentences.push_back(locale.integer(spaceBack.unreadableFolderCount) +
                            " folders in it couldn’t be read, so their files aren’t counted.");
    // The size belongs to all unmeasured files together, so the plural sentence says "in all".
    // With 3 files of 200 each it names 3 and the formatted 600.
    if (spaceBack.unmeasuredFileCount == 1)
        sentences.push_back("The file system didn’t say how much of 1 file, " + style.format(spaceBack.unmeasuredSize) +
                            ", is this item’s alone, so it isn’t counted.");
    else if (spaceBack.unmeasuredFileCount != 0)
        sentences.push_back("The file system didn’t say how much of " + locale.integer(spaceBack.unmeasuredFileCount) +
                            " files, " + style.format(spaceBack.unmeasuredSize) +
                            " in all, is this item’s alone, so they aren’t counted.");
    // Without any sentence the footnote stays unset instead of becoming an empty text. With both,
    // the folders come first and a single space joins them; the loop starts at 1 because the first
    // sentence is already in.
    if (!sentences.empty()) {
        footnote = sentences.front();
        for (size_t i = 1; i < sentences.size(); ++i) *footnote += " " + sentences[i];
    }
}

SpaceBackViewModel SpaceBackViewModel::make(const std::string& name, int64_t size, const SpaceBack& spaceBack,
                                            const TextLocale& locale) {
    const FileSizeFormatStyle style{false, locale.locale};
    // The values are passed by position: headline, explanation, breakdown. `size` is the map's own
    // figure and appears only in the explanation; the freed amount in the headline comes from
    // `spaceBack`, so the two can differ.
    return SpaceBackViewModel{
        "Deleting frees " + freedDescription(spaceBack, locale),
        "The map shows " + style.format(size) + " for “" + name +
            "”, the space its files take on the disk. Ormivale asked the file system how much of it is this item’s "
            "alone.",
        SpaceBackBreakdown(spaceBack, locale)};
}

} // namespace ormivale
