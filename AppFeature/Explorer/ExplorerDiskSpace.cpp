/*
 * Relates the scan to the mounted volumes: which volume holds a path, whether the scan covers a
 * whole volume, and how much used or free space the map has to account for. scannedVolume and
 * volume both search the shared volumes list. wholeDiskScanSize builds on the first and is the
 * gate for unmappedSize, mapFreeSpace and the volume's name in rootName, while portraitSubject
 * uses the second.
 */
#include "AppFeature/Explorer/ExplorerState.hpp"

namespace ormivale {
namespace {

// Gives "/" 1, "/home" 2 and "/home/a" 3. The root needs its own case: counting slashes would give
// it 2, a tie with "/home".
size_t componentCount(const std::string& standardizedPath) {
    if (standardizedPath == "/") return 1;
    return size_t(std::count(standardizedPath.begin(), standardizedPath.end(), '/')) + 1;
}

} // namespace

std::optional<Volume> Explorer::State::scannedVolume() const {
    if (!scannedVolumeURL) return std::nullopt;
    // By path: a mount point is a folder whether or not a URL was marked as one.
    for (const auto& candidate : volumes)
        if (candidate.url.path() == scannedVolumeURL->path()) return candidate;
    return std::nullopt;
}

std::optional<Volume> Explorer::State::volume(const URL& containing) const {
    const std::string path = containing.standardized().path();
    const Volume* deepest = nullptr;
    size_t deepestCount = 0;
    for (const auto& candidate : volumes) {
        const std::string mountPath = candidate.url.standardized().path();
        if (!isPathInside(path, mountPath)) continue;
        const size_t count = componentCount(mountPath);
        // Mounts can nest, so the deepest one containing the path wins: for "/mnt/data/a",
        // "/mnt/data" (3) beats "/" (1). On equal counts the first one listed stays.
        if (!deepest || count > deepestCount) {
            deepest = &candidate;
            deepestCount = count;
        }
    }
    if (!deepest) return std::nullopt;
    return *deepest;
}

std::optional<int64_t> Explorer::State::wholeDiskScanSize() const {
    if (!root) return std::nullopt;
    const auto scanned = scannedVolume();
    if (!scanned) return std::nullopt;
    // A scan of a folder inside the volume must not pass for the whole disk.
    if (root->url().standardized().path() != scanned->url.standardized().path()) return std::nullopt;
    return root->size();
}

std::string Explorer::State::rootName() const {
    if (!root) return {};
    if (wholeDiskScanSize())
        if (const auto scanned = scannedVolume(); scanned && !scanned->name.empty()) return scanned->name;
    return root->name();
}

std::string Explorer::State::zoomedName() const {
    if (zoomPath.empty()) return rootName();
    const auto zoomed = zoomedNode();
    return zoomed ? zoomed->name() : std::string();
}

std::optional<int64_t> Explorer::State::unmappedSize() const {
    if (!zoomPath.empty()) return std::nullopt;
    const auto scanSize = wholeDiskScanSize();
    const auto scanned = scannedVolume();
    if (!scanSize || !scanned || !scanned->totalCapacity || !scanned->availableCapacity) return std::nullopt;
    int64_t used = *scanned->totalCapacity - *scanned->availableCapacity;
    // An availability above the total would make this negative; it counts as nothing used.
    if (used < 1) used = 0;
    const int64_t unmapped = used - *scanSize;
    // Leaves out gaps below one percent of the used space. With 600 used and 500 scanned, 100 is
    // returned; with 596 scanned, the gap of 4 is under 600 / 100 = 6 and gives none. The first
    // test also drops a scan larger than the used space.
    if (unmapped < 1 || unmapped < used / 100) return std::nullopt;
    return unmapped;
}

int64_t Explorer::State::mapFreeSpace() const {
    // Free space belongs to the disk as a whole, so it counts only at the root of a whole-disk
    // scan.
    if (!zoomPath.empty() || !wholeDiskScanSize()) return 0;
    const auto scanned = scannedVolume();
    if (!scanned || !scanned->availableCapacity) return 0;
    return *scanned->availableCapacity;
}

std::optional<PortraitSubject> Explorer::State::portraitSubject(const TextLocale& locale, const HomeFolder& home) const {
    if (!root) return std::nullopt;
    const URL rootURL = root->url();
    // Resolved off the main thread when the scan ended; a saved scan's folder is taken as named.
    const std::string resolved = resolvedRootPath.value_or(rootURL.path());
    const auto holder = volume(URL::fileURL(resolved, true));
    const std::string rootPath = standardizePath(resolved);

    PortraitSubject::Scope scope = PortraitSubject::Scope::folder;
    std::optional<std::string> label;
    // Only a root that is itself a mount point counts as a disk; a folder within one keeps the
    // folder scope.
    if (holder && holder->url.standardized().path() == rootPath) {
        if (holder->isStartupDisk) {
            scope = PortraitSubject::Scope::startupDisk;
            label = "This Computer";
        } else {
            scope = PortraitSubject::Scope::disk;
        }
    }

    std::string caption = label.value_or("");
    // The separator follows a label only, so a folder's caption is the date alone.
    if (const auto date = root->scanDate()) caption += (caption.empty() ? "" : " · ") + locale.date(*date);

    std::optional<PortraitSubject::Earlier> earlier;
    // An earlier scan is used only if it is of the same folder and isn't the identical tree, which
    // would show no change.
    if (previousScan && previousScan->url() == rootURL && !previousScan->isIdentical(*root))
        earlier = PortraitSubject::Earlier{previousScan->kindTotals(), previousScan->scanDate()};

    return PortraitSubject{*root, PortraitSubject::titleForFolder(rootURL.path(), scope, home), std::move(caption),
                           std::move(earlier), scope};
}

} // namespace ormivale
