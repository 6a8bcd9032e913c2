#pragma once

#include "AppFeature/Explorer/Explorer.hpp"

#include "AppFeature/DiskSpace/FullDiskAccessGuide.hpp"
#include "AppFeature/DiskSpace/SpaceBackSubject.hpp"
#include "AppFeature/Explorer/AccessibleMapItems.hpp"
#include "AppFeature/Explorer/AgeFilter.hpp"
#include "AppFeature/Explorer/Comparison.hpp"
#include "AppFeature/Explorer/ExplorerAlert.hpp"
#include "AppFeature/Explorer/ExplorerDestination.hpp"
#include "AppFeature/Explorer/KeptScanChanges.hpp"
#include "AppFeature/Explorer/MapZoom.hpp"
#include "AppFeature/Explorer/SharedConst.hpp"
#include "AppFeature/Explorer/SizeFilter.hpp"
#include "AppFeature/Text/TextLocale.hpp"
#include "AppFeature/Portrait/PortraitSubject.hpp"
#include "Architecture/Composition/Presented.hpp"
#include "Architecture/Shared/Shared.hpp"
#include "Architecture/Shared/SharedStorage.hpp"
#include "Architecture/Testing/FieldPrinter.hpp"
#include "OrmivaleCore/Comparison/ScanChanges.hpp"
#include "OrmivaleCore/FileKinds/FileKind.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Geometry/Point.hpp"
#include "OrmivaleCore/Geometry/Rect.hpp"
#include "OrmivaleCore/Geometry/Size.hpp"
#include "OrmivaleCore/Home/HomeFolder.hpp"
#include "OrmivaleCore/Home/SuggestedFolder.hpp"
#include "OrmivaleCore/Recents/RecentFolder.hpp"
#include "OrmivaleCore/Scanning/ScanProgress.hpp"
#include "OrmivaleCore/Search/ItemFilter.hpp"
#include "OrmivaleCore/Search/ItemSearch.hpp"
#include "OrmivaleCore/Search/ItemSet.hpp"
#include "OrmivaleCore/Treemap/TreemapGeometry.hpp"
#include "OrmivaleCore/Volumes/Volume.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ormivale {

// The whole state of the main window as one value. Only the reducer changes it, on the main
// thread; views read it and its derived rules and send actions. Copies are cheap: trees are
// shared, large derived values (layout, search, comparison) are shared immutable values, and
// the settings kept across launches are handles that every copy shares.
//
// Index paths that go into the rules or come out of them run from the shown tree's root, never
// from the zoomed folder.
struct Explorer::State {
    // --- Presented features ---
    Presented<ExplorerAlert> alert;
    Presented<ExplorerDestination::State> destination;

