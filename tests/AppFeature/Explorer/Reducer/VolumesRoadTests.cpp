/*
 * Checks how the explorer's reducer handles a new list of mounted volumes. Each test builds a
 * window state, sends it a VolumesResponse through a TestStore and compares the state that comes
 * out. The stored list is replaced each time, but the map's geometry depends on one entry only,
 * the volume that was scanned, and a selection that is not locked must follow the pointer onto the
 * new layout. The fixture's whole-disk state is the starting point wherever a tree is shown.
 */
#include "../ExplorerFixtures.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "ReducerFixtures.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::makeTree;

// Every volume gets the same total of 100,000 bytes, so cases differ only in path and free space.
// A nullopt stands for a volume that does not report its free space.
Volume volume(const std::string& path, std::optional<int64_t> available) {
    Volume v;
    v.url = URL::fileURL(path, true);
    v.name = URL::fileURL(path).lastPathComponent();
    v.totalCapacity = 100'000;
    v.availableCapacity = available;
    return v;
}

struct VolumesRoad : testing::ReducerTest {

    // The whole disk at /media/disk is shown, with 5,000 bytes free.
    Explorer::State wholeDisk() {
        auto s = testing::emptyWindow();
        s.root = makeTree("/media/disk", folder("disk", {folder("Films", {file("a.mkv", 30'000)}), file("b.iso", 20'000)}));
        s.volumes = {volume("/", 1'000'000), volume("/media/disk", 5'000)};
        // The scanned URL picks the entry of volumes whose free space the map shows. Both must be
        // set before layOutMap, or the geometry would be built without the 5,000 free bytes.
        s.scannedVolumeURL = URL::fileURL("/media/disk", true);
        s.layOutMap();
        return s;
    }
};

// The closure states the whole expected change. Exhaustivity is left as it is here, unlike in the
// tests below.
TEST_F(VolumesRoad, AListBeforeAnyTreeIsOnlyKept) {
    TestStore<Explorer> store(testing::emptyWindow(), explorer);
    const std::vector<Volume> volumes = {volume("/", 10), volume("/media/usb", 20)};
    store.send(Explorer::VolumesResponse{volumes}, [&](Explorer::State& s) { s.volumes = volumes; });
    store.finish();
}

// The map is laid out again only when the free space it shows changes.
TEST_F(VolumesRoad, TheFreeSpaceCellFollowsTheScannedVolume) {
    struct Case {
        std::string name;
        std::vector<Volume> volumes;
        bool zoomed;
        int64_t freeSpace; // of the layout afterwards
        bool isLaidOutAgain;
    };
    // A renamed disk or an added volume leaves the shown 5,000 bytes alone, so the old layout
    // stays. In the zoomed case the disk goes to 9,000 bytes free, but a zoomed map shows 0 both
    // before and after, so that keeps its layout too.
    const std::vector<Case> cases = {
        {"another volume appears", {volume("/", 1'000'000), volume("/media/disk", 5'000), volume("/media/usb", 7)}, false,
         5'000, false},
        {"the disk is renamed", {volume("/", 1'000'000), [] { auto v = volume("/media/disk", 5'000); v.name = "Films"; return v; }()},
         false, 5'000, false},
        {"space was freed", {volume("/", 1'000'000), volume("/media/disk", 9'000)}, false, 9'000, true},
        {"the disk no longer says", {volume("/", 1'000'000), volume("/media/disk", std::nullopt)}, false, 0, true},
        {"the disk disappears", {volume("/", 1'000'000)}, false, 0, true},
        {"zoomed into a folder", {volume("/", 1'000'000), volume("/media/disk", 9'000)}, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = wholeDisk();
        if (c.zoomed) {
            // Index 0 is the Films folder, the first child of the root. The geometry has to be
            // rebuilt by hand, as setting the path does not do it.
            state.zoomPath = {0};
            state.layOutMap();
        }
        ASSERT_EQ((*state.geometry)->freeSpace(), c.zoomed ? 0 : 5'000);
        // Kept for an identity check: a rebuilt geometry counts as a new layout even if its values
        // came out equal.
        const auto before = *state.geometry;
        TestStore<Explorer> store(state, explorer);
        store.setExhaustivity(Exhaustivity::off);
        store.send(Explorer::VolumesResponse{c.volumes}, [&](Explorer::State& s) { s.volumes = c.volumes; });
        EXPECT_EQ((*store.state().geometry)->freeSpace(), c.freeSpace);
        EXPECT_EQ(!store.state().geometry->isSameObject(before), c.isLaidOutAgain);
        EXPECT_EQ((*store.state().geometry)->freeSpaceFrame().has_value(), c.freeSpace > 0);
        store.finish();
    }
}

TEST_F(VolumesRoad, NewFreeSpaceMovesAnUnlockedSelectionWithThePointer) {
    // The files add up to 50,000 bytes, so raising the free space from 5,000 to 1,000,000 bytes
    // leaves them a far smaller share of the map.
    const std::vector<Volume> volumes = {volume("/media/disk", 1'000'000)};
    // The map as the new free space lays it out, beside the one shown now.
    auto shown = wholeDisk();
    auto relaidOut = shown;
    relaidOut.volumes = volumes;
    relaidOut.layOutMap();
    // A place of the pointer over one item now and over another (or the free space) after.
    std::optional<Point> moved;
    // Tries points 4 apart over the map, starting at 1,1. Both loops test moved, so the first hit
    // ends the whole search.
    for (double y = 1; y < shown.mapSize.height && !moved; y += 4) {
        for (double x = 1; x < shown.mapSize.width && !moved; x += 4) {
            shown.pointer = relaidOut.pointer = Point{x, y};
            shown.selectItemUnderPointer();
            relaidOut.selectItemUnderPointer();
            // An item must be under the pointer now, while afterwards there may be none, as over
            // the free space.
            if (shown.itemPath && shown.itemPath != relaidOut.itemPath) moved = Point{x, y};
        }
    }
    ASSERT_TRUE(moved) << "the new free space should move some item away from under the pointer";

    auto state = wholeDisk();
    state.pointer = *moved;
    state.selectItemUnderPointer();
    relaidOut.pointer = *moved;
    relaidOut.selectItemUnderPointer();
    TestStore<Explorer> store(state, explorer);
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::VolumesResponse{volumes});
    // The first check shows that the selection changed at all, the second that it is the one a
    // direct layout with the same volumes gives.
    EXPECT_NE(store.state().itemPath, state.itemPath);
    EXPECT_EQ(store.state().itemPath, relaidOut.itemPath);
    store.finish();
}

} // namespace
} // namespace ormivale
