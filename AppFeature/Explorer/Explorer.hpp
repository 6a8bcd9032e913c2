#pragma once

#include "AppFeature/DiskSpace/FullDiskAccessGuide.hpp"
#include "AppFeature/DiskSpace/SpaceBackSubject.hpp"
#include "AppFeature/Explorer/AgeFilter.hpp"
#include "AppFeature/Explorer/AnyError.hpp"
#include "AppFeature/Explorer/ExplorerAlert.hpp"
#include "AppFeature/Explorer/ExplorerDestination.hpp"
#include "AppFeature/Explorer/KeptScanChanges.hpp"
#include "AppFeature/Explorer/SharedConst.hpp"
#include "AppFeature/Explorer/SizeFilter.hpp"
#include "AppFeature/Services/AccessibilityAnnouncer.hpp"
#include "AppFeature/Services/FileActions.hpp"
#include "AppFeature/Services/FolderPicker.hpp"
#include "AppFeature/Services/OpenError.hpp"
#include "AppFeature/Services/PortraitExport.hpp"
#include "AppFeature/Services/SavedScanFiles.hpp"
#include "AppFeature/Services/ScanCache.hpp"
#include "Architecture/Composition/PresentationAction.hpp"
#include "Architecture/Effects/Effect.hpp"
#include "Architecture/Timing/Clock.hpp"
#include "Architecture/Timing/DateGenerator.hpp"
#include "OrmivaleCore/AppLocation/AppLocation.hpp"
#include "OrmivaleCore/AppLocation/AppMisplacement.hpp"
#include "OrmivaleCore/Comparison/ScanChanges.hpp"
#include "OrmivaleCore/DiskSpace/SpaceBack.hpp"
#include "OrmivaleCore/DiskSpace/SpaceBackClient.hpp"
#include "OrmivaleCore/FileKinds/FileKind.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Geometry/Point.hpp"
#include "OrmivaleCore/Geometry/Size.hpp"
#include "OrmivaleCore/Home/SuggestedFolders.hpp"
#include "OrmivaleCore/Privacy/PrivacySettings.hpp"
#include "OrmivaleCore/Recents/RecentFolders.hpp"
#include "OrmivaleCore/SavedScans/SavedScan.hpp"
#include "OrmivaleCore/Scanning/ChangedFolders.hpp"
#include "OrmivaleCore/Scanning/FileScanner.hpp"
#include "OrmivaleCore/Scanning/FolderWatcher.hpp"
#include "OrmivaleCore/Scanning/ScanProgress.hpp"
#include "OrmivaleCore/Search/ItemSearch.hpp"
#include "OrmivaleCore/Volumes/Volume.hpp"
#include "OrmivaleCore/Volumes/VolumeClient.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ormivale {

// The explorer window: its whole state (`State`, in ExplorerState.hpp), the vocabulary of what
// happens to it (`Action`), its commands, and one `reduce` that turns each action into a change
// of the state and into effects. The value holds nothing but the clients its effects reach the
// world through: the live ones in the application, fakes in tests.
struct Explorer {
    struct State;

    // --- Dependency clients ---
    AccessibilityAnnouncer accessibilityAnnouncer;
    AppLocation appLocation;
    // The time zone whose calendar counts the age filter's dates back; empty: the current one.
    std::string calendar;
    // Search delay, resize settle delay, rest between refreshes, time limit of a catch-up.
    Clock clock;
    DateGenerator date;
    FileActions fileActions;
    FileScanner fileScanner;
    FolderPicker folderPicker;
    FolderWatcher folderWatcher;
    // The "Not in this map" panel's feature with its own clients.
    HiddenSpaceDetail hiddenSpaceDetail;
    PortraitExport portraitExport;
    PrivacySettings privacySettings;
    RecentFolders recentFolders;
    SavedScanFiles savedScanFiles;
    SpaceBackClient spaceBackClient;
    ScanCache scanCache;
    SuggestedFolders suggestedFolders;
    VolumeClient volumeClient;

    // The clients of the application.
    static Explorer liveValue();
    // Every client reports the members a test did not set.
    static Explorer testValue();

    // --- Small values the actions and the state carry ---

