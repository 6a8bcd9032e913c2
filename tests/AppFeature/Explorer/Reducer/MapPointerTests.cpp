/*
 * Drives the treemap's selection by pointer, arrow keys, path bar, accessibility and legend, on
 * one small tree laid out in a known arrangement. Items are named by index paths from the root,
 * also while the map is zoomed. The helpers turn such a path into a point using the state's own
 * layout, so the tests click where an item is drawn instead of at fixed coordinates. Hovering
 * moves the selection only while it is unlocked; clicks and the toggle change the lock, and keys
 * move a locked selection. A send without a closure expects the state to stay unchanged.
 */
#include "../ExplorerFixtures.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "ReducerFixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ormivale {
namespace {

using Key = Explorer::ArrowKey;
using testing::file;
using testing::folder;
using testing::makeTree;

// Laid out at 400 × 300: Photos fills the left column (a header band on top, a border round
// it), video.mkv the top right, and below it Docs and then notes.txt.
//   [0] Photos/{[0,0] p1.jpg, [0,1] p2.jpg}   [1] video.mkv
//                                              [2] Docs/{[2,0] d1.pdf, [2,1] d2.pdf}   [3] notes.txt
FileNode projectsNode() {
    // Children are listed by falling size, so an index is also a rank: Photos 8000, video.mkv
    // 6000, Docs 3000, notes.txt 1000. Changing a size can move items on the map and break the
    // expected neighbours below.
    return makeTree("/home/ada/Projects",
                    folder("Projects", {folder("Photos", {file("p1.jpg", 5000), file("p2.jpg", 3000)}),
                                        file("video.mkv", 6000),
                                        folder("Docs", {file("d1.pdf", 2000), file("d2.pdf", 1000)}),
                                        file("notes.txt", 1000)}));
}

Explorer::State shownMap() {
    Explorer::State state = testing::emptyWindow();
    state.root = projectsNode();
    state.layOutMap();
    return state;
}

// The map with an item selected and locked, which is where the arrow keys and most clicks on a
// selection start from. A focus depth of 1 means the selection stands for the top-level item that
// holds the path.
Explorer::State lockedOn(IndexPath path, std::optional<int> focusDepth = std::nullopt) {
    Explorer::State state = shownMap();
    state.isSelectionLocked = true;
    state.itemPath = std::move(path);
    state.selectionFocusDepth = focusDepth;
    return state;
}

Rect frameOf(const Explorer::State& state, const IndexPath& path) {
    const auto frames = state.frames(path);
    // There is one frame for each level from the zoomed folder down to the item. For {2, 0}
    // without zoom that is 2 - 0 + 1 = 3: the root, Docs and d1.pdf; with a zoom on {2} it is 2.
    // The last frame is the item's own. The path must lie within the zoomed folder.
    EXPECT_EQ(frames.size(), path.size() - state.zoomPath.size() + 1) << "the item is laid out";
    return frames.empty() ? Rect() : frames.back();
}

Point centre(const Explorer::State& state, const IndexPath& path) {
    const Rect frame = frameOf(state, path);
    return {frame.midX(), frame.midY()};
}

// A point on a folder's header band.
Point header(const Explorer::State& state, const IndexPath& path) {
    const Rect frame = frameOf(state, path);
    // Four units below the top edge lies within the header band. The centre of a folder would hit
    // one of its children instead.
    return {frame.midX(), frame.minY() + 4};
}

// Beyond the 400 × 300 map, so it hits no item and no free space.
const Point outside{900, 900};

struct MapPointer : testing::ReducerTest {};

TEST_F(MapPointer, TheSelectionFollowsThePointerUntilAClickLocksIt) {
    const auto state = shownMap();
    const Point video = centre(state, {1});
    const Point p2 = centre(state, {0, 1});
    TestStore<Explorer> store(state, explorer);
    store.send(Explorer::TreemapHovered{video}, [&](auto& s) {
        s.pointer = video;
        s.itemPath = IndexPath{1};
    });
    // Leaving the map clears the selection as well as the pointer, but only while the selection
    // follows it, as the locked part below shows.
    store.send(Explorer::TreemapHovered{std::nullopt}, [](auto& s) {
        s.pointer.reset();
        s.itemPath.reset();
    });
    store.send(Explorer::TreemapClicked{outside}); // on no item while following: nothing
    store.send(Explorer::TreemapClicked{p2}, [&](auto& s) {
        s.isSelectionLocked = true;
        s.itemPath = IndexPath{0, 1};
    });
    // Locked: the pointer moves, the selection stays.
    store.send(Explorer::TreemapHovered{video}, [&](auto& s) { s.pointer = video; });
    store.send(Explorer::TreemapHovered{std::nullopt}, [](auto& s) { s.pointer.reset(); });
    // A click on the locked item unlocks and keeps it as the hovered one; a second locks it again.
    store.send(Explorer::TreemapClicked{p2}, [](auto& s) { s.isSelectionLocked = false; });
    store.send(Explorer::TreemapClicked{p2}, [](auto& s) { s.isSelectionLocked = true; });
    // A click on no item while locked leaves nothing selected.
    store.send(Explorer::TreemapClicked{outside}, [](auto& s) {
        s.isSelectionLocked = false;
        s.itemPath.reset();
    });
    store.finish();
}

TEST_F(MapPointer, ASecondaryClickSelectsTheFolderUnderAHeaderAndClearsOnFreeSpace) {
    // The whole disk is shown with free space beside it.
    auto state = shownMap();
    Volume disk;
    disk.url = URL::fileURL("/home/ada/Projects", true);
    // Capacities are given so that the layout sets aside a frame for free space; the root must be
    // the volume's own folder for that, hence the shared URL.
    disk.totalCapacity = 100'000;
    disk.availableCapacity = 30'000;
    state.volumes = {disk};
    state.scannedVolumeURL = disk.url;
    // Laid out again because the free space depends on the volume fields just set; shownMap had
    // laid out the map without them.
    state.layOutMap();
    // Checked before the optional is read on the next line.
    ASSERT_TRUE((*state.geometry)->freeSpaceFrame());
    const Rect free = *(*state.geometry)->freeSpaceFrame();
    const Point onHeader = header(state, {2});
    // Makes sure the point is on the folder itself. If it landed on a file of Docs, the test would
    // pass a different path to the reducer than it means to.
    ASSERT_TRUE(state.hit(onHeader)->isOnFolder);
    state.selectionFocusDepth = 1;

    TestStore<Explorer> store(state, explorer);
    store.send(Explorer::TreemapSecondaryClicked{onHeader}, [](auto& s) {
        s.isSelectionLocked = true;
        s.itemPath = IndexPath{2};
    });
    // A secondary click that hits nothing keeps the selection locked, unlike the primary click,
    // which clears it. Only the free space clears it here.
    store.send(Explorer::TreemapSecondaryClicked{outside});
    store.send(Explorer::TreemapSecondaryClicked{{free.midX(), free.midY()}}, [](auto& s) {
        s.isSelectionLocked = false;
        s.itemPath.reset();
    });
    store.finish();
}

TEST_F(MapPointer, OnlyActionsThatNameAnItemMoveAnOpenPreview) {
    auto state = lockedOn({3});
    state.quickLookURL = URL::fileURL("/home/ada/Projects/notes.txt");
    const Point video = centre(state, {1});
    TestStore<Explorer> store(state, explorer);
    // Clicking another item while locked unlocks and moves the selection, but quickLookURL stays
    // on notes.txt. The second click locks video.mkv and still leaves the preview alone.
    store.send(Explorer::TreemapClicked{video}, [](auto& s) {
        s.isSelectionLocked = false;
        s.itemPath = IndexPath{1};
    });
    store.send(Explorer::TreemapClicked{video}, [](auto& s) { s.isSelectionLocked = true; });
    // The selection is already locked on video.mkv, so the preview is the only thing that changes.
    store.send(Explorer::TreemapSecondaryClicked{video},
               [](auto& s) { s.quickLookURL = URL::fileURL("/home/ada/Projects/video.mkv"); });
    // The key moves the selection and the preview together, from video.mkv over the header of Docs
    // to d2.pdf.
    store.send(Explorer::ArrowKeyPressed{Key::down}, [](auto& s) {
        s.itemPath = IndexPath{2, 1};
        s.quickLookURL = URL::fileURL("/home/ada/Projects/Docs/d2.pdf");
    });
    store.send(Explorer::QuickLookURLChanged{std::nullopt}, [](auto& s) { s.quickLookURL.reset(); });
    store.finish();
}

TEST_F(MapPointer, TheLockToggleFallsBackOnTheLargestItem) {
    TestStore<Explorer> store(shownMap(), explorer);
    store.send(Explorer::SelectionLockToggled{}, [](auto& s) {
        s.isSelectionLocked = true;
        // The result is p1.jpg with 5000 bytes, although video.mkv has 6000: the search goes down
        // through the largest item of each level, first Photos with 8000 and then its larger file.
        s.itemPath = IndexPath{0, 0};
    });
    store.send(Explorer::SelectionLockToggled{}, [](auto& s) { s.isSelectionLocked = false; });
    store.finish();

    TestStore<Explorer> empty(testing::emptyWindow(), explorer);
    // Without a tree there is nothing to fall back on, so the toggle does not lock.
    empty.send(Explorer::SelectionLockToggled{});
    empty.finish();
}

TEST_F(MapPointer, ArrowKeysStepToTheNeighbourAcrossFolderBorders) {
    // The table follows the arrangement drawn at projectsNode. In the last two rows the step
    // starts from the edge of Docs, not of d1.pdf: to the right it passes over d2.pdf and reaches
    // notes.txt. To the left it lands on p2.jpg, and the path stored is that file's, while the
    // focus depth of 1 stays and makes it stand for Photos.
    const struct {
        IndexPath from;
        std::optional<int> focusDepth;
        Key key;
        std::optional<IndexPath> to; // none: stays
    } cases[] = {
        {{0, 0}, {}, Key::down, IndexPath{0, 1}},
        {{0, 0}, {}, Key::right, IndexPath{1}},       // out through Photos' border
        {{0, 1}, {}, Key::right, IndexPath{2, 0}},    // and into Docs through its border
        {{1}, {}, Key::down, IndexPath{2, 1}},        // over Docs' header
        {{3}, {}, Key::left, IndexPath{2, 1}},
        {{2, 1}, {}, Key::right, IndexPath{3}},
        {{2, 0}, {}, Key::up, IndexPath{1}},
        {{0, 0}, {}, Key::left, std::nullopt},        // the map's edge
        {{0, 0}, {}, Key::up, std::nullopt},          // past its own folder's header to the edge
        {{1}, {}, Key::right, std::nullopt},
        {{3}, {}, Key::down, std::nullopt},
        // With the selection focused on the top level, the neighbour is the next top-level item
        // even when the probe lands on a file inside it.
        {{2, 0}, 1, Key::left, IndexPath{0, 1}},
        {{2, 0}, 1, Key::right, IndexPath{3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from " << describeValue(c.from) << " key " << int(c.key));
        const auto state = lockedOn(c.from, c.focusDepth);
        TestStore<Explorer> store(state, explorer);
        store.send(Explorer::ArrowKeyPressed{c.key}, [&](auto& s) {
            // With no target the closure changes nothing, so the selection has to stay where it
            // was.
            if (c.to) s.itemPath = c.to;
        });
        store.finish();
    }
}

TEST_F(MapPointer, ArrowKeysNeedALockedSelectionThatIsLaidOut) {
    const struct {
        std::string name;
        Explorer::State state;
    } cases[] = {
        {"following the pointer", [] { auto s = lockedOn({0, 0}); s.isSelectionLocked = false; return s; }()},
        {"nothing selected", [] { auto s = lockedOn({0, 0}); s.itemPath.reset(); return s; }()},
        {"below the drawn depth", [] {
             auto s = lockedOn({0, 0});
             // With one level drawn, Photos has a frame but p1.jpg inside it has none, so there is
             // no place to step from.
             s.displayDepth = 1;
             s.layOutMap();
             return s;
         }()},
        {"outside the zoomed folder", [] {
             auto s = lockedOn({1});
             // Only Photos is drawn now, so video.mkv, still selected, has no frame in the layout.
             s.zoomPath = {0};
             s.layOutMap();
             return s;
         }()},
        // A map whose view has no extent while its layout waits to be redone: every probe
        // lands on one point, and the walk must still end.
        {"zero scale", [] { auto s = lockedOn({0, 0}); s.mapSize = {0, 0}; return s; }()},
        {"no layout", [] { auto s = lockedOn({0, 0}); s.geometry.reset(); return s; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every direction is tried, as each has its own edge to stop at and must leave the state
        // untouched.
        for (const Key key : {Key::down, Key::left, Key::right, Key::up}) {
            TestStore<Explorer> store(c.state, explorer);
            store.send(Explorer::ArrowKeyPressed{key});
            store.finish();
        }
    }
}

TEST_F(MapPointer, ThePathBarZoomsOutToAnEnclosingFolder) {
    auto state = lockedOn({0, 1});
    state.zoomPath = {0, 1};
    state.layOutMap();
    TestStore<Explorer> store(state, explorer);
    // The number is the depth of the tapped folder in the path, with 0 for the root. Since
    // zoomPath has two entries, 2 is the item already shown, and only 0 and 1 lead outward; a
    // negative number is ignored.
    store.send(Explorer::PathBarFolderTapped{2}); // the zoomed item itself
    store.send(Explorer::PathBarFolderTapped{-1});
    store.send(Explorer::PathBarFolderTapped{0}, [](auto& s) {
        s.zoomPath = {};
        s.layOutMap();
        // The zoom starts from the place the item takes in the new, wider map, so its frame must
        // be read after the layout was redone.
        s.zoom = MapZoom::outOf(s.frames({0, 1}).back(), s.mapSize, 1);
    });
    store.finish();
}

TEST_F(MapPointer, AccessibilityNamesExactlyOneItem) {
    TestStore<Explorer> store(lockedOn({2, 0}, 1), explorer);
    store.send(Explorer::AccessibilityItemFocused{{0, 1}}, [](auto& s) {
        s.itemPath = IndexPath{0, 1};
        // The focus depth is dropped because the path names p2.jpg itself; kept at 1, it would go
        // on standing for Photos.
        s.selectionFocusDepth.reset();
    });
    // A folder with items zooms one level toward it.
    store.send(Explorer::AccessibilityItemActivated{{2}}, [](auto& s) {
        // Read before zoomPath changes: the animation starts from where Docs lay in the old map,
        // and after the new layout its frame is the whole view.
        const Rect docs = s.frames({2}).back();
        s.itemPath = IndexPath{2};
        s.zoomPath = {2};
        s.layOutMap();
        s.zoom = MapZoom::into(docs, s.mapSize, 1);
    });
    // A file opens the preview; with it open, activating only moves it.
    store.send(Explorer::AccessibilityItemActivated{{2, 1}}, [](auto& s) {
        s.itemPath = IndexPath{2, 1};
        s.quickLookURL = URL::fileURL("/home/ada/Projects/Docs/d2.pdf");
    });
    store.send(Explorer::AccessibilityItemActivated{{2, 0}}, [](auto& s) {
        s.itemPath = IndexPath{2, 0};
        s.quickLookURL = URL::fileURL("/home/ada/Projects/Docs/d1.pdf");
    });
    store.finish();
}

TEST_F(MapPointer, AnEmptyFolderActivatedOpensThePreviewLikeAFile) {
    Explorer::State state = testing::emptyWindow();
    // The empty folder has size 0 and comes second, so its path is {1}.
    state.root = makeTree("/srv", folder("srv", {file("big.img", 9000), folder("empty", {})}));
    state.layOutMap();
    TestStore<Explorer> store(state, explorer);
    // There is nothing inside to zoom into, so the folder is previewed. The window started without
    // a selection, so activating has to lock it as well.
    store.send(Explorer::AccessibilityItemActivated{{1}}, [](auto& s) {
        s.isSelectionLocked = true;
        s.itemPath = IndexPath{1};
        s.quickLookURL = URL::fileURL("/srv/empty", true);
    });
    store.finish();
}

TEST_F(MapPointer, TheLegendTogglesTheHighlightedKindAndSearchesAtOnce) {
    TestStore<Explorer> store(shownMap(), explorer);
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::LegendKindTapped{FileKind::video}, [](auto& s) {
        s.highlightedKind = FileKind::video;
        // Set in the same action as the highlight, so the search has begun before any time has
        // passed.
        s.isSearching = true;
    });
    store.receive<Explorer::SearchResponse>([](auto& s) { s.isSearching = false; });
    EXPECT_TRUE(store.state().searchResults.has_value()) << "no wait for typing to pause";
    // Tapping the kind already highlighted takes the highlight off, and the results go in this
    // same action, with no response to wait for.
    store.send(Explorer::LegendKindTapped{FileKind::video}, [](auto& s) { s.highlightedKind.reset(); });
    EXPECT_FALSE(store.state().searchResults.has_value()) << "no criterion left: the highlight goes at once";
    store.send(Explorer::LegendKindTapped{FileKind::images}, [](auto& s) { s.highlightedKind = FileKind::images; });
    // Another kind replaces the highlighted one directly, without a tap to clear it first. The
    // second tap comes before the response to the first is received, and one response is awaited
    // for the two.
    store.send(Explorer::LegendKindTapped{FileKind::documents}, [](auto& s) { s.highlightedKind = FileKind::documents; });
    store.receive<Explorer::SearchResponse>();
    store.finish();
}

} // namespace
} // namespace ormivale
