/*
 * Turns the text of ZFS listings into HiddenSpace values, without running any program itself.
 * fromZFS cuts the dataset list into lines, takes usedSize from the pool's own line and a part
 * from other lines with bytes of their own, then hands the snapshot text to snapshotsFromZFS. The
 * two treat bad lines differently: a dataset line without a tab is passed over, while one bad
 * snapshot line discards the whole snapshot list.
 */
#include "OrmivaleCore/DiskSpace/HiddenSpace.hpp"

#include <algorithm>
#include <charconv>

namespace ormivale {

namespace {

// The views point into `text`, which must outlive them. Empty lines are dropped, so "a\n\nb" gives
// "a" and "b".
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    size_t position = 0;
    while (position < text.size()) {
        const size_t end = std::min(text.find('\n', position), text.size());
        if (end > position) result.push_back(text.substr(position, end - position));
        position = end + 1;
    }
    return result;
}

} // namespace

std::optional<std::vector<HiddenSpace::Snapshot>> HiddenSpace::snapshotsFromZFS(std::string_view list) {
    std::vector<Snapshot> snapshots;
    for (const auto line : lines(list)) {
        const auto at = line.find('@');
        // Both sides of the @ must hold something: "@name" and "pool@" each fail the list.
        if (at == std::string_view::npos || at == 0 || at + 1 == line.size()) return std::nullopt;
        snapshots.push_back(Snapshot{std::string(line.substr(at + 1)), false});
    }
    return snapshots;
}

std::optional<HiddenSpace> HiddenSpace::fromZFS(std::string_view datasets, const std::optional<std::string>& snapshots,
                                                std::string_view scannedDataset) {
    const auto byteCount = [](std::string_view text) -> std::optional<int64_t> {
        int64_t size = 0;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), size);
        // The whole field must be a number: "12K" stops at K and gives none, as do an empty field
        // and a negative number.
        if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || size < 0) return std::nullopt;
        return size;
    };
    // "tank/home" gives "tank"; a name without a slash is its own pool, as substr then takes all
    // of it.
    const auto pool = scannedDataset.substr(0, scannedDataset.find('/'));
    HiddenSpace space;
    bool foundScanned = false;
    for (const auto line : lines(datasets)) {
        const auto tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        const auto name = line.substr(0, tab);
        const auto rest = line.substr(tab + 1);
        const auto secondTab = rest.find('\t');
        const auto size = byteCount(rest.substr(0, secondTab));
        if (name == pool && secondTab != std::string_view::npos) space.usedSize = byteCount(rest.substr(secondTab + 1));
        // Its bytes are what the scan's folders show, so it is no part. Tested after usedSize is
        // taken, because the scanned dataset may be the pool's own.
        if (name == scannedDataset) {
            foundScanned = true;
            continue;
        }
        if (!size || *size == 0) continue;
        space.volumes.push_back(Part{std::string(name), *size});
    }
    if (!foundScanned) return std::nullopt;
    // Stable, so datasets of equal size stay in listed order.
    std::stable_sort(space.volumes.begin(), space.volumes.end(),
                     [](const Part& a, const Part& b) { return a.size > b.size; });
    // An unusable snapshot list leaves `snapshots` empty but keeps the dataset result.
    if (snapshots) {
        if (auto list = snapshotsFromZFS(*snapshots)) space.snapshots = std::move(*list);
    }
    return space;
}

} // namespace ormivale
