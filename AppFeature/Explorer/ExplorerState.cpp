/*
 * Constructs, compares and prints the window's state. Construction binds the five settings to the
 * storage it is given and then lays out the map. Equality runs in stages, from plain fields
 * through collections and derived values to whole trees, and stops at the first difference.
 * Printing reduces large values to paths, titles, counts or a presence flag, so the output stays
 * readable whatever the size of the scan.
 */
#include "AppFeature/Explorer/ExplorerState.hpp"

#include "Architecture/Shared/SettingsFileStorage.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/Settings/SettingsKeys.hpp"

#include <algorithm>
#include <utility>

namespace ormivale {
namespace {

// Two absent nodes are equal, and one absent node differs from any present one. The nodes are
// dereferenced only after both are known to exist.
bool sameNodes(const std::optional<FileNode>& a, const std::optional<FileNode>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || isSameFileNode(*a, *b);
}

} // namespace

// The settings pointer is passed to five handles in turn, so it is never moved from. Inside the
// body the name `root` means the parameter, which has been moved from by then; the tree is in the
// member.
Explorer::State::State(std::shared_ptr<SharedStorage> settings, std::optional<FileNode> root, Size mapSize)
    : defaultDisplayDepth(sharedSetting(settings, SettingsKeys::defaultDisplayDepth)),
      folderAwaitingFullDiskAccess(sharedSetting(settings, SettingsKeys::folderAwaitingFullDiskAccess)),
      hasOfferedFullDiskAccess(sharedSetting(settings, SettingsKeys::hasOfferedFullDiskAccess)),
      hasLockedSelection(sharedSetting(settings, SettingsKeys::hasLockedSelection)),
      isShowingLargestItems(sharedSetting(settings, SettingsKeys::isShowingLargestItems)),
      mapSize(mapSize),
      root(std::move(root)) {
    // Runs in the body, once every member is initialised, so that the layout starts from the given
    // tree and size.
    layOutMap();
}

// Tries the cheapest proof first: identical nodes, then the same id over shared records, and only
// then a comparison of the nodes themselves.
bool isSameFileNode(const FileNode& a, const FileNode& b) {
    if (a.isIdentical(b)) return true;
    const FileTree& left = *a.tree();
    const FileTree& right = *b.tree();
    // Trees that share their records (a tree restamped, or given content kinds) hold the same
    // items: only the URL and the kinds can differ, and both are compared without a walk.
    if (a.id() == b.id() && left.sharedRecords() == right.sharedRecords()) {
        // Restamping can change the root URL while the records stay shared, so shared records
        // alone do not prove equality.
        if (left.rootURL() != right.rootURL()) return false;
        // The same kinds object settles it at once. Different objects may still hold equal values,
        // so those are compared before the nodes are called different.
        if (left.sharedKinds() == right.sharedKinds()) return true;
        return left.kinds().values == right.kinds().values;
    }
    // Reached when the ids differ or the records are not shared, as with two separate scans of one
    // folder. This is the costly path that the checks above avoid.
    return a == b;
}

// The comparison is written by hand, so a field added to State must be added here as well, or two
// states that differ only in that field will count as equal. Put it in the stage that matches its
// cost.
bool Explorer::State::operator==(const State& other) const {
    // Cheap fields first: two states that differ at all usually differ in one of these, and
    // the tree comparisons below then never run.
    if (itemPath != other.itemPath || pointer != other.pointer || isSelectionLocked != other.isSelectionLocked ||
        selectionFocusDepth != other.selectionFocusDepth || zoomPath != other.zoomPath || zoom != other.zoom ||
        !(mapSize == other.mapSize) || quickLookURL != other.quickLookURL || displayDepth != other.displayDepth ||
        hasFullDiskAccess != other.hasFullDiskAccess || isScanningAgain != other.isScanningAgain ||
        isShowingSpaceBack != other.isShowingSpaceBack || isRefreshing != other.isRefreshing ||
        isRefreshResting != other.isRefreshResting || isWindowActive != other.isWindowActive ||
        liveResizeItemLimit != other.liveResizeItemLimit || isSinceLastTimeDismissed != other.isSinceLastTimeDismissed ||
        isKeptScanOutdated != other.isKeptScanOutdated || isResumingKeptScan != other.isResumingKeptScan ||
        highlightedKind != other.highlightedKind || sizeFilter != other.sizeFilter || ageFilter != other.ageFilter ||
        isSearching != other.isSearching || searchText != other.searchText || scanningFolder != other.scanningFolder ||
        savedScanURL != other.savedScanURL || scanBeingSaved != other.scanBeingSaved || failedScanSave != other.failedScanSave || scannedVolumeURL != other.scannedVolumeURL ||
        resolvedRootPath != other.resolvedRootPath) {
        return false;
    }
    if (alert != other.alert || destination != other.destination || fullDiskAccessGuide != other.fullDiskAccessGuide)
        return false;
    if (spaceBack != other.spaceBack || spaceBackProgress != other.spaceBackProgress ||
        spaceBackTooLarge != other.spaceBackTooLarge || scanProgress != other.scanProgress)
        return false;
    // The cost of these grows with the number of entries, though vectors of different lengths are
    // told apart by length alone.
    if (changedFolders != other.changedFolders || changedSubtrees != other.changedSubtrees ||
        recentFolders != other.recentFolders || largestItemPaths != other.largestItemPaths ||
        volumes != other.volumes || suggestedFolders != other.suggestedFolders)
        return false;
    if (geometry != other.geometry || searchResults != other.searchResults || lastSearch != other.lastSearch ||
        largestItemsChanges != other.largestItemsChanges || keptScanChanges != other.keptScanChanges ||
        comparison != other.comparison)
        return false;
    // Nodes go through sameNodes rather than the optional's own !=, which would skip the shortcuts
    // for trees that share records.
    if (!sameNodes(root, other.root) || !sameNodes(previousScan, other.previousScan) ||
        !sameNodes(largestItemsFolder, other.largestItemsFolder))
        return false;
    // The settings read the shared storage, so they come last.
    return defaultDisplayDepth == other.defaultDisplayDepth &&
           folderAwaitingFullDiskAccess == other.folderAwaitingFullDiskAccess &&
           hasOfferedFullDiskAccess == other.hasOfferedFullDiskAccess &&
           hasLockedSelection == other.hasLockedSelection && isShowingLargestItems == other.isShowingLargestItems;
}

// Output follows the order of the calls below, which is not the declaration order. Two fields,
// rootGeneration and failedScanSave, are left out when there is nothing to print; other absent
// values are still printed under their names.
void Explorer::State::describe(FieldPrinter& p) const {
    // Reduces a tree to the path of its node, so a scan of any size takes one short entry.
    const auto nodeURL = [](const std::optional<FileNode>& node) {
        return node ? std::optional<std::string>(node->url().displayPath()) : std::nullopt;
    };
    const auto path = [](const std::optional<URL>& url) {
        return url ? std::optional<std::string>(url->displayPath()) : std::nullopt;
    };
    p.field("alert", alert).field("destination", destination).field("defaultDisplayDepth", defaultDisplayDepth);
    // The layout is reported only as present or absent, so two states with different layouts print
    // the same here.
    p.field("displayDepth", displayDepth).field("hasGeometry", geometry.has_value());
    // This URL is a shared setting, so it is read out of its handle before it can be formatted
    // like the plain URLs.
    p.field("folderAwaitingFullDiskAccess", path(folderAwaitingFullDiskAccess.get()));
    p.field("fullDiskAccessGuide", fullDiskAccessGuide).field("hasFullDiskAccess", hasFullDiskAccess);
    p.field("hasOfferedFullDiskAccess", hasOfferedFullDiskAccess).field("hasLockedSelection", hasLockedSelection);
    p.field("isScanningAgain", isScanningAgain).field("spaceBack", spaceBack);
    p.field("isShowingSpaceBack", isShowingSpaceBack).field("spaceBackProgress", spaceBackProgress);
    p.field("spaceBackTooLarge", spaceBackTooLarge).field("isRefreshing", isRefreshing);
    p.field("isRefreshResting", isRefreshResting).field("isWindowActive", isWindowActive);
    p.field("isShowingLargestItems", isShowingLargestItems).field("isSelectionLocked", isSelectionLocked);
    p.field("itemPath", itemPath).field("mapSize.width", mapSize.width).field("mapSize.height", mapSize.height);
    p.field("pointer", pointer ? std::optional<std::string>(std::to_string(pointer->x) + ", " + std::to_string(pointer->y))
                               : std::nullopt);
    p.field("liveResizeItemLimit", liveResizeItemLimit).field("quickLookURL", path(quickLookURL));
    // The changed folders come from ordered sets, so equal sets print in the same order however
    // they were filled.
    std::vector<std::string> folders, subtrees;
    for (const auto& url : changedFolders) folders.push_back(url.displayPath());
    for (const auto& url : changedSubtrees) subtrees.push_back(url.displayPath());
    std::vector<std::string> recentTitles;
    for (const auto& recent : recentFolders) recentTitles.push_back(recent.title);
    p.field("changedFolders", folders).field("changedSubtrees", subtrees).field("recentFolders", recentTitles);
    p.field("root", nodeURL(root));
    // An old and a refreshed tree of one folder print the same root path; the generation is
    // printed to help tell them apart.
    if (root) p.field("rootGeneration", root->tree()->generation());
    p.field("savedScanURL", path(savedScanURL)).field("scanBeingSaved", path(scanBeingSaved));
    if (failedScanSave) p.field("failedScanSave", failedScanSave->file.path() + ": " + failedScanSave->reason);
    p.field("comparison", comparison);
    p.field("previousScan", nodeURL(previousScan)).field("keptScanChanges", keptScanChanges);
    p.field("isSinceLastTimeDismissed", isSinceLastTimeDismissed).field("isKeptScanOutdated", isKeptScanOutdated);
    p.field("isResumingKeptScan", isResumingKeptScan).field("scanningFolder", path(scanningFolder));
    p.field("hasScanProgress", scanProgress.has_value()).field("largestItemPaths", largestItemPaths);
    p.field("largestItemsFolder", nodeURL(largestItemsFolder));
    p.field("hasLargestItemsChanges", largestItemsChanges.has_value()).field("highlightedKind", highlightedKind);
    p.field("sizeFilter", sizeFilter).field("ageFilter", ageFilter).field("isSearching", isSearching);
    // Prints none when there are no search results, which differs from 0, a search that matched
    // nothing. The first dereference opens the optional, and the arrow then reaches the shared
    // set.
    p.field("searchResultCount", searchResults ? std::optional<int>((*searchResults)->count()) : std::nullopt);
    p.field("hasLastSearch", lastSearch.has_value()).field("searchText", searchText);
    p.field("selectionFocusDepth", selectionFocusDepth).field("scannedVolumeURL", path(scannedVolumeURL));
    p.field("resolvedRootPath", resolvedRootPath ? *resolvedRootPath : std::string("none"));
    // Volumes are listed by path and suggested folders by title, so a change in their other
    // members does not show in the output.
    std::vector<std::string> volumeURLs;
    for (const auto& volume : volumes) volumeURLs.push_back(volume.url.displayPath());
    std::vector<std::string> suggestedTitles;
    for (const auto& suggested : suggestedFolders) suggestedTitles.push_back(suggested.title);
    p.field("volumes", volumeURLs).field("suggestedFolders", suggestedTitles);
    p.field("zoomPath", zoomPath).field("zoom", zoom);
}

} // namespace ormivale
