#include "../ExplorerFixtures.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "ReducerFixtures.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::makeTree;

using testing::projects;
const URL src = URL::fileURL("/home/ada/Projects/src", true);
const URL mainFile = URL::fileURL("/home/ada/Projects/src/main.cpp", false);
const URL notes = URL::fileURL("/home/ada/Projects/notes.txt", false);

FileNode trashProjectsTree() {
    return makeTree(projects.path(), folder("Projects", {folder("src", {file("main.cpp", 3000), file("util.cpp", 2000)}),
                                                         file("notes.txt", 1000)}));
}

Explorer::Action confirmed(const URL& url, std::optional<TrashIdentity> identity = std::nullopt) {
    return Explorer::Alert{
        PresentationAction<ExplorerAlert::Action>::presented(ExplorerAlert::MoveToTrashConfirmed{url, identity})};
}

struct Trashed {
    std::mutex mutex;
    std::vector<std::pair<URL, TrashExpectation>> calls;
};

struct TrashRoad : testing::ReducerTest {
    std::shared_ptr<Trashed> trashed = std::make_shared<Trashed>();

    // The Trash answers with `answer`; every call is recorded.
    void trashAnswers(std::optional<ServiceError> failure) {
        explorer.fileActions.moveToTrash = [trashed = trashed, failure](const URL& url, const TrashExpectation& expected)
            -> Expected<Done, ServiceError> {
            std::lock_guard lock(trashed->mutex);
            trashed->calls.emplace_back(url, expected);
            if (failure) return Unexpected{*failure};
            return Done{};
        };
    }
    // Projects shown, zoomed into `zoom`, with the item at `locked` locked and its confirmation shown.
    static Explorer::State confirming(const IndexPath& zoom, const IndexPath& locked) {
        auto state = testing::emptyWindow();
        state.root = trashProjectsTree();
        state.zoomPath = zoom;
        state.layOutMap();
        state.select(locked);
        state.alert = ExplorerAlert::confirmMoveToTrash(*state.selectedNode(), std::nullopt);
        return state;
    }
};

// Confirmed: the item goes to the Trash, exactly as the map showed it, and the map loses it
// without a rescan, keeping its zoom unless the zoomed folder itself went.
TEST_F(TrashRoad, AConfirmedItemLeavesTheMap) {
    trashAnswers(std::nullopt);
    struct Case {
        std::string name;
        IndexPath zoom;
        IndexPath locked;
        URL item;
        IndexPath zoomAfter;
        bool isDirectory;
        std::optional<int64_t> countedSize; // a folder's own size is never held to the scan's
    };
    const std::vector<Case> cases = {
        {"a file outside the zoomed folder", {0}, {1}, notes, {0}, false, 1000},
        {"a file inside it", {0}, {0, 0}, mainFile, {0}, false, 3000},
        {"the zoomed folder itself", {0}, {0}, src, {}, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trashed->calls.clear();
        TestStore<Explorer> store(confirming(c.zoom, c.locked), explorer);
        store.setExhaustivity(Exhaustivity::off);
        // Confirming changes nothing until the Trash answers; the presentation closes the alert.
        const TrashIdentity identity{1, 2, 0100000, std::nullopt, 3000};
        store.send(confirmed(c.item, identity), [](Explorer::State& s) { s.alert = std::nullopt; });
        store.receive(Explorer::MoveToTrashResponse{c.item});
        store.receive<Explorer::ItemRemoved>();
        ASSERT_TRUE(store.state().root.has_value());
        EXPECT_FALSE(store.state().root->pathTo(c.item).has_value());
        EXPECT_EQ(store.state().root->size(), 6000 - (c.item == src ? 5000 : c.item == notes ? 1000 : 3000));
        EXPECT_EQ(store.state().zoomPath, c.zoomAfter);
        EXPECT_FALSE(store.state().isSelectionLocked);
        EXPECT_FALSE(store.state().alert.hasValue());
        store.skipReceivedActions();
        store.finish();
        ASSERT_EQ(trashed->calls.size(), 1u);
        EXPECT_EQ(trashed->calls[0].first.path(), c.item.path());
        EXPECT_EQ(trashed->calls[0].second.isDirectory, c.isDirectory);
        EXPECT_EQ(trashed->calls[0].second.countedSize, c.countedSize);
        // The Trash holds the item to what the person confirmed.
        EXPECT_EQ(trashed->calls[0].second.identity, identity);
    }
}

TEST_F(TrashRoad, CancellingMovesNothing) {
    trashAnswers(std::nullopt);
    TestStore<Explorer> store(confirming({}, {1}), explorer);
    store.send(Explorer::Alert{PresentationAction<ExplorerAlert::Action>::dismiss()},
               [](Explorer::State& s) { s.alert = std::nullopt; });
    store.finish();
    EXPECT_TRUE(trashed->calls.empty());
}

// The Trash refuses (the item was replaced on disk since the scan, or cannot be moved): the
// alert says why and the map keeps the item.
TEST_F(TrashRoad, ARefusedMoveShowsWhyAndKeepsTheItem) {
    const std::vector<ServiceError> failures = {
        {"“notes.txt” couldn’t be moved to the Trash because it changed since the scan and is no longer the item the "
         "map shows. Scan the folder again, then try again.",
         ESTALE},
        {"“notes.txt” couldn’t be moved to the Trash because you don’t have permission to move it.", EACCES},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.message);
        trashAnswers(failure);
        TestStore<Explorer> store(confirming({}, {1}), explorer);
        store.send(confirmed(notes), [](Explorer::State& s) { s.alert = std::nullopt; });
        store.receive<Explorer::MoveToTrashResponse>(
            [&](Explorer::State& s) { s.alert = ExplorerAlert::moveToTrashFailed(AnyError(failure)); });
        EXPECT_EQ(store.state().alert->title, "Couldn’t Move to Trash");
        EXPECT_EQ(store.state().alert->message, failure.message);
        EXPECT_EQ(store.state().root, trashProjectsTree());
        store.finish();
    }
}

