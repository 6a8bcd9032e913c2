/*
 * Drives the Explorer reducer with commands, clicks and scrolls on a small /data tree and checks
 * the state, the file actions and the alerts that follow. A test sets up a state, builds a
 * TestStore on it, sends an action with the state change it expects, receives what effects send
 * back, and calls finish(). The fixture's file actions write to one shared log, so the order of
 * calls can be compared after finish(). A test that needs another outcome replaces an action
 * before it builds its store.
 */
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

using Command = Explorer::Command;

// What the file actions were asked to do, in order.
struct FileActionLog {
    // Guards calls, so an action running on another thread can append while the test reads.
    std::mutex mutex;
    std::vector<std::string> calls;
    void add(std::string call) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }
    // Returns a copy made under the lock, so the caller compares a snapshot without holding the
    // mutex.
    std::vector<std::string> all() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

struct SelectionCommands : testing::ReducerTest {
    // Shared because the closures below keep their own pointer to the log and may outlive the
    // fixture's member.
    std::shared_ptr<FileActionLog> log = std::make_shared<FileActionLog>();

    // Installs actions that record their call and succeed. copyPath returns nothing, so unlike the
    // other two it has no failure to report.
    SelectionCommands() {
        explorer.fileActions.copyPath = [log = log](const URL& url) { log->add("copy " + url.path()); };
        explorer.fileActions.reveal = [log = log](const URL& url) -> Expected<Done, OpenError> {
            log->add("reveal " + url.path());
            return Done{};
        };
        explorer.fileActions.open = [log = log](const URL& url) -> Expected<Done, OpenError> {
            log->add("open " + url.path());
            return Done{};
        };
    }
};

// A command the state does not allow changes nothing and starts nothing; the same command with
// the selection locked runs.
TEST_F(SelectionCommands, EveryCommandRunsOnlyWhenItIsAllowed) {
    // Hovered, not locked, zoomed out, every level drawn: only the enclosing folder is offered.
    Explorer::State hovered = testing::showingData();
    // An index path lists child positions from the root down: 0, 0, 1 is photos, then trip, then
    // b.jpg. Setting itemPath alone leaves the item hovered, not locked.
    hovered.itemPath = IndexPath{0, 0, 1};
    for (const Command command : Explorer::allCommands) {
        if (hovered.canPerform(command)) continue;
        SCOPED_TRACE(std::string(title(command)));
        TestStore<Explorer> store(hovered, explorer);
        // Without a closure the state is expected to stay as it was, and finish() then accepts no
        // action left unreceived.
        store.send(Explorer::CommandInvoked{command});
        store.finish();
    }
    // Read after the loop because one log serves every store built in it.
    EXPECT_TRUE(log->all().empty());

    TestStore<Explorer> store(testing::lockedInData({2}), explorer);
    // The commands send follow-up actions, such as PathCopied, that this test does not receive.
    store.setExhaustivity(Exhaustivity::off);
    for (const Command command : {Command::copyPath, Command::reveal, Command::open}) store.send(Explorer::CommandInvoked{command});
    store.finish();
    // The whole vector is compared, so a missing, repeated or reordered call fails as well as a
    // wrong path.
    EXPECT_EQ(log->all(), (std::vector<std::string>{"copy /data/notes.txt", "reveal /data/notes.txt",
                                                    "open /data/notes.txt"}));
}

// The path is told copied once it is on the clipboard, never before.
TEST_F(SelectionCommands, CopyPathIsToldOnceThePathIsOnTheClipboard) {
    // Announcements go to the same log as the copies, which is what lets a single comparison prove
    // which came first.
    explorer.accessibilityAnnouncer.announce = [log = log](const std::string& words) { log->add("announce " + words); };
    TestStore<Explorer> store(testing::lockedInData({2}), explorer);
    store.send(Explorer::CommandInvoked{Command::copyPath});
    store.receive(Explorer::PathCopied{URL::fileURL("/data/notes.txt"), "notes.txt"});
    store.finish();
    EXPECT_EQ(log->all(), (std::vector<std::string>{"copy /data/notes.txt", "announce Copied the path of “notes.txt”."}));
}

