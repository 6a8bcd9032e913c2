/*
 * Checks three things that surround the explorer's main reducing: clearing a dismissed
 * presentation, remembering that a selection was once locked, and telling folder watches apart.
 * The first two send an action through a test store and look at the state; the last compares
 * cancellation identifiers directly.
 */
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "../ExplorerFixtures.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::makeTree;

FileNode picturesNode() {
    return makeTree("/home/ada/Pictures", folder("Pictures", {folder("Trips", {file("rome.jpg", 4000)}),
                                                              file("cat.png", 1000)}));
}

// Each presentation's dismissal reaches the reduce function, which does nothing, and then the
// presentation clears its value.
TEST(ExplorerFrame, DismissalsClearOnlyTheirPresentation) {
    struct Case {
        std::string name;
        Explorer::Action dismissal;
        std::function<bool(const Explorer::State&)> isPresented;
    };
    const std::vector<Case> cases = {
        {"alert", Explorer::Alert{PresentationAction<ExplorerAlert::Action>::dismiss()},
         [](const Explorer::State& s) { return s.alert.hasValue(); }},
        {"destination", Explorer::Destination{PresentationAction<ExplorerDestination::Action>::dismiss()},
         [](const Explorer::State& s) { return s.destination.hasValue(); }},
        {"guide", Explorer::FullDiskAccessGuide{PresentationAction<FullDiskAccessGuide::Action>::dismiss()},
         [](const Explorer::State& s) { return s.fullDiskAccessGuide.hasValue(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Explorer::State state;
        // All three are presented in each case, so a dismissal that also cleared a neighbour would
        // show up as a change the test did not describe.
        state.alert = ExplorerAlert::openScanFailed(AnyError::described("The file is damaged."));
        state.destination = ExplorerDestination::State::unreadableFolders();
        state.fullDiskAccessGuide = FullDiskAccessGuide::State(std::nullopt, false, state.folderAwaitingFullDiskAccess);
        TestStore<Explorer> store(state, Explorer::testValue());
        // Only the value named by the case is cleared in the expected state; the other two must
        // come through untouched.
        store.send(c.dismissal, [&](Explorer::State& s) {
            if (c.name == "alert") s.alert = std::nullopt;
            if (c.name == "destination") s.destination = std::nullopt;
            if (c.name == "guide") s.fullDiskAccessGuide = std::nullopt;
        });
        EXPECT_FALSE(c.isPresented(store.state()));
        store.finish();
    }
}

TEST(ExplorerFrame, TheFirstLockedSelectionIsRemembered) {
    Explorer::State state;
    state.root = picturesNode();
    state.mapSize = {400, 300};
    state.layOutMap();
    // A stored flag that was already set would make the check at the end pass for nothing.
    ASSERT_FALSE(state.hasLockedSelection.get());
    TestStore<Explorer> store(state, Explorer::testValue());
    // Showing the place also changes the selection, which is not described here.
    store.setExhaustivity(Exhaustivity::off);
    // Showing a changed place locks it; no kept scan, so nothing else runs.
    store.send(Explorer::ChangedPlaceTapped{URL::fileURL("/home/ada/Pictures/Trips/rome.jpg")},
               [](Explorer::State& s) { s.isSelectionLocked = true; });
    EXPECT_TRUE(store.state().hasLockedSelection.get());
    store.finish();
}

TEST(ExplorerFrame, OneWatchPerFolderHoweverItIsSpelled) {
    const auto watch = Explorer::CancelID::watch(URL::fileURL("/home/ada/Pictures", true));
    EXPECT_EQ(watch, Explorer::CancelID::watch(URL::fileURL("/home/ada/Pictures")));
    EXPECT_EQ(watch, Explorer::CancelID::watch(URL::fileURL("/home/ada/./Pictures/", true)));
    // Equal identifiers must have equal hashes, or a lookup in a hashed container could miss a
    // running watch. The path goes through Trips and back out, so it has to be resolved before it
    // is hashed.
    EXPECT_EQ(std::hash<Explorer::CancelID>{}(watch),
              std::hash<Explorer::CancelID>{}(Explorer::CancelID::watch(URL::fileURL("/home/ada/Trips/../Pictures"))));
    EXPECT_NE(watch, Explorer::CancelID::watch(URL::fileURL("/home/ada/Music", true)));
    // An identifier without a folder must not match one that has a folder, or cancelling a scan
    // could end a watch.
    EXPECT_NE(watch, Explorer::CancelID::scan);
}

} // namespace
} // namespace ormivale
