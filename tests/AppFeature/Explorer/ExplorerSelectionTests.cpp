/*
 * Checks how Explorer::State keeps its zoom, selection, lock, focus depth and preview consistent
 * while the pointer moves, items are selected and the tree is replaced. Positions are stored as
 * index paths, which are valid for one tree only, because a changed size can reorder siblings.
 * When a new tree arrives, the state therefore has to find the old places again by URL, falling
 * back to a surviving ancestor for the zoom and to nothing for a lost selection or preview.
 */
#include "AppFeature/Explorer/Explorer.hpp"
#include "ExplorerFixtures.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::Item;
using testing::makeTree;
using testing::pathOf;

URL urlOf(const std::string& path) { return URL::fileURL(path); }

// /data: photos (2024: a.jpg 600, b.jpg 200; c.jpg 300), music (song.mp3 400), notes.txt 100.
Item selectionSampleItem(int64_t aSize = 600, bool withMusic = true, bool with2024 = true) {
    std::vector<Item> photos = {file("c.jpg", 300)};
    if (with2024) photos.push_back(folder("2024", {file("a.jpg", aSize), file("b.jpg", 200)}));
    std::vector<Item> top = {folder("photos", photos), file("notes.txt", 100)};
    if (withMusic) top.push_back(folder("music", {file("song.mp3", 400)}));
    return folder("data", top);
}

Explorer::State selectionStateWith(const FileNode& root) {
    return Explorer::State(std::make_shared<InMemorySharedStorage>(), root, Size{800, 600});
}

// The selection is the first depth indices of itemPath, so {2, 0, 5} at depth 2 gives {2, 0}.
// Depth 0 gives the empty path, which is the root and not the same as no selection. A depth beyond
// the path's length, such as 7, leaves it whole.
TEST(ExplorerSelection, FocusDepthCutsTheSelection) {
    const struct {
        std::optional<IndexPath> itemPath;
        std::optional<int> depth;
        std::optional<IndexPath> selection;
    } cases[] = {
        {IndexPath{2, 0, 5}, 0, IndexPath{}},
        {IndexPath{2, 0, 5}, 2, IndexPath{2, 0}},
        {IndexPath{2, 0, 5}, 7, IndexPath{2, 0, 5}},
        {IndexPath{2, 0, 5}, std::nullopt, IndexPath{2, 0, 5}},
        {std::nullopt, 1, std::nullopt},
    };
    for (const auto& example : cases) {
        Explorer::State state;
        state.itemPath = example.itemPath;
        state.selectionFocusDepth = example.depth;
        EXPECT_EQ(state.selection(), example.selection);
        EXPECT_EQ(state.largestItemsSelection(), std::nullopt); // a hovered selection is not listed
        state.isSelectionLocked = true;
        EXPECT_EQ(state.largestItemsSelection(), example.selection);
    }
}

TEST(ExplorerSelection, SelectingLocksAndKeepsTheFocusDepth) {
    const FileNode root = makeTree("/data", selectionSampleItem());
    Explorer::State state = selectionStateWith(root);
    // select stores the full path to a.jpg but leaves the depth at 1, so the selected node is the
    // first step of that path, photos.
    state.selectionFocusDepth = 1;
    state.select(pathOf(root, "/data/photos/2024/a.jpg"));
    EXPECT_TRUE(state.isSelectionLocked);
    EXPECT_EQ(state.selectionFocusDepth, 1);
    EXPECT_EQ(state.selectedNode()->name(), "photos");
}

TEST(ExplorerSelection, PreviewFollowsTheSelectionOnlyWhileOpen) {
    const FileNode root = makeTree("/data", selectionSampleItem());
    Explorer::State state = selectionStateWith(root);
    state.select(pathOf(root, "/data/notes.txt"));
    EXPECT_EQ(state.quickLookURL, std::nullopt); // closed stays closed

    state.quickLookURL = urlOf("/data/music");
    state.select(pathOf(root, "/data/notes.txt"));
    EXPECT_EQ(state.quickLookURL, urlOf("/data/notes.txt"));

    // The root has three children, so index 9 names no node. Writing itemPath directly bypasses
    // select, hence the explicit previewSelection call.
    state.itemPath = IndexPath{9};
    state.previewSelection();
    EXPECT_EQ(state.quickLookURL, std::nullopt); // no selected node closes it
}