// Open or Show in File Manager stopped (the window closing) raises no alert: nothing failed.
TEST_F(SelectionCommands, AStoppedOpenRaisesNoAlert) {
    for (const Command command : {Command::open, Command::reveal}) {
        SCOPED_TRACE(std::string(title(command)));
        // Gives the error the URL it was asked about and the reason that sets a stop apart from a
        // failure.
        const auto stopped = [](const URL& url) -> Expected<Done, OpenError> {
            return Unexpected{OpenError{url, OpenError::Reason::stopped}};
        };
        explorer.fileActions.open = stopped;
        explorer.fileActions.reveal = stopped;
        TestStore<Explorer> store(testing::lockedInData({1, 0}), explorer);
        store.send(Explorer::CommandInvoked{command});
        // No receive precedes this: a stopped action sends no OpenFailed, unlike the failures in
        // the next two tests.
        store.finish();
    }
}

TEST_F(SelectionCommands, AnItemNoApplicationOpensEndsInAnAlert) {
    // The error is built from the URL alone, leaving its reason at the default. The expected error
    // below is built the same way, so the two match.
    explorer.fileActions.open = [](const URL& url) -> Expected<Done, OpenError> { return Unexpected{OpenError{url}}; };
    TestStore<Explorer> store(testing::lockedInData({1, 0}), explorer);
    store.send(Explorer::CommandInvoked{Command::open});
    const OpenError error{URL::fileURL("/data/music/song.mp3")};
    store.receive(Explorer::OpenFailed{error}, [&](auto& s) { s.alert = ExplorerAlert::openFailed(error); });
    store.finish();
}

// With no file manager and no application for folders but Ormivale, Show in File Manager says so.
TEST_F(SelectionCommands, AnItemNoFileManagerCanShowEndsInAnAlert) {
    explorer.fileActions.reveal = [](const URL& url) -> Expected<Done, OpenError> {
        return Unexpected{OpenError{url, OpenError::Reason::noFileManager}};
    };
    TestStore<Explorer> store(testing::lockedInData({1, 0}), explorer);
    store.send(Explorer::CommandInvoked{Command::reveal});
    const OpenError error{URL::fileURL("/data/music/song.mp3"), OpenError::Reason::noFileManager};
    store.receive(Explorer::OpenFailed{error}, [&](auto& s) {
        s.alert = ExplorerAlert::openFailed(error);
        // The alert above comes from the same builder the test expects the reducer to use, so only
        // this literal pins the wording.
        EXPECT_EQ(s.alert->title, "Couldn\u2019t Show \u201Csong.mp3\u201D in the File Manager");
    });
    store.finish();
}

// The command only asks, and the question holds the item on disk as it was when asked (read off
// the main thread first), so that confirming can move nothing else.
TEST_F(SelectionCommands, MoveToTrashOnlyAsksFirst) {
    const URL photo = URL::fileURL("/data/photos/c.jpg");
    // No particular value matters here; what is checked is that the same identity travels from the
    // read to the alert and its button.
    const TrashIdentity identity{64769, 1234, 0100000, std::chrono::nanoseconds(1'700'000'000'123'456'789), 2000};
    const ServiceError gone{"\u201Cc.jpg\u201D couldn\u2019t be moved to the Trash because it no longer exists.", ENOENT};
    for (const bool isThere : {true, false}) {
        SCOPED_TRACE(isThere ? "there" : "gone");
        // Captures by reference, isThere included, so this closure may only be called during its
        // own pass of the loop.
        explorer.fileActions.trashIdentity = [&](const URL& url) -> Expected<TrashIdentity, ServiceError> {
            EXPECT_EQ(url, photo);
            if (isThere) return identity;
            return Unexpected{gone};
        };
        TestStore<Explorer> store(testing::lockedInData({0, 1}), explorer);
        store.send(Explorer::CommandInvoked{Command::moveToTrash});
        if (isThere) {
            store.receive(Explorer::TrashIdentityRead{photo, identity}, [&](auto& s) {
                s.alert = ExplorerAlert::confirmMoveToTrash(*s.selectedNode(), std::nullopt, identity);
            });
            // The front button must carry both the URL and the identity, since its action is all
            // that confirming sends.
            const auto& button = store.state().alert->buttons.front();
            EXPECT_EQ(button.action, ExplorerAlert::Action(ExplorerAlert::MoveToTrashConfirmed{photo, identity}));
        } else {
            store.receive(Explorer::TrashIdentityRead{photo, Unexpected(AnyError(gone))},
                          [&](auto& s) { s.alert = ExplorerAlert::moveToTrashFailed(AnyError(gone)); });
        }
        store.finish();
    }
    // The person moved on before the item was read: nothing is asked.
    TestStore<Explorer> movedOn(testing::lockedInData({2}), explorer);
    // The answer is for c.jpg while notes.txt is locked, so the mismatch alone must keep the alert
    // away.
    movedOn.send(Explorer::TrashIdentityRead{photo, identity});
    movedOn.finish();
}