    // --- Fields (declaration order is the order of equality) ---
    Shared<std::optional<int>> defaultDisplayDepth;       // setting "defaultDisplayDepth"
    std::optional<int> displayDepth;                       // folder levels drawn now; none: all
    std::optional<SharedConst<TreemapGeometry>> geometry; // set only by layOutMap()
    Shared<std::optional<URL>> folderAwaitingFullDiskAccess; // setting "folderAwaitingFullDiskAccess"
    Presented<ormivale::FullDiskAccessGuide::State> fullDiskAccessGuide;
    bool hasFullDiskAccess = false;
    Shared<bool> hasOfferedFullDiskAccess; // setting "hasOfferedFullDiskAccess"
    Shared<bool> hasLockedSelection;       // setting "hasLockedSelection"
    bool isScanningAgain = false;
    std::optional<MeasuredSpaceBack> spaceBack;
    bool isShowingSpaceBack = false;
    std::optional<SpaceBackProgress> spaceBackProgress;
    std::optional<SpaceBackSubject> spaceBackTooLarge;
    bool isRefreshing = false;
    bool isRefreshResting = false;
    bool isWindowActive = true;
    Shared<bool> isShowingLargestItems; // setting "isShowingLargestItems"
    bool isSelectionLocked = false;
    std::optional<IndexPath> itemPath; // the hovered or locked item
    Size mapSize;
    std::optional<Point> pointer; // in the map view; none when outside
    int64_t liveResizeItemLimit = 10'000;
    std::optional<URL> quickLookURL; // none while the preview is closed
    std::set<URL> changedFolders;
    std::set<URL> changedSubtrees;
    std::vector<RecentFolder> recentFolders;
    std::optional<FileNode> root;
    std::optional<URL> savedScanURL;
    std::optional<URL> scanBeingSaved; // the file a save writes now; none once it has ended
    // The last save of the scan that failed, until another save to its file starts: its file and
    // the sentence that told why, so that whoever waits for a save (a demo) learns its own
    // outcome, whatever other alert shows meanwhile.
    struct FailedScanSave {
        URL file;
        std::string reason;
        bool operator==(const FailedScanSave&) const = default;
    };
    std::optional<FailedScanSave> failedScanSave;
    std::optional<Comparison> comparison;
    std::optional<FileNode> previousScan;
    std::optional<KeptScanChanges> keptScanChanges;
    bool isSinceLastTimeDismissed = false;
    bool isKeptScanOutdated = false;
    bool isResumingKeptScan = false;
    std::optional<URL> scanningFolder; // a scan runs exactly while this is present
    std::optional<ScanProgress> scanProgress;
    std::vector<IndexPath> largestItemPaths;
    std::optional<FileNode> largestItemsFolder;
    std::optional<SharedConst<ScanChanges>> largestItemsChanges;
    std::optional<FileKind> highlightedKind;
    SizeFilter sizeFilter = SizeFilter::any;
    AgeFilter ageFilter = AgeFilter::any;
    bool isSearching = false;
    std::optional<SharedConst<ItemSet>> searchResults;
    std::optional<SharedConst<ItemSearch>> lastSearch;
    std::string searchText;
    std::optional<int> selectionFocusDepth; // the selection is itemPath cut to this many positions
    std::optional<URL> scannedVolumeURL;
    // The scanned folder with its links resolved, when the scan found it.
    std::optional<std::string> resolvedRootPath;
    std::vector<Volume> volumes;
    std::vector<SuggestedFolder> suggestedFolders;
    IndexPath zoomPath;
    std::optional<MapZoom> zoom;

    // --- Construction ---
    // The settings kept across launches live in `settings` (the settings file in the
    // application); the map is laid out at once.
    explicit State(std::shared_ptr<SharedStorage> settings, std::optional<FileNode> root = std::nullopt,
                   Size mapSize = {});
    // A state whose settings live in memory of its own, for tests and previews.
    State();

    bool isScanning() const { return scanningFolder.has_value(); }

    // --- Commands ---
    bool canPerform(Command command) const;
    std::set<Command> availableCommands() const;
    Command focusButtonCommand(FocusDirection direction) const;

    // --- Map layout, zoom and hit testing ---
    std::optional<FileNode> zoomedNode() const;
    std::vector<FileNode> zoomedFolders() const;
    void layOutMap();
    std::optional<EmptyMap> emptyMap() const;
    Size geometryScale() const;
    std::vector<Rect> frames(const IndexPath& along) const;
    std::optional<TreemapGeometry::Hit> hit(const std::optional<Point>& point) const;
    bool isOnFreeSpace(Point point) const;
    std::optional<IndexPath> largestItemPath() const;
    void zoomIn(const std::optional<Rect>& from);
    void zoomOut(const IndexPath& from);

    // --- Selection and tree replacement ---
    std::optional<IndexPath> selection() const;
    std::optional<FileNode> selectedNode() const;
    std::optional<IndexPath> largestItemsSelection() const;
    void select(const IndexPath& path);
    void selectItemUnderPointer();
    void previewSelection();
    // After the item at `removed` went to the Trash: shows the tree without it, staying zoomed
    // where possible. Nothing happens when the shown tree does not hold `removed`.
    void showTreeWithoutItemAt(const std::optional<FileNode>& tree, const URL& removed);
    // After a refresh: shows the new tree zoomed into the same folder.
    void showRefreshedTree(const FileNode& tree);
    // Shows a new tree zoomed into the item at `zoomURL` or its nearest enclosing folder; the
    // selected item and the preview follow by URL.
    void showTreeZoomedInto(const std::optional<FileNode>& tree, const std::optional<URL>& zoomURL);