TEST(ExplorerSelection, TheSelectionFollowsThePointerUntilLocked) {
    const FileNode root = makeTree("/data", selectionSampleItem());
    Explorer::State state = selectionStateWith(root);
    // The constructor made this layout at the view's own size, so cell centres serve as pointer
    // positions without scaling.
    const auto cells = (*state.geometry)->children({});
    ASSERT_GE(cells.size(), 2U);
    const Point first{cells[0].frame.midX(), cells[0].frame.midY()};
    const Point second{cells[1].frame.midX(), cells[1].frame.midY()};

    state.pointer = first;
    state.selectItemUnderPointer();
    ASSERT_TRUE(state.itemPath);
    // The hit may lie deeper than the top level, so only the first index is compared with the
    // cell.
    EXPECT_EQ(state.itemPath->front(), cells[0].index);

    state.pointer = std::nullopt; // left the map
    state.selectItemUnderPointer();
    EXPECT_EQ(state.itemPath, std::nullopt);

    // select locks the selection, so moving the pointer to the second cell must leave itemPath
    // alone.
    state.select(IndexPath{cells[0].index});
    state.pointer = second;
    state.selectItemUnderPointer();
    EXPECT_EQ(state.itemPath, IndexPath{cells[0].index});
}

TEST(ExplorerSelection, ARefreshedTreeCarriesZoomSelectionAndPreviewByURL) {
    // With a.jpg at 50 bytes, 2024 holds 250 and sorts behind c.jpg with 300, which puts a.jpg at
    // {0, 1, 1}. At 5,000 bytes it is at {0, 0, 0}, and the old path would lead into c.jpg, which
    // has no children.
    const FileNode before = makeTree("/data", selectionSampleItem(50));
    // Growing a.jpg moves it, and its folder, to the front: its index path changes.
    ASSERT_NE(pathOf(before, "/data/photos/2024/a.jpg"), pathOf(makeTree("/data", selectionSampleItem(5'000)), "/data/photos/2024/a.jpg"));
    // The zoomed, selected and quickLook paths refer to the old tree, the expected ones to the
    // new. In the last case photos shrinks to 300 bytes and falls behind music, so its index goes
    // from 0 to 1 and a shortened old path would zoom into music.
    const struct {
        const char* name;
        Item after;
        std::string zoomed;
        std::string selected;
        std::string quickLook;
        std::string expectedZoom;
        std::optional<std::string> expectedSelection;
        std::optional<std::string> expectedQuickLook;
    } cases[] = {
        {"the selected file grew and moved", selectionSampleItem(5'000), "/data/photos", "/data/photos/2024/a.jpg",
         "/data/notes.txt", "/data/photos", "/data/photos/2024/a.jpg", "/data/notes.txt"},
        {"the selected file is gone", selectionSampleItem(600, false), "/data", "/data/music/song.mp3", "/data/music",
         "/data", std::nullopt, std::nullopt},
        {"the zoomed folder is gone", selectionSampleItem(600, true, false), "/data/photos/2024", "/data/notes.txt",
         "/data/notes.txt", "/data/photos", "/data/notes.txt", "/data/notes.txt"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        Explorer::State state = selectionStateWith(before);
        state.zoomPath = pathOf(before, example.zoomed);
        state.select(pathOf(before, example.selected));
        // Set after select and longer than the selected paths, so it cuts nothing and just shows
        // whether the refresh keeps or clears the depth.
        state.selectionFocusDepth = 5;
        state.quickLookURL = urlOf(example.quickLook);
        const FileNode after = makeTree("/data", example.after);
        state.showRefreshedTree(after);

        EXPECT_TRUE(state.root->isIdentical(after));
        EXPECT_EQ(state.zoomedNode()->url(), after.nodeAt(pathOf(after, example.expectedZoom))->url());
        ASSERT_TRUE(state.geometry);
        EXPECT_TRUE(state.geometry.value()->bounds() == Rect(0, 0, 800, 600));
        if (example.expectedSelection) {
            EXPECT_EQ(state.itemPath, pathOf(after, *example.expectedSelection));
            EXPECT_TRUE(state.isSelectionLocked);
            EXPECT_EQ(state.selectionFocusDepth, 5);
        } else {
            // Losing the selected item must also release the lock, or the pointer could no longer
            // select anything.
            EXPECT_EQ(state.itemPath, std::nullopt);
            EXPECT_FALSE(state.isSelectionLocked);
            EXPECT_EQ(state.selectionFocusDepth, std::nullopt);
        }
        EXPECT_EQ(state.quickLookURL,
                  example.expectedQuickLook ? std::optional<URL>(urlOf(*example.expectedQuickLook)) : std::nullopt);
    }
}

TEST(ExplorerSelection, ATreeOfAnotherFolderStartsAtTheTop) {
    const FileNode before = makeTree("/data", selectionSampleItem());
    Explorer::State state = selectionStateWith(before);
    state.zoomPath = pathOf(before, "/data/photos");
    // The new tree has the same items and sizes, so the old index path would still resolve in it.
    // The zoom is reset because the root's URL differs.
    state.showRefreshedTree(makeTree("/elsewhere", selectionSampleItem()));
    EXPECT_EQ(state.zoomPath, IndexPath{});
}

TEST(ExplorerSelection, RemovingAnItemStaysZoomedWherePossible) {
    const FileNode before = makeTree("/data", selectionSampleItem());
    // The zoom stays on its folder if that survives and otherwise moves up to a remaining
    // ancestor. In the last case photos loses 2024 and drops from index 0 to 1, so the zoom path
    // has to be looked up anew even though the folder stays the same.
    const struct {
        const char* name;
        std::string zoomed;
        std::string removed;
        Item after;
        std::string expectedZoom;
    } cases[] = {
        {"the zoomed folder itself", "/data/music", "/data/music", selectionSampleItem(600, false), "/data"},
        {"a folder that holds the zoomed one", "/data/photos/2024", "/data/photos",
         folder("data", {file("notes.txt", 100), folder("music", {file("song.mp3", 400)})}), "/data"},
        {"an item inside the zoomed folder", "/data/photos", "/data/photos/2024", selectionSampleItem(600, true, false),
         "/data/photos"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        Explorer::State state = selectionStateWith(before);
        state.zoomPath = pathOf(before, example.zoomed);
        const FileNode after = makeTree("/data", example.after);
        state.showTreeWithoutItemAt(after, urlOf(example.removed));
        EXPECT_TRUE(state.root->isIdentical(after));
        EXPECT_EQ(state.zoomedNode()->url().path(), example.expectedZoom);
    }
}

TEST(ExplorerSelection, RemovingAnItemTheTreeDoesNotHoldChangesNothing) {
    const FileNode before = makeTree("/data", selectionSampleItem());
    Explorer::State state = selectionStateWith(before);
    state.zoomPath = pathOf(before, "/data/photos");
    // The copy is compared with the state after the call. An unknown URL must leave even the tree
    // alone, although the one passed in lacks music.
    const Explorer::State unchanged = state;
    state.showTreeWithoutItemAt(makeTree("/data", selectionSampleItem(600, false)), urlOf("/data/nothing"));
    EXPECT_EQ(state, unchanged);
    EXPECT_TRUE(state.root->isIdentical(before));

    // A state without a tree holds no item to remove, so it does not adopt the tree it is given.
    Explorer::State empty;
    empty.showTreeWithoutItemAt(before, urlOf("/data/notes.txt"));
    EXPECT_FALSE(empty.root);
}

TEST(ExplorerSelection, ShowingNoTreeClearsEverything) {
    const FileNode before = makeTree("/data", selectionSampleItem());
    Explorer::State state = selectionStateWith(before);
    state.zoomPath = pathOf(before, "/data/photos");
    state.select(pathOf(before, "/data/notes.txt"));
    state.selectionFocusDepth = 0;
    state.quickLookURL = urlOf("/data/notes.txt");
    state.scannedVolumeURL = URL::fileURL("/", true);
    // Removing the scanned folder itself leaves no tree, so whatever referred to it has to go too,
    // including the scanned volume and the layout.
    state.showTreeWithoutItemAt(std::nullopt, urlOf("/data"));
    EXPECT_FALSE(state.root);
    EXPECT_FALSE(state.scannedVolumeURL);
    EXPECT_EQ(state.zoomPath, IndexPath{});
    EXPECT_FALSE(state.itemPath);
    EXPECT_FALSE(state.isSelectionLocked);
    EXPECT_FALSE(state.selectionFocusDepth);
    EXPECT_FALSE(state.quickLookURL);
    EXPECT_FALSE(state.geometry);
}

// The result is the path of the deepest item on the URL's way that the tree still holds: a deleted
// file in 2024 gives 2024. Dot segments are resolved first. For /data the path is empty, meaning
// the root, while a URL outside /data, or above it like /, gives no path.
TEST(ExplorerSelection, PathToTheNearestItemThatIsStillThere) {
    const FileNode root = makeTree("/data", selectionSampleItem());
    const struct {
        const char* url;
        std::optional<std::string> expected;
    } cases[] = {
        {"/data/photos/2024/a.jpg", "/data/photos/2024/a.jpg"},
        {"/data/photos/2024/deleted.jpg", "/data/photos/2024"},
        {"/data/gone/deeper/still", "/data"},
        {"/data/photos/./2024/../c.jpg", "/data/photos/c.jpg"},
        {"/data", "/data"},
        {"/elsewhere/file", std::nullopt},
        {"/", std::nullopt},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.url);
        const auto path = pathToNearest(root, urlOf(example.url));
        if (example.expected) EXPECT_EQ(path, pathOf(root, *example.expected));
        else EXPECT_EQ(path, std::nullopt);
    }
}

} // namespace
} // namespace ormivale