    // The eleven commands on the map and its selection, in menu order (see `allCommands`).
    enum class Command {
        displayFocusDown,
        displayFocusUp,
        copyPath,
        moveToTrash,
        open,
        quickLook,
        reveal,
        selectionFocusDown,
        selectionFocusUp,
        zoomIn,
        zoomOut,
    };
    static constexpr std::array<Command, 11> allCommands = {
        Command::displayFocusDown, Command::displayFocusUp,     Command::copyPath,         Command::moveToTrash,
        Command::open,             Command::quickLook,          Command::reveal,           Command::selectionFocusDown,
        Command::selectionFocusUp, Command::zoomIn,             Command::zoomOut,
    };

    // "Down" is deeper: one more level drawn, or the selection one level deeper.
    enum class FocusDirection { down, up };

    enum class ArrowKey { down, left, right, up };

    // What five actions of the window ask for, performed in one place: reading a saved scan to
    // compare with, confirming a move to the Trash, showing a changed place, choosing a saved scan
    // to compare with and showing the changes since the last scan.
    struct Request {
        enum class Kind { compareWith, moveToTrash, showChangedPlace, compare, showChanges };
        Kind kind = Kind::compare;
        std::optional<URL> url; // the saved-scan file, the item to move or the changed place

        static Request compareWith(URL file) { return {Kind::compareWith, std::move(file)}; }
        static Request moveToTrash(URL item) { return {Kind::moveToTrash, std::move(item)}; }
        static Request showChangedPlace(URL place) { return {Kind::showChangedPlace, std::move(place)}; }
        static Request compare() { return {Kind::compare, std::nullopt}; }
        static Request showChanges() { return {Kind::showChanges, std::nullopt}; }
        bool operator==(const Request&) const = default;
    };

    // Why the zoomed folder draws nothing (`protected` is a C++ keyword, hence `protected_`).
    struct EmptyMap {
        enum class Case { onlyEmptyItems, noItems, unreadable, protected_ };
        Case kind = Case::noItems;
        int64_t count = 0; // the folder's children, for `onlyEmptyItems`; 0 otherwise

        static EmptyMap onlyEmptyItems(int64_t count) { return {Case::onlyEmptyItems, count}; }
        static EmptyMap noItems() { return {Case::noItems, 0}; }
        static EmptyMap unreadable() { return {Case::unreadable, 0}; }
        static EmptyMap protected_() { return {Case::protected_, 0}; }
        bool operator==(const EmptyMap&) const = default;
    };

    // The names of long-running effects: a new one cancels the one in flight with the same name
    // (for `watch`, the same folder).
    struct CancelID {
        enum class Kind {
            watch,
            compare,
            keptScanChanges,
            recentFolders,
            refresh,
            refreshRest,
            resize,
            scan,
            search,
            spaceBack,
            volumes,
        };
        Kind kind = Kind::scan;
        std::optional<URL> folder; // the watched folder, for `watch` only

        // Spellings of one folder ("/a/b", "/a/./b/") name one watch.
        static CancelID watch(const URL& folder) { return {Kind::watch, folder.standardized().withDirectoryFlag(true)}; }
        static const CancelID compare;
        static const CancelID keptScanChanges;
        static const CancelID recentFolders;
        static const CancelID refresh;
        static const CancelID refreshRest;
        static const CancelID resize;
        static const CancelID scan;
        static const CancelID search;
        static const CancelID spaceBack;
        static const CancelID volumes;

        bool operator==(const CancelID&) const = default;
    };

    // Deleting more items than this is not measured.
    static constexpr int64_t spaceBackItemLimit = 4'000'000;

    // --- Actions: user actions from the map and its keyboard ---
    struct AccessibilityItemActivated {
        IndexPath path;
        bool operator==(const AccessibilityItemActivated&) const = default;
    };
    struct AccessibilityItemFocused {
        IndexPath path;
        bool operator==(const AccessibilityItemFocused&) const = default;
    };
    struct ArrowKeyPressed {
        ArrowKey key;
        bool operator==(const ArrowKeyPressed&) const = default;
    };
    struct CommandInvoked {
        Command command;
        bool operator==(const CommandInvoked&) const = default;
    };
    struct FocusButtonTapped {
        FocusDirection direction;
        bool operator==(const FocusButtonTapped&) const = default;
    };
    struct PathBarFolderTapped {
        int depth = 0; // the position of the folder in the zoomed path
        bool operator==(const PathBarFolderTapped&) const = default;
    };
    struct SelectionLockToggled {
        bool operator==(const SelectionLockToggled&) const = default;
    };
    struct TreemapClicked {
        Point point;
        bool operator==(const TreemapClicked&) const = default;
    };
    struct TreemapHovered {
        std::optional<Point> point; // none: the pointer left the map
        bool operator==(const TreemapHovered&) const = default;
    };
    struct TreemapResized {
        Size size;
        bool operator==(const TreemapResized&) const = default;
    };
    struct TreemapScrolled {
        FocusDirection direction;
        bool operator==(const TreemapScrolled&) const = default;
    };
    struct TreemapSecondaryClicked {
        Point point;
        bool operator==(const TreemapSecondaryClicked&) const = default;
    };