    // --- Comparison and change texts ---
    std::optional<SharedConst<ScanChanges>> mapChanges() const;
    bool isShowingKeptScanChanges() const;
    std::optional<std::string> changeDescription(const FileNode& node, const TextLocale& locale = {}) const;
    // The summary of changes since the kept scan, measured against the shown tree as it is now.
    std::optional<KeptScanChanges> currentKeptScanChanges() const;
    std::optional<KeptScanChanges> sinceLastTime() const;
    std::string windowTitle() const;
    // `showName`, when given, is how the scanned folder's name is set into the subtitle.
    std::string windowSubtitle(const TextLocale& locale = {},
                               const std::function<std::string(const std::string&)>& showName = {}) const;

    // --- Filters, search and item lists ---
    static constexpr int accessibleItemLimit = 100;
    static constexpr int largestItemLimit = 50;
    bool hasFilters() const;
    ItemFilter itemFilter() const;
    AccessibleMapItems accessibleItems(const TextLocale& locale = {}) const;
    void listLargestItems();
    std::optional<IndexPath> pathAt(const std::optional<Point>& point) const;
    std::optional<URL> watchedFolder() const;
    std::optional<int64_t> expectedItemCount() const;
    bool canCompare() const;
    bool canSaveScan() const;
    bool canScanAgain() const;
    void keepChanges(const std::function<bool(const URL&)>& where);
    void addRecentFolder(const URL& folder, int limit, const RecentFolder::DisplayName& displayName);
    // "Searching…", the results' summary, or none.
    std::optional<std::string> searchStatus(const TextLocale& locale = {}) const;

    // --- Disk space and volumes ---
    std::optional<Volume> scannedVolume() const;
    std::optional<Volume> volume(const URL& containing) const;
    std::optional<int64_t> wholeDiskScanSize() const;
    // The scanned folder's name as titles and the path bar show it: a whole disk by its volume's
    // name, as Scan Disk lists it, rather than by the folder it is mounted on; any other folder
    // by its own name. Empty without a tree.
    std::string rootName() const;
    // The zoomed folder's name as shown: the root's by `rootName`. Empty without a tree.
    std::string zoomedName() const;
    std::optional<int64_t> unmappedSize() const;
    int64_t mapFreeSpace() const;
    std::optional<PortraitSubject> portraitSubject(const TextLocale& locale = {},
                                                   const HomeFolder& home = HomeFolder::current()) const;

    // --- Presented child features ---
    bool canSharePortrait() const;
    bool isShowingPortrait() const;
    bool isShowingUnreadableFolders() const;
    void closeScanPopovers();
    void openFullDiskAccessGuide();

    // --- Space back (the field `spaceBack` holds the name, so the rule is `spaceBackOf`) ---
    std::optional<SpaceBackSubject> spaceBackSubject() const;
    bool isTooLargeToMeasure(const FileNode& node) const;
    std::optional<SpaceBack> spaceBackOf(const FileNode& node) const;

    // Every field equal, trees compared by identity and generation before their contents.
    bool operator==(const State& other) const;
    void describe(FieldPrinter& printer) const;
};

// --- Rules on single values ---

// The item at `url` in the tree under `root`, or its nearest enclosing folder the tree holds;
// none for a URL outside `root`.
std::optional<IndexPath> pathToNearest(const FileNode& root, const URL& url);
// Whether two nodes name equal items: the same item of the same tree, or of trees sharing their
// columns, decided without a walk; otherwise the same URL and contents.
bool isSameFileNode(const FileNode& a, const FileNode& b);
// "1 item", "12,345 items"; none for a file, an unreadable folder or a mount point.
std::optional<std::string> formattedItemCount(const FileNode& node, const TextLocale& locale = {});
// What kind of thing the item is ("Images", "Mostly video", "App, mostly images").
std::string kindDescription(const FileNode& node);
// "No items match", "1 item matches, 12 MB", "12,345 items match, 3 GB".
std::string summary(const ItemSet& items, const TextLocale& locale = {});

} // namespace ormivale
