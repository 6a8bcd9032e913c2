/*
 * Sums up how a folder's size changed since an earlier scan, and words the result. The constructor
 * reads totals and the most notable places from a comparison and keeps their older sizes, so
 * measuredAgainst can later update the numbers from a newer tree without comparing again.
 */
#include "AppFeature/Explorer/KeptScanChanges.hpp"

#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

#include <cstdlib>

namespace ormivale {
namespace {

std::string plainSize(int64_t bytes, const TextLocale& locale) {
    // The magnitude, kept in range for the most negative count.
    const int64_t magnitude = bytes < 0 ? (bytes == INT64_MIN ? INT64_MAX : -bytes) : bytes;
    return FileSizeFormatStyle{false, locale.locale}.format(magnitude);
}

} // namespace

KeptScanChanges::KeptScanChanges(SharedConst<ScanChanges> comparison, const FileNode& root, bool isFromFullScan)
    : date(comparison->olderScanDate()), isFromFullScan(isFromFullScan) {
    const ScanChanges::Change rootChange = comparison->change(root);
    // The root's own change is already the net figure. Otherwise it is added up: 5 grown + 3 new −
    // 2 shrunk − 1 removed = 5.
    if (rootChange.kind == ScanChanges::Change::Case::resized) {
        bytes = rootChange.bytes;
    } else {
        const ScanChanges::Summary& summary = comparison->summary();
        bytes = summary.grownBytes + summary.newBytes - summary.shrunkBytes - summary.removedBytes;
    }
    // Worked backwards: a root of 100 bytes that gained 20 was 80.
    olderBytes = root.size() - bytes;
    for (const auto& place : comparison->changedPlaces(root, placeLimit, placeShare, placeMinimumBytes)) {
        const auto node = root.nodeAt(place.path);
        if (!node) continue;
        // A new place had no size before, so its later change equals its whole size.
        const int64_t older = place.isNew ? 0 : node->size() - place.bytes;
        places.push_back(Place{node->url(), node->name(), place.bytes, place.isNew, older});
    }
    // Moved last, because everything above still reads through the comparison.
    changes = std::move(comparison);
}

KeptScanChanges KeptScanChanges::comparing(const FileNode& older, const FileNode& newer, bool isFromFullScan) {
    return KeptScanChanges(SharedConst<ScanChanges>(ScanChanges(older, newer)), newer, isFromFullScan);
}

// Works on a copy. With an older size of 80 and a root now at 110, the change becomes 30. Places
// the tree no longer holds are dropped, and no new ones are found.
KeptScanChanges KeptScanChanges::measuredAgainst(const FileNode& root) const {
    KeptScanChanges measured = *this;
    if (olderBytes) measured.bytes = root.size() - *olderBytes;
    measured.places.clear();
    for (const Place& place : places) {
        const auto path = root.pathTo(place.url);
        if (!path) continue;
        Place now = place;
        if (place.olderBytes)
            if (const auto node = root.nodeAt(*path)) now.bytes = node->size() - *place.olderBytes;
        measured.places.push_back(std::move(now));
    }
    return measured;
}

std::string KeptScanChanges::Place::change(const TextLocale& locale) const {
    if (isNew) return "new, " + plainSize(bytes, locale);
    return FileSizeFormatStyle{true, locale.locale}.format(bytes);
}

std::string KeptScanChanges::description(const TextLocale& locale) const {
    const std::string when = date ? "on " + locale.dateAndTime(*date) : std::string("at your last scan");
    // Words carry the direction, so the size is printed without its sign.
    if (bytes > 0) return plainSize(bytes, locale) + " more than " + when + ".";
    if (bytes < 0) return plainSize(bytes, locale) + " less than " + when + ".";
    return "The same size as " + when + ".";
}

std::string KeptScanChanges::since(const TextLocale& locale) const {
    return date ? "Since " + locale.dateAndTime(*date) : std::string("Since your last scan");
}

std::string KeptScanChanges::total(const TextLocale& locale) const {
    if (bytes == 0) return "the same size";
    return plainSize(bytes, locale) + (bytes > 0 ? " more" : " less");
}

} // namespace ormivale