    // --- User actions from the window, its panels and the menus ---
    struct ClearRecentFoldersMenuItemChosen {
        bool operator==(const ClearRecentFoldersMenuItemChosen&) const = default;
    };
    struct FolderChosen {
        URL folder;
        bool operator==(const FolderChosen&) const = default;
    };
    struct FullDiskAccessButtonTapped {
        bool operator==(const FullDiskAccessButtonTapped&) const = default;
    };
    struct HiddenSpaceButtonTapped {
        bool operator==(const HiddenSpaceButtonTapped&) const = default;
    };
    struct AgeFilterChosen {
        AgeFilter filter;
        bool operator==(const AgeFilterChosen&) const = default;
    };
    struct FiltersCleared {
        bool operator==(const FiltersCleared&) const = default;
    };
    struct LargestItemActivated {
        IndexPath path;
        bool operator==(const LargestItemActivated&) const = default;
    };
    // `for` is a C++ keyword: every answer's `for` label is `for_`.
    struct LargestItemMenuItemChosen {
        Command command;
        IndexPath for_;
        bool operator==(const LargestItemMenuItemChosen&) const = default;
    };
    struct LargestItemSelected {
        std::optional<IndexPath> path; // none: the list lost its selection
        bool operator==(const LargestItemSelected&) const = default;
    };
    struct LargestItemsAppeared {
        bool operator==(const LargestItemsAppeared&) const = default;
    };
    struct LegendKindTapped {
        FileKind kind;
        bool operator==(const LegendKindTapped&) const = default;
    };
    struct OfferedFolderChosen {
        URL folder;
        bool operator==(const OfferedFolderChosen&) const = default;
    };
    struct OpenScanMenuItemChosen {
        bool operator==(const OpenScanMenuItemChosen&) const = default;
    };
    struct ScanAgainButtonTapped {
        bool operator==(const ScanAgainButtonTapped&) const = default;
    };
    struct ScanButtonTapped {
        bool operator==(const ScanButtonTapped&) const = default;
    };
    struct SearchTextChanged {
        std::string text;
        bool operator==(const SearchTextChanged&) const = default;
    };
    // Return in the search field: lock the largest match, showing it on the map.
    struct SearchSubmitted {
        bool operator==(const SearchSubmitted&) const = default;
    };
    struct SizeFilterChosen {
        SizeFilter filter;
        bool operator==(const SizeFilterChosen&) const = default;
    };
    struct StopScanButtonTapped {
        bool operator==(const StopScanButtonTapped&) const = default;
    };
    struct ChangedPlaceTapped {
        URL place;
        bool operator==(const ChangedPlaceTapped&) const = default;
    };
    struct SinceLastTimeCloseButtonTapped {
        bool operator==(const SinceLastTimeCloseButtonTapped&) const = default;
    };
    struct ShowChangesButtonTapped {
        bool operator==(const ShowChangesButtonTapped&) const = default;
    };
    struct SaveScanMenuItemChosen {
        bool operator==(const SaveScanMenuItemChosen&) const = default;
    };
    struct PortraitMenuItemChosen {
        bool operator==(const PortraitMenuItemChosen&) const = default;
    };
    struct PortraitCopyImageButtonTapped {
        std::vector<uint8_t> png;
        bool operator==(const PortraitCopyImageButtonTapped&) const = default;
    };
    struct PortraitSaveImageButtonTapped {
        std::vector<uint8_t> png;
        bool operator==(const PortraitSaveImageButtonTapped&) const = default;
    };
    struct CompareMenuItemChosen {
        bool operator==(const CompareMenuItemChosen&) const = default;
    };
    struct UnreadableFoldersButtonTapped {
        bool operator==(const UnreadableFoldersButtonTapped&) const = default;
    };
    struct URLsDropped {
        std::vector<URL> urls;
        bool operator==(const URLsDropped&) const = default;
    };
    // An item opened from outside the window (at start, by a later start or by the desktop)
    // that can't be scanned or opened; the error names it and says why.
    struct OpenedItemRefused {
        AnyError error;
        bool operator==(const OpenedItemRefused&) const = default;
    };