TEST_F(SelectionCommands, PreviewOpensOnTheLockedItemAndCloses) {
    Explorer::State state = testing::showingData();
    // A set quickLookURL means the preview is open, and the command toggles it. It is set by hand
    // here because no item is selected.
    state.quickLookURL = URL::fileURL("/data/notes.txt");
    TestStore<Explorer> store(state, explorer);
    // Open with nothing selected: the command closes it.
    store.send(Explorer::CommandInvoked{Command::quickLook}, [](auto& s) { s.quickLookURL.reset(); });
    store.send(Explorer::TreemapClicked{{900, 900}}); // outside the map: no item to lock on
    // Accessibility focus both selects and locks the item, which gives the next quickLook command
    // song.mp3 to open on.
    store.send(Explorer::AccessibilityItemFocused{{1, 0}}, [](auto& s) {
        s.isSelectionLocked = true;
        s.itemPath = IndexPath{1, 0};
    });
    store.send(Explorer::CommandInvoked{Command::quickLook},
               [](auto& s) { s.quickLookURL = URL::fileURL("/data/music/song.mp3"); });
    store.finish();
}

TEST_F(SelectionCommands, LevelCommandsChangeTheDrawnDepth) {
    // Two levels drawn of three: one more shows everything, so the limit is dropped.
    Explorer::State two = testing::showingData();
    two.displayDepth = 2;
    // The geometry depends on displayDepth, so the map is laid out again after each change to it.
    two.layOutMap();
    // If two levels already showed everything, the step down would have no hidden level to reveal.
    ASSERT_TRUE((*two.geometry)->isTruncated());
    TestStore<Explorer> store(two, explorer);
    // The expected layout is made while the limit is 3, and the limit is dropped only afterwards;
    // keep that order.
    store.send(Explorer::CommandInvoked{Command::displayFocusDown}, [](auto& s) {
        s.displayDepth = 3;
        s.layOutMap();
        s.displayDepth.reset();
    });
    // Every level drawn (depth 3): one fewer is 2, then 1; then the command is not allowed.
    store.send(Explorer::CommandInvoked{Command::displayFocusUp}, [](auto& s) {
        s.displayDepth = 2;
        s.layOutMap();
    });
    store.send(Explorer::FocusButtonTapped{Explorer::FocusDirection::up}, [](auto& s) {
        s.displayDepth = 1;
        s.layOutMap();
    });
    // The depth is 1 by now, the lowest level, so no change is expected.
    store.send(Explorer::CommandInvoked{Command::displayFocusUp});
    store.finish();
}

