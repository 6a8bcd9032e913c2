/*
 * Builds the explorer and the states that the reducer tests start from. The quiet explorer's
 * clients answer with empty or fixed values, or write what they were given into the shared
 * Recorded. The states build on one another: an empty window, then one showing the data tree, then
 * one with a locked selection.
 */
#include "ReducerFixtures.hpp"

#include "../ExplorerFixtures.hpp"

namespace ormivale {
// The header declares this instantiation extern, so the test files rely on the one made here and
// would fail to link without it.
template class TestStore<Explorer>;
} // namespace ormivale

namespace ormivale::testing {

// The bytes follow from the items at 1000 each, so progress(5) has 5 items and 5000 bytes.
ScanProgress progress(int64_t items) {
    ScanProgress value;
    value.itemCount = items;
    value.byteCount = items * 1000;
    return value;
}

Explorer quietExplorer(const TestClock& clock, const std::shared_ptr<Recorded>& recorded) {
    Explorer explorer = Explorer::testValue();
    explorer.clock = clock.client();
    explorer.date = DateGenerator::constant(marchFifth());
    // The closure shares ownership of recorded, so an effect can still write after the caller has
    // let go of it; the lock covers effects that run on other threads.
    explorer.accessibilityAnnouncer.announce = [recorded](const std::string& message) {
        std::lock_guard lock(recorded->mutex);
        recorded->announcements.push_back(message);
    };
    explorer.scanCache.load = [](const URL&) { return std::optional<SavedScan>(); };
    explorer.scanCache.save = [recorded](const SavedScan& scan) {
        std::lock_guard lock(recorded->mutex);
        recorded->kept.push_back(scan);
    };
    explorer.folderWatcher.changes = [recorded](const URL& folder, std::chrono::nanoseconds, std::stop_token) {
        std::lock_guard lock(recorded->mutex);
        recorded->watched.push_back(folder);
        // The folder is noted first and the stream then ends without a change, so no watch stays
        // open to hold up a test.
        return AsyncStream<ChangedFolders>::finished();
    };
    explorer.recentFolders.add = [recorded](const URL& folder) {
        std::lock_guard lock(recorded->mutex);
        recorded->recents.push_back(folder);
    };
    explorer.recentFolders.maximumCount = [] { return 10; };
    explorer.recentFolders.displayName = [](const std::string& path) { return URL::fileURL(path).lastPathComponent(); };
    explorer.volumeClient.mountedVolumes = [] { return std::vector<Volume>(); };
    explorer.privacySettings.wouldMissProtectedFolders = [](const URL&) { return false; };
    explorer.privacySettings.canGrantFullDiskAccess = [] { return true; };
    explorer.fileScanner.readContentKinds = [](const FileNode&, std::stop_token) { return std::optional<FileNode>(); };
    explorer.fileScanner.isDirectory = [](const std::string&) { return std::optional<bool>(true); };
    return explorer;
}

Explorer::State emptyWindow() {
    Explorer::State state;
    state.mapSize = {400, 300};
    return state;
}

// The sizes add up to 8000 for trip, 10000 for photos, 2500 for music and 14000 for the whole
// tree.
FileNode dataTree() {
    return makeTree("/data",
                    folder("data", {folder("photos", {folder("trip", {file("a.jpg", 5000), file("b.jpg", 3000)}),
                                                      file("c.jpg", 2000)}),
                                    folder("music", {file("song.mp3", 2500)}), file("notes.txt", 1500)}));
}

Explorer::State showingData(IndexPath zoomPath) {
    Explorer::State state = emptyWindow();
    state.root = dataTree();
    // The zoom is set before layOutMap so that the geometry is made for the zoomed folder.
    state.zoomPath = std::move(zoomPath);
    state.layOutMap();
    return state;
}

Explorer::State lockedInData(IndexPath path, IndexPath zoomPath) {
    Explorer::State state = showingData(std::move(zoomPath));
    // The selection fields are set directly, after the layout, and selectionFocusDepth keeps its
    // default.
    state.isSelectionLocked = true;
    state.itemPath = std::move(path);
    return state;
}

} // namespace ormivale::testing