    // --- User actions from the application shell ---
    struct AppLaunched {
        bool operator==(const AppLaunched&) const = default;
    };
    struct WindowActivityChanged {
        bool isActive = true;
        bool operator==(const WindowActivityChanged&) const = default;
    };

    // --- Bindings: a view shows a value and sends the new one instead of writing the state ---
    struct SpaceBackPresentationChanged {
        bool isPresented = false;
        bool operator==(const SpaceBackPresentationChanged&) const = default;
    };
    struct SpaceBackSubjectChanged {
        std::optional<SpaceBackSubject> subject;
        bool operator==(const SpaceBackSubjectChanged&) const = default;
    };
    struct LargestItemsPresentationChanged {
        bool isPresented = false;
        bool operator==(const LargestItemsPresentationChanged&) const = default;
    };
    struct QuickLookURLChanged {
        std::optional<URL> url; // none: the preview was closed
        bool operator==(const QuickLookURLChanged&) const = default;
    };
    struct PortraitPresentationChanged {
        bool isPresented = false;
        bool operator==(const PortraitPresentationChanged&) const = default;
    };
    struct UnreadableFoldersPresentationChanged {
        bool isPresented = false;
        bool operator==(const UnreadableFoldersPresentationChanged&) const = default;
    };

    // --- Presented features: a child's action, or the dismissal ---
    struct Alert {
        PresentationAction<ExplorerAlert::Action> action;
        bool operator==(const Alert&) const = default;
    };
    struct Destination {
        PresentationAction<ExplorerDestination::Action> action;
        bool operator==(const Destination&) const = default;
    };
    // Shadows the guide's own type inside Explorer: write `ormivale::FullDiskAccessGuide` there.
    struct FullDiskAccessGuide {
        PresentationAction<ormivale::FullDiskAccessGuide::Action> action;
        bool operator==(const FullDiskAccessGuide&) const = default;
    };