// selectionFocusDepth counts steps of the locked path 0, 0, 1, and unset means the item itself.
// Going up gives 2 (trip), then 1 (photos), where the zoomed folder stops it. Going down gives 2,
// and the next step would be 3, the full length, so the depth is cleared instead of stored.
TEST_F(SelectionCommands, SelectionFocusClimbsToTheZoomedFolderAndComesBack) {
    TestStore<Explorer> store(testing::lockedInData({0, 0, 1}, {0}), explorer);
    store.send(Explorer::TreemapScrolled{Explorer::FocusDirection::up}, [](auto& s) { s.selectionFocusDepth = 2; });
    store.send(Explorer::CommandInvoked{Command::selectionFocusUp}, [](auto& s) { s.selectionFocusDepth = 1; });
    store.send(Explorer::CommandInvoked{Command::selectionFocusUp}); // already the zoomed folder
    store.send(Explorer::TreemapScrolled{Explorer::FocusDirection::down}, [](auto& s) { s.selectionFocusDepth = 2; });
    store.send(Explorer::FocusButtonTapped{Explorer::FocusDirection::down},
               [](auto& s) { s.selectionFocusDepth.reset(); });
    // The focus is back on the item itself, so there is nothing further down.
    store.send(Explorer::CommandInvoked{Command::selectionFocusDown});
    store.finish();
}

TEST_F(SelectionCommands, SelectionFocusMovesAnOpenPreview) {
    Explorer::State state = testing::lockedInData({0, 0, 1});
    state.quickLookURL = URL::fileURL("/data/photos/trip/b.jpg");
    TestStore<Explorer> store(state, explorer);
    // Depth 2 of the path 0, 0, 1 is the trip folder, so an open preview must switch from b.jpg to
    // it in the same step.
    store.send(Explorer::CommandInvoked{Command::selectionFocusUp}, [](auto& s) {
        s.selectionFocusDepth = 2;
        s.quickLookURL = URL::fileURL("/data/photos/trip", true);
    });
    store.finish();
}

TEST_F(SelectionCommands, ZoomStepsOneLevelTowardTheSelectionAndBack) {
    TestStore<Explorer> store(testing::lockedInData({0, 0, 1}), explorer);
    // The closures below state only zoomPath and zoom, not the rest of what zooming changes.
    store.setExhaustivity(Exhaustivity::off);
    for (const IndexPath& expected : {IndexPath{0}, IndexPath{0, 0}, IndexPath{0, 0, 1}}) {
        // Frames and size are read before sending, because the animation starts from where the
        // item lies on the map before the zoom.
        const auto entered = store.state().frames(expected);
        ASSERT_FALSE(entered.empty());
        const Size size = store.state().mapSize;
        // The count goes up by one with each zoom that happens: 1, 2 and 3 over this loop.
        const int64_t count = store.state().zoom ? store.state().zoom->count + 1 : 1;
        store.send(Explorer::CommandInvoked{Command::zoomIn}, [&](auto& s) {
            s.zoomPath = expected;
            s.zoom = MapZoom::into(entered.back(), size, count);
        });
    }
    EXPECT_EQ(store.state().zoomPath, (IndexPath{0, 0, 1})) << "a file can be the zoomed item";
    // With exhaustivity off, a missing closure would not prove that nothing changed, so the whole
    // state is copied and compared.
    const auto before = store.state();
    store.send(Explorer::CommandInvoked{Command::zoomIn});
    EXPECT_EQ(store.state(), before) << "nothing is left to zoom into";

    store.send(Explorer::CommandInvoked{Command::zoomOut});
    EXPECT_EQ(store.state().zoomPath, (IndexPath{0, 0}));
    EXPECT_EQ(store.state().itemPath, (IndexPath{0, 0, 1})) << "zooming never touches the selection";
    store.send(Explorer::CommandInvoked{Command::zoomOut});
    // Read after zooming out: the zoomed folder is now photos, so this is where trip lies inside
    // it.
    const auto left = store.state().frames({0, 0});
    ASSERT_FALSE(left.empty());
    // The count is 5 after three zooms in and two out; the refused zoomIn in between added
    // nothing.
    EXPECT_EQ(store.state().zoom, MapZoom::outOf(left.back(), store.state().mapSize, 5))
        << "the animation starts from the frame the folder just left takes in its parent";
    store.finish();
}

} // namespace
} // namespace ormivale