// A confirmation whose item the map no longer shows (a refresh dropped it meanwhile) moves
// nothing.
TEST_F(TrashRoad, AnItemNoLongerOnTheMapIsNotMoved) {
    trashAnswers(std::nullopt);
    auto state = confirming({}, {1});
    state.root = *trashProjectsTree().removing(IndexPath{1});
    state.layOutMap();
    TestStore<Explorer> store(state, explorer);
    store.send(confirmed(notes), [](Explorer::State& s) {
        s.alert = ExplorerAlert::moveToTrashFailed(AnyError::described(
            "“notes.txt” is no longer on the map, so Ormivale left it where it is. Scan the folder again, then try "
            "again."));
    });
    store.finish();
    EXPECT_TRUE(trashed->calls.empty());
}

// A success that arrives after the tree was replaced removes the item from the tree shown now.
TEST_F(TrashRoad, ARemovalComputedOnAReplacedTreeIsRedone) {
    auto state = confirming({}, {1});
    state.alert = std::nullopt;
    const FileNode old = *state.root;
    const FileNode refreshed = trashProjectsTree();
    state.root = refreshed;
    state.layOutMap();
    TestStore<Explorer> store(state, explorer);
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::ItemRemoved{notes, old, old.removing(IndexPath{1})});
    store.receive<Explorer::ItemRemoved>();
    EXPECT_FALSE(store.state().root->pathTo(notes).has_value());
    EXPECT_FALSE(store.state().root->isIdentical(refreshed));
    store.skipReceivedActions();
    store.finish();
    // An item the shown tree does not hold: nothing at all.
    TestStore<Explorer> none(state, explorer);
    none.send(Explorer::MoveToTrashResponse{URL::fileURL("/home/ada/Music/song.flac", false)});
    none.finish();
}

// The shown folder itself went to the Trash: the window is left without a tree, its watch,
// refresh and comparison stop, and only changes inside a folder still being scanned are kept.
TEST_F(TrashRoad, TrashingTheShownFolderEmptiesTheWindow) {
    const URL music = URL::fileURL("/home/ada/Music", true);
    for (const bool isScanningMusic : {false, true}) {
        SCOPED_TRACE(isScanningMusic ? "while Music is scanned" : "no scan");
        auto state = confirming({}, {});
        state.alert = std::nullopt;
        state.comparison = Comparison{trashProjectsTree(), URL::fileURL("/home/ada/old.ormivale", false), std::nullopt};
        state.changedFolders = {src, URL::fileURL("/home/ada/Music/Live", true)};
        state.isRefreshing = true;
        if (isScanningMusic) state.scanningFolder = music;
        const FileNode root = *state.root;
        TestStore<Explorer> store(state, explorer);
        store.send(Explorer::ItemRemoved{projects, root, std::nullopt}, [&](Explorer::State& s) {
            s.root.reset();
            s.geometry.reset();
            s.itemPath.reset();
            s.isSelectionLocked = false;
            s.comparison.reset();
            s.isRefreshing = false;
            s.changedFolders.clear();
            if (isScanningMusic) s.changedFolders = {URL::fileURL("/home/ada/Music/Live", true)};
        });
        store.finish();
    }
}

} // namespace
} // namespace ormivale
