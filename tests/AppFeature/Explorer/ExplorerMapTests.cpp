/*
 * Checks how Explorer::State lays out a treemap from a file tree, a zoom path and a map size, and
 * how it answers queries about points and paths on it. A state built with a tree already holds a
 * layout, so the tests change the zoom, depth or volumes first and then call layOutMap again.
 * Index paths given to or returned by the state start at the tree's root, while the layout's own
 * paths start at the zoomed folder.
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
using EmptyMap = Explorer::EmptyMap;

// Siblings end up largest first, so index paths follow from the byte counts: photos with 1,100 is
// {0}, music with 400 is {1}, notes.txt with 100 is {2}. Inside photos, 2024 with 800 is {0, 0}
// and c.jpg with 300 is {0, 1}.
FileNode mapStateSampleTree() {
    return makeTree("/data", folder("data", {folder("photos", {folder("2024", {file("a.jpg", 600), file("b.jpg", 200)}),
                                                               file("c.jpg", 300)}),
                                             folder("music", {file("song.mp3", 400)}), file("notes.txt", 100)}));
}

Explorer::State mapStateWith(std::optional<FileNode> root, Size mapSize = {800, 600}) {
    return Explorer::State(std::make_shared<InMemorySharedStorage>(), std::move(root), mapSize);
}

Rect scaled(const Rect& rect, double x, double y) {
    return Rect(rect.minX() * x, rect.minY() * y, rect.width() * x, rect.height() * y);
}

TEST(ExplorerMap, WithoutATreeEveryQueryFindsNothing) {
    Explorer::State state = mapStateWith(std::nullopt);
    state.layOutMap();
    EXPECT_FALSE(state.zoomedNode());
    EXPECT_TRUE(state.zoomedFolders().empty());
    EXPECT_FALSE(state.geometry);
    EXPECT_FALSE(state.emptyMap());
    EXPECT_EQ(state.geometryScale(), (Size{1, 1}));
    EXPECT_TRUE(state.frames({}).empty());
    EXPECT_FALSE(state.hit(Point{10, 10}));
    EXPECT_FALSE(state.isOnFreeSpace(Point{10, 10}));
    EXPECT_FALSE(state.largestItemPath());
}

TEST(ExplorerMap, AZoomPathThatLeadsNowhereLaysOutNothing) {
    Explorer::State state = mapStateWith(mapStateSampleTree());
    // photos, at index 0, has two children, so index 5 resolves to nothing. The constructor has
    // already laid out the root, so layOutMap has to drop that layout, not keep it.
    state.zoomPath = {0, 5};
    state.layOutMap();
    EXPECT_FALSE(state.zoomedNode());
    EXPECT_TRUE(state.zoomedFolders().empty());
    EXPECT_FALSE(state.geometry);
}

TEST(ExplorerMap, ZoomedFoldersRunFromTheRootToTheZoomedFolder) {
    Explorer::State state = mapStateWith(mapStateSampleTree());
    state.zoomPath = {0, 0};
    std::vector<std::string> names;
    for (const auto& node : state.zoomedFolders()) names.push_back(node.name());
    EXPECT_EQ(names, (std::vector<std::string>{"data", "photos", "2024"}));
    EXPECT_EQ(state.zoomedNode()->name(), "2024");
}

TEST(ExplorerMap, LayoutDepthIsTheDisplayDepthAloneNeverTheDefault) {
    Explorer::State state = mapStateWith(mapStateSampleTree());
    // The stored default must not limit the layout: with displayDepth unset it still reaches 3
    // levels below data, through photos and 2024 to a.jpg.
    state.defaultDisplayDepth.set(1);
    state.layOutMap();
    ASSERT_TRUE(state.geometry);
    EXPECT_EQ((*state.geometry)->depth(), 3);
    state.displayDepth = 1;
    state.layOutMap();
    EXPECT_EQ((*state.geometry)->depth(), 1);
    EXPECT_TRUE((*state.geometry)->isTruncated());
}

// The reasons have an order of precedence. A protected folder without children reports protected,
// not no items, and an unreadable folder beside an empty file reports unreadable, not only empty
// items. The 2 in onlyEmptyItems counts the file and the folder alike.
TEST(ExplorerMap, WhyTheZoomedFolderDrawsNothing) {
    Item protectedFolder = folder("Mail", {});
    protectedFolder.isProtected = true;
    Item unreadableFolder = folder("locked", {});
    unreadableFolder.isUnreadable = true;
    Item protectedRoot = folder("data", {});
    protectedRoot.isProtected = true;
    const struct {
        const char* name;
        Item root;
        bool isScanning;
        std::optional<EmptyMap> expected;
    } cases[] = {
        {"every child protected, one unreadable too", folder("data", {protectedFolder, protectedFolder}), false,
         EmptyMap::protected_()},
        {"the folder itself protected", protectedRoot, false, EmptyMap::protected_()},
        {"an unreadable folder inside", folder("data", {unreadableFolder, file("empty", 0)}), false,
         EmptyMap::unreadable()},
        {"only empty items", folder("data", {file("a", 0), folder("b", {})}), false, EmptyMap::onlyEmptyItems(2)},
        {"no items", folder("data", {}), false, EmptyMap::noItems()},
        {"no items while a scan runs", folder("data", {}), true, std::nullopt},
        {"a folder with bytes", folder("data", {file("a", 1)}), false, std::nullopt},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        Explorer::State state = mapStateWith(makeTree("/data", example.root));
        // A folder without items may still fill up during its scan, so no reason is given yet.
        if (example.isScanning) state.scanningFolder = URL::fileURL("/data", true);
        EXPECT_EQ(state.emptyMap(), example.expected);
    }
    // A file has no bytes here either, but the reasons apply to folders, so zooming into it yields
    // none.
    Explorer::State zoomedIntoFile = mapStateWith(makeTree("/data", folder("data", {file("a", 0)})));
    zoomedIntoFile.zoomPath = {0};
    EXPECT_FALSE(zoomedIntoFile.emptyMap());
}

TEST(ExplorerMap, ALayoutOfAnotherSizeIsStretchedToTheView) {
    Explorer::State state = mapStateWith(mapStateSampleTree(), Size{800, 600});
    state.zoomPath = {0};
    state.layOutMap();
    // The copy keeps the 800 by 600 layout as a reference. Setting mapSize does not lay out again,
    // so the state has to convert: 400 / 800 and 300 / 600 both give 0.5.
    const TreemapGeometry layout = **state.geometry;
    state.mapSize = Size{400, 300};
    EXPECT_EQ(state.geometryScale(), (Size{0.5, 0.5}));

    // The view point (100, 100) is the layout point (200, 200).
    const auto expected = layout.hit(Point{200, 200});
    ASSERT_TRUE(expected);
    const auto found = state.hit(Point{100, 100});
    ASSERT_TRUE(found);
    // The layout counts from photos, the zoomed folder, so the zoom path {0} goes in front to give
    // the path from the root that the state returns.
    IndexPath expectedPath = {0};
    expectedPath.insert(expectedPath.end(), expected->path.begin(), expected->path.end());
    EXPECT_EQ(found->path, expectedPath);
    EXPECT_EQ(found->isOnFolder, expected->isOnFolder);
    EXPECT_EQ(state.pathAt(Point{100, 100}), expectedPath);

    const auto layoutFrames = layout.frames(std::vector<int>{0, 1});
    const auto viewFrames = state.frames({0, 0, 1});
    ASSERT_EQ(viewFrames.size(), layoutFrames.size());
    for (size_t i = 0; i < viewFrames.size(); ++i) EXPECT_EQ(viewFrames[i], scaled(layoutFrames[i], 0.5, 0.5));

    // Both views of every cell agree: the centre of each child cell hits that child.
    for (const auto& cell : layout.children({})) {
        // Cell frames are in layout units, so halving the centre gives the matching view point.
        const Point centre{cell.frame.midX() / 2, cell.frame.midY() / 2};
        const auto hitCell = state.hit(centre);
        ASSERT_TRUE(hitCell);
        // Position 0 of the path is photos itself, so the child's index sits at position 1.
        EXPECT_EQ(hitCell->path.at(1), cell.index);
    }
}

TEST(ExplorerMap, ScaleIsOneForALayoutWithoutArea) {
    // A width of 0 would mean dividing 400 by 0. Both axes fall back to 1, although the height
    // alone would give 300 / 600 = 0.5.
    Explorer::State state = mapStateWith(mapStateSampleTree(), Size{0, 600});
    state.mapSize = Size{400, 300};
    EXPECT_EQ(state.geometryScale(), (Size{1, 1}));
}

TEST(ExplorerMap, FramesAlongPathsInsideAndOutsideTheZoom) {
    Explorer::State state = mapStateWith(mapStateSampleTree());
    state.zoomPath = {0};
    state.layOutMap();
    const auto own = state.frames({0});
    ASSERT_EQ(own.size(), 1U);
    EXPECT_EQ(own[0], Rect(0, 0, 800, 600));
    EXPECT_TRUE(state.frames({}).empty());     // an ancestor of the zoomed folder
    EXPECT_TRUE(state.frames({1}).empty());    // a folder beside it
    EXPECT_TRUE(state.frames({1, 0}).empty()); // an item in a folder beside it
    // One frame per level from the zoomed folder down: photos, 2024 and a.jpg. The longer path
    // adds none, as a.jpg has no children.
    EXPECT_EQ(state.frames({0, 0, 0}).size(), 3U);
    EXPECT_EQ(state.frames({0, 0, 0, 0, 0}).size(), 3U); // only as far as the layout reaches
}

TEST(ExplorerMap, TheFreeSpaceCellOfAWholeDiskScan) {
    Explorer::State state = mapStateWith(mapStateSampleTree());
    Volume disk;
    disk.url = URL::fileURL("/data", true);
    disk.totalCapacity = 4'000;
    disk.availableCapacity = 1'600;
    state.volumes = {disk};
    // The tree's root, the volume and the scanned URL all name /data, which makes this a
    // whole-disk scan. The first layout was made without them, so layOutMap has to run again.
    state.scannedVolumeURL = disk.url;
    state.layOutMap();
    ASSERT_TRUE(state.geometry);
    const auto freeFrame = (*state.geometry)->freeSpaceFrame();
    ASSERT_TRUE(freeFrame);
    const Point inFreeSpace{freeFrame->midX(), freeFrame->midY()};
    EXPECT_TRUE(state.isOnFreeSpace(inFreeSpace));
    EXPECT_FALSE(state.hit(inFreeSpace));
    EXPECT_FALSE(state.isOnFreeSpace(Point{1, 1}));

    // Zoomed in, the map shows no free space.
    state.zoomPath = {0};
    state.layOutMap();
    EXPECT_FALSE((*state.geometry)->freeSpaceFrame());
}

TEST(ExplorerMap, APointOnTheSmallerItemsCellSelectsItsFolder) {
    // The folder inside holds 5,000 + 4,000 + 20 * 30 = 9,600 bytes, as much as z. In proportion,
    // a 30-byte file would get about 31 of the map's 20,000 square units, so the layout merges
    // such files into one cell.
    std::vector<Item> children = {file("a", 5000), file("b", 4000)};
    for (int i = 0; i < 20; ++i) children.push_back(file("small" + std::to_string(i), 30));
    Explorer::State state =
        mapStateWith(makeTree("/data", folder("data", {folder("inside", children), file("z", 9600)})), Size{200, 100});
    const FileNode zoomed = *state.zoomedNode();
    std::optional<Rect> smallerItems;
    (*state.geometry)->forEachCell(zoomed, [&](const TreemapCell& cell, const Rect& frame) {
        if (cell.smallerItemsCell()) smallerItems = frame;
    });
    ASSERT_TRUE(smallerItems);
    const auto found = state.hit(Point{smallerItems->midX(), smallerItems->midY()});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, (IndexPath{0}));
    EXPECT_FALSE(found->isOnFolder);
    // The path descends into the folder at index 0 and ends at a. It does not pick the biggest
    // single file, which would be z.
    EXPECT_EQ(state.largestItemPath(), (IndexPath{0, 0}));
}

} // namespace
} // namespace ormivale