    // --- Responses of the reducer's own effects ---
    struct AppMisplaced {
        AppMisplacement misplacement;
        bool operator==(const AppMisplaced&) const = default;
    };
    struct ClearKeptScansFailed {
        AnyError error;
        bool operator==(const ClearKeptScansFailed&) const = default;
    };
    struct ContentKindsRead {
        FileNode root;
        bool operator==(const ContentKindsRead&) const = default;
    };
    struct FoldersChanged {
        ChangedFolders changes;
        bool operator==(const FoldersChanged&) const = default;
    };
    struct SpaceBackProgressed {
        int64_t read = 0;
        SpaceBackSubject for_;
        bool operator==(const SpaceBackProgressed&) const = default;
    };
    struct SpaceBackTooLarge {
        SpaceBackSubject subject;
        bool operator==(const SpaceBackTooLarge&) const = default;
    };
    struct SpaceBackResponse {
        std::optional<SpaceBack> spaceBack; // none: the item cannot be measured
        SpaceBackSubject for_;
        bool operator==(const SpaceBackResponse&) const = default;
    };
    struct ItemRemoved {
        URL url;
        FileNode from;                   // the root the removal was computed on
        std::optional<FileNode> leaving; // the new tree's root; none when the root was removed
        bool operator==(const ItemRemoved&) const = default;
    };
    struct MoveToApplicationsFailed {
        AnyError error;
        bool operator==(const MoveToApplicationsFailed&) const = default;
    };
    // The item to confirm, read from the disk once Move to Trash was asked for.
    struct TrashIdentityRead {
        URL url;
        Expected<TrashIdentity, AnyError> identity;
        bool operator==(const TrashIdentityRead&) const = default;
    };
    struct MoveToTrashResponse {
        Expected<URL, AnyError> result; // the URL moved
        bool operator==(const MoveToTrashResponse&) const = default;
    };
    struct OpenFailed {
        OpenError error;
        bool operator==(const OpenFailed&) const = default;
    };
    // Copy Path put the item's path on the clipboard.
    struct PathCopied {
        URL url;
        std::string name;
        bool operator==(const PathCopied&) const = default;
    };
    struct OpenScanFailed {
        AnyError error;
        bool operator==(const OpenScanFailed&) const = default;
    };
    struct RecentFoldersResponse {
        std::vector<URL> folders;
        bool operator==(const RecentFoldersResponse&) const = default;
    };
    struct ScanAgainFolderConfirmed {
        URL folder;
        bool operator==(const ScanAgainFolderConfirmed&) const = default;
    };
    struct ScanProgressed {
        ScanProgress progress;
        bool operator==(const ScanProgressed&) const = default;
    };
    struct ScanResponse {
        Expected<FileNode, AnyError> result; // the finished tree's root
        // The tree's folder with its links resolved, found off the main thread: a slow mount
        // must not hold up the window.
        std::optional<std::string> resolvedPath = std::nullopt;
        bool operator==(const ScanResponse&) const = default;
    };
    struct SearchResponse {
        SharedConst<ItemSearch> search;
        // Return was pressed in the search field before the results came: they lock their largest match.
        bool locksLargestMatch = false;
        // A person changed what is searched for: how many match is told to a screen reader.
        bool tellsMatches = false;
        bool operator==(const SearchResponse&) const = default;
    };
    struct TreeRefreshed {
        std::optional<FileNode> root; // none: the refresh failed
        std::set<URL> folders;
        std::set<URL> subtrees;
        FileNode from;
        std::chrono::nanoseconds took{0};
        bool operator==(const TreeRefreshed&) const = default;
    };
    struct SavedScanFileChosen {
        URL file;
        bool operator==(const SavedScanFileChosen&) const = default;
    };
    struct SavedScanOpened {
        SavedScan scan;
        URL from;
        bool operator==(const SavedScanOpened& other) const {
            return isSameSavedScan(scan, other.scan) && from == other.from;
        }
    };
    struct KeptScanOpened {
        SavedScan scan;
        std::optional<std::string> resolvedPath = std::nullopt; // as in ScanResponse
        bool operator==(const KeptScanOpened& other) const {
            return isSameSavedScan(scan, other.scan) && resolvedPath == other.resolvedPath;
        }
    };
    struct KeptScanOutdated {
        bool operator==(const KeptScanOutdated&) const = default;
    };
    struct KeptScanChangesFound {
        KeptScanChanges changes;
        FileNode for_; // the root the summary was made for
        bool operator==(const KeptScanChangesFound&) const = default;
    };
    struct PortraitSaveFailed {
        AnyError error;
        bool operator==(const PortraitSaveFailed&) const = default;
    };
    struct ComparisonFileChosen {
        URL file;
        bool operator==(const ComparisonFileChosen&) const = default;
    };
    struct ComparisonOpened {
        SavedScan scan;
        URL from;
        bool operator==(const ComparisonOpened& other) const {
            return isSameSavedScan(scan, other.scan) && from == other.from;
        }
    };
    struct ComparisonFailed {
        AnyError error;
        bool operator==(const ComparisonFailed&) const = default;
    };
    struct ChangesFound {
        SharedConst<ScanChanges> changes;
        bool operator==(const ChangesFound&) const = default;
    };
    struct SaveScanDestinationChosen {
        URL file;
        bool operator==(const SaveScanDestinationChosen&) const = default;
    };
    struct SaveScanFailed {
        URL file;
        AnyError error;
        bool operator==(const SaveScanFailed&) const = default;
    };
    struct ScanSaved {
        URL file;
        bool operator==(const ScanSaved&) const = default;
    };
    struct VolumesResponse {
        std::vector<Volume> volumes;
        bool operator==(const VolumesResponse&) const = default;
    };

    // --- Ticks of the reducer's own timers ---
    struct RefreshRested {
        bool operator==(const RefreshRested&) const = default;
    };
    struct ResizeSettled {
        bool operator==(const ResizeSettled&) const = default;
    };

