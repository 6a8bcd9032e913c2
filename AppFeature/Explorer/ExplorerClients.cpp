/*
 * Builds the explorer's full set of clients in two variants, one for the running app and one for
 * tests. Both fill the same fields in the same order, because designated initializers must follow
 * the order in which the members are declared. A new client therefore goes at the matching place
 * in both functions.
 */
#include "AppFeature/Explorer/Explorer.hpp"

namespace ormivale {

Explorer Explorer::liveValue() {
    // The empty braces value-initialize the calendar, where the test variant names one outright.
    return Explorer{
        .accessibilityAnnouncer = AccessibilityAnnouncer::liveValue(),
        .appLocation = AppLocation::liveValue(),
        .calendar = {},
        .clock = Clock::live(),
        .date = DateGenerator::live(),
        .fileActions = FileActions::liveValue(),
        .fileScanner = FileScanner::liveValue(),
        .folderPicker = FolderPicker::liveValue(),
        .folderWatcher = FolderWatcher::live(),
        .hiddenSpaceDetail = HiddenSpaceDetail::liveValue(),
        .portraitExport = PortraitExport::liveValue(),
        .privacySettings = PrivacySettings::liveValue(),
        .recentFolders = RecentFolders::liveValue(),
        .savedScanFiles = SavedScanFiles::liveValue(),
        .spaceBackClient = SpaceBackClient::live(),
        .scanCache = ScanCache::liveValue(),
        .suggestedFolders = SuggestedFolders::liveValue(),
        .volumeClient = VolumeClient::liveValue(),
    };
}

// Mixes testValue() clients with unimplemented() ones. The calendar is fixed to UTC, so results
// that use it don't depend on the time zone of the machine running the tests.
Explorer Explorer::testValue() {
    return Explorer{
        .accessibilityAnnouncer = AccessibilityAnnouncer::testValue(),
        .appLocation = AppLocation::unimplemented(),
        .calendar = "UTC",
        .clock = Clock::unimplemented(),
        .date = DateGenerator::unimplemented(),
        .fileActions = FileActions::testValue(),
        .fileScanner = FileScanner::unimplemented(),
        .folderPicker = FolderPicker::testValue(),
        .folderWatcher = FolderWatcher::unimplemented(),
        .hiddenSpaceDetail = HiddenSpaceDetail::testValue(),
        .portraitExport = PortraitExport::testValue(),
        .privacySettings = PrivacySettings::unimplemented(),
        .recentFolders = RecentFolders::testValue(),
        .savedScanFiles = SavedScanFiles::testValue(),
        .spaceBackClient = SpaceBackClient::unimplemented(),
        .scanCache = ScanCache::testValue(),
        .suggestedFolders = SuggestedFolders::testValue(),
        .volumeClient = VolumeClient::unimplemented(),
    };
}

} // namespace ormivale