    using Action = std::variant<
        // map and keyboard
        AccessibilityItemActivated, AccessibilityItemFocused, ArrowKeyPressed, CommandInvoked, FocusButtonTapped,
        PathBarFolderTapped, SelectionLockToggled, TreemapClicked, TreemapHovered, TreemapResized, TreemapScrolled,
        TreemapSecondaryClicked,
        // window, panels, menus
        ClearRecentFoldersMenuItemChosen, FolderChosen, FullDiskAccessButtonTapped, HiddenSpaceButtonTapped,
        AgeFilterChosen, FiltersCleared, LargestItemActivated, LargestItemMenuItemChosen, LargestItemSelected,
        LargestItemsAppeared, LegendKindTapped, OfferedFolderChosen, OpenScanMenuItemChosen, ScanAgainButtonTapped,
        ScanButtonTapped, SearchTextChanged, SearchSubmitted, SizeFilterChosen, StopScanButtonTapped, ChangedPlaceTapped,
        SinceLastTimeCloseButtonTapped, ShowChangesButtonTapped, SaveScanMenuItemChosen, PortraitMenuItemChosen,
        PortraitCopyImageButtonTapped, PortraitSaveImageButtonTapped, CompareMenuItemChosen,
        UnreadableFoldersButtonTapped, URLsDropped, OpenedItemRefused,
        // application shell
        AppLaunched, WindowActivityChanged,
        // bindings
        SpaceBackPresentationChanged, SpaceBackSubjectChanged, LargestItemsPresentationChanged, QuickLookURLChanged,
        PortraitPresentationChanged, UnreadableFoldersPresentationChanged,
        // presented features
        Alert, Destination, FullDiskAccessGuide,
        // effect responses
        AppMisplaced, ClearKeptScansFailed, ContentKindsRead, FoldersChanged, SpaceBackProgressed, SpaceBackTooLarge,
        SpaceBackResponse, ItemRemoved, MoveToApplicationsFailed, MoveToTrashResponse, TrashIdentityRead, OpenFailed, PathCopied, OpenScanFailed,
        RecentFoldersResponse, ScanAgainFolderConfirmed, ScanProgressed, ScanResponse, SearchResponse, TreeRefreshed,
        SavedScanFileChosen, SavedScanOpened, KeptScanOpened, KeptScanOutdated, KeptScanChangesFound,
        PortraitSaveFailed, ComparisonFileChosen, ComparisonOpened, ComparisonFailed, ChangesFound,
        SaveScanDestinationChosen, SaveScanFailed, ScanSaved, VolumesResponse,
        // timers
        RefreshRested, ResizeSettled>;

    // The reduce function inside the watcher of the selection lock and the three presentations
    // (the alert, `destination` and the Full Disk Access guide).
    Effect<Action> reduce(State& state, const Action& action) const;

private:
    static bool isSameSavedScan(const SavedScan& a, const SavedScan& b) {
        return a.root() == b.root() && a.date() == b.date() && a.scanTime() == b.scanTime();
    }
};

inline const Explorer::CancelID Explorer::CancelID::compare{Kind::compare, std::nullopt};
inline const Explorer::CancelID Explorer::CancelID::keptScanChanges{Kind::keptScanChanges, std::nullopt};
inline const Explorer::CancelID Explorer::CancelID::recentFolders{Kind::recentFolders, std::nullopt};
inline const Explorer::CancelID Explorer::CancelID::refresh{Kind::refresh, std::nullopt};
inline const Explorer::CancelID Explorer::CancelID::refreshRest{Kind::refreshRest, std::nullopt};
inline const Explorer::CancelID Explorer::CancelID::resize{Kind::resize, std::nullopt};
inline const Explorer::CancelID Explorer::CancelID::scan{Kind::scan, std::nullopt};
inline const Explorer::CancelID Explorer::CancelID::search{Kind::search, std::nullopt};
inline const Explorer::CancelID Explorer::CancelID::spaceBack{Kind::spaceBack, std::nullopt};
inline const Explorer::CancelID Explorer::CancelID::volumes{Kind::volumes, std::nullopt};

// --- The command table: the one source of titles, shortcuts and help texts ---
// The menu title ("Zoom In", "Show in File Manager").
std::string_view title(Explorer::Command command);
// The shortcut in Qt's portable text form ("Ctrl+Alt+]", "Delete").
std::string_view keyboardShortcut(Explorer::Command command);
// One sentence naming the shortcut, or two for the commands that need a locked selection.
std::string_view help(Explorer::Command command);

} // namespace ormivale

template <>
struct std::hash<ormivale::Explorer::CancelID> {
    size_t operator()(const ormivale::Explorer::CancelID& id) const noexcept {
        size_t hash = std::hash<int>{}(static_cast<int>(id.kind));
        if (id.folder) hash ^= std::hash<std::string>{}(id.folder->path()) + 0x9e3779b97f4a7c15ULL + (hash << 6);
        return hash;
    }
};

#include "AppFeature/Explorer/ExplorerState.hpp"
