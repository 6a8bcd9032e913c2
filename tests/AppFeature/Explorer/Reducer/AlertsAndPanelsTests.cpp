/*
 * Drives the Explorer reducer through its alerts, the hidden-space panel, the portrait sheet and
 * the unreadable-folders list. Each test sends actions to a TestStore, with a closure that turns
 * the previous state into the expected one; a send without a closure expects the state to stay as
 * it was. Effects run against stubbed clients, and the actions they send back are received before
 * finish(). The panel, the sheet and the list share the single destination field, so opening one
 * replaces another, and late messages from the replaced one must have no effect.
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

using testing::file;
using testing::folder;
using testing::makeTree;
using DestinationAction = PresentationAction<ExplorerDestination::Action>;

// /media/disk: [0] Films/{[0,0] Old/{[0,0,0] a.mkv}, [0,1] b.mkv}, [1] c.iso.
FileNode diskTree() {
    return makeTree("/media/disk", folder("disk", {folder("Films", {folder("Old", {file("a.mkv", 30'000)}),
                                                                    file("b.mkv", 10'000)}),
                                                   file("c.iso", 20'000)}));
}

// Uses the same URL as the root of diskTree() and scannedVolumeURL in wholeDisk(), so that tree
// and volume describe one disk; only the free space is left to the caller.
Volume diskVolume(int64_t available) {
    Volume volume;
    volume.url = URL::fileURL("/media/disk", true);
    volume.name = "disk";
    volume.totalCapacity = 200'000;
    volume.availableCapacity = available;
    return volume;
}

// The whole disk is shown; 60,000 bytes are in files, 100,000 free, so 40,000 used bytes are
// not in the map.
Explorer::State wholeDisk() {
    Explorer::State state = testing::emptyWindow();
    state.root = diskTree();
    state.volumes = {diskVolume(100'000)};
    state.scannedVolumeURL = URL::fileURL("/media/disk", true);
    // The fields are assigned one by one, so the geometry has to be laid out by hand once the tree
    // is in place.
    state.layOutMap();
    return state;
}

// Wraps a panel's action the way the parent receives it: first as the hidden-space case of the
// destination, then as coming from a presented child.
Explorer::Action panelAction(HiddenSpaceDetail::Action action) {
    return Explorer::Destination{DestinationAction::presented(ExplorerDestination::HiddenSpace{std::move(action)})};
}

Explorer::Action alertButton(ExplorerAlert::Action button) {
    return Explorer::Alert{PresentationAction<ExplorerAlert::Action>::presented(std::move(button))};
}

// Builds a new error on each call; expected and actual alerts still match because AnyError
// compares by value.
AnyError diskFull() { return AnyError(ServiceError{"The disk is full.", 28}); }

struct AlertsAndPanels : testing::ReducerTest {};

TEST_F(AlertsAndPanels, ANewAlertReplacesTheShownOneAndDismissingClearsIt) {
    TestStore<Explorer> store(wholeDisk(), explorer);
    const OpenError notOpened{URL::fileURL("/media/disk/c.iso")};
    store.send(Explorer::OpenFailed{notOpened}, [&](auto& s) { s.alert = ExplorerAlert::openFailed(notOpened); });
    EXPECT_EQ(store.state().alert->title, "Couldn’t Open “c.iso”");
    // Sent while the first alert is still up: the new one takes its place instead of waiting for a
    // dismissal.
    store.send(Explorer::PortraitSaveFailed{diskFull()},
               [](auto& s) { s.alert = ExplorerAlert::savePortraitFailed(diskFull()); });
    EXPECT_EQ(store.state().alert->message, "The disk is full.");
    store.send(Explorer::Alert{PresentationAction<ExplorerAlert::Action>::dismiss()}, [](auto& s) { s.alert.reset(); });
    store.finish();
}

TEST_F(AlertsAndPanels, SetUpFullDiskAccessMarksAScanAgainOnlyForTheShownFolder) {
    // Only a failed folder that is also the root of the shown tree counts as scanning again. The
    // first row writes its path with a trailing slash, which must not keep it from matching
    // /media/disk.
    const struct {
        std::string name;
        std::optional<FileNode> shown;
        URL failed;
        bool isScanningAgain;
    } cases[] = {
        {"the shown folder", diskTree(), URL::fileURL("/media/disk/", true), true},
        {"another folder", diskTree(), URL::fileURL("/home/ada", true), false},
        {"no tree shown", std::nullopt, URL::fileURL("/media/disk", true), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Explorer::State state = testing::emptyWindow();
        state.root = c.shown;
        state.alert = ExplorerAlert::scanFailed(AnyError(ServiceError{"Denied.", 13}), true);
        TestStore<Explorer> store(state, explorer);
        store.send(alertButton(ExplorerAlert::SetUpFullDiskAccessButtonTapped{c.failed}), [&](auto& s) {
            s.alert.reset();
            s.fullDiskAccessGuide = FullDiskAccessGuide::State(PendingScan{c.failed, c.isScanningAgain}, false,
                                                               s.folderAwaitingFullDiskAccess);
        });
        store.finish();
    }
}

TEST_F(AlertsAndPanels, ScanAnotherFolderShowsTheFolderPanel) {
    // An empty answer stands for a cancelled panel, so the effect ends without sending an action.
    explorer.folderPicker.chooseFolder = [] { return std::optional<URL>(); };
    Explorer::State state = testing::emptyWindow();
    state.alert = ExplorerAlert::scanFailed(AnyError(ServiceError{"Gone.", 2}), false);
    TestStore<Explorer> store(state, explorer);
    store.send(alertButton(ExplorerAlert::ChooseAnotherFolderButtonTapped{}), [](auto& s) { s.alert.reset(); });
    store.finish(); // cancelled: nothing comes back
}

TEST_F(AlertsAndPanels, TheApplicationPlaceButtonsReachItsLocation) {
    // The stubs own the list and the mutex through shared pointers, because they are stored in the
    // fixture's explorer and outlive this function's locals. The mutex allows effects to run on
    // another thread.
    auto calls = std::make_shared<std::vector<std::string>>();
    auto mutex = std::make_shared<std::mutex>();
    explorer.appLocation.keepInPlace = [=] {
        std::lock_guard lock(*mutex);
        calls->push_back("keep");
    };
    explorer.appLocation.moveToApplications = [=]() -> Expected<Done, ServiceError> {
        std::lock_guard lock(*mutex);
        calls->push_back("move");
        return Done{};
    };
    TestStore<Explorer> store(testing::emptyWindow(), explorer);
    // Neither tap has a closure: no alert is shown and the buttons act only on the app's location,
    // so the state stays the same.
    store.send(alertButton(ExplorerAlert::KeepInPlaceButtonTapped{}));
    store.send(alertButton(ExplorerAlert::MoveToApplicationsButtonTapped{}));
    store.finish(); // a move that succeeds sends nothing
    EXPECT_EQ(*calls, (std::vector<std::string>{"keep", "move"}));
}

TEST_F(AlertsAndPanels, TheHiddenSpacePanelOpensOnlyWithSpaceToExplain) {
    const Explorer::State ofWholeDisk = wholeDisk();
    ASSERT_EQ(ofWholeDisk.unmappedSize(), 40'000);
    // The panel reads the volume it was opened for; here the system tells nothing about it.
    std::vector<std::string> asked;
    explorer.hiddenSpaceDetail.hiddenSpaceClient.read = [&](const URL& volume) {
        asked.push_back(volume.path());
        return std::optional<HiddenSpace>();
    };
    explorer.hiddenSpaceDetail.homeFolder = [] { return HomeFolder("/home/ada"); };
    TestStore<Explorer> store(ofWholeDisk, explorer);
    store.send(Explorer::HiddenSpaceButtonTapped{}, [](auto& s) {
        s.destination = ExplorerDestination::State::hiddenSpace(
            HiddenSpaceDetail::State(diskTree(), 40'000, diskVolume(100'000)));
    });
    // The panel starts reading at once, and shows what the system answered.
    store.receive(panelAction(HiddenSpaceDetail::Opened{}));
    // No answer from the system is a result too: it moves the panel's status to Unexplained, and
    // the panel stays open.
    store.receive(panelAction(HiddenSpaceDetail::HiddenSpaceResponse{std::nullopt}), [](auto& s) {
        s.destination->hiddenSpace()->status = HiddenSpaceDetail::State::Unexplained{};
    });
    store.finish();
    EXPECT_EQ(asked, std::vector<std::string>{"/media/disk"});

    // Each row starts from wholeDisk() and takes away one condition: the root is a folder below
    // the volume, the volume is not in the list, or there is no tree. The button then does
    // nothing.
    const struct {
        std::string name;
        Explorer::State state;
    } without[] = {
        {"a folder scan", [] {
             auto s = wholeDisk();
             s.root = makeTree("/media/disk/Films", folder("Films", {file("b.mkv", 10'000)}));
             s.layOutMap();
             return s;
         }()},
        {"an unknown volume", [] { auto s = wholeDisk(); s.volumes.clear(); return s; }()},
        {"no tree", [] { auto s = wholeDisk(); s.root.reset(); return s; }()},
    };
    for (const auto& c : without) {
        SCOPED_TRACE(c.name);
        TestStore<Explorer> unchanged(c.state, explorer);
        unchanged.send(Explorer::HiddenSpaceButtonTapped{});
        unchanged.finish();
    }
}

TEST_F(AlertsAndPanels, ShowInMapZoomsToTheItemsFolderAndLocksOnIt) {
    Explorer::State state = wholeDisk();
    state.destination = ExplorerDestination::State::hiddenSpace(
        HiddenSpaceDetail::State(diskTree(), 40'000, diskVolume(100'000)));
    // The focus depth and the zoom start out filled, so the expected state below proves that both
    // are cleared.
    state.selectionFocusDepth = 1;
    state.zoom = MapZoom{Rect(0, 0, 1, 1), 3};
    TestStore<Explorer> store(state, explorer);
    store.send(panelAction(HiddenSpaceDetail::Delegate{HiddenSpaceDetail::ShowInMap{URL::fileURL("/media/disk/Films/Old", true)}}),
               [](auto& s) {
                   s.destination.reset();
                   // Old sits at {0, 0}. The map zooms to its parent Films at {0}, and the item
                   // itself is selected and locked.
                   s.zoomPath = {0};
                   s.zoom.reset(); // no animation
                   // Comes after zoomPath is set, since the layout depends on the folder zoomed
                   // to.
                   s.layOutMap();
                   s.selectionFocusDepth.reset();
                   s.isSelectionLocked = true;
                   s.itemPath = IndexPath{0, 0};
               });
    store.finish();

    state.selectionFocusDepth.reset();
    // The root has no enclosing folder in the map to zoom to, and the second path is not in the
    // tree. Either way the panel closes, while zoom and selection stay as they were.
    for (const URL& url : {URL::fileURL("/media/disk", true), URL::fileURL("/elsewhere/x")}) {
        SCOPED_TRACE(url.path());
        TestStore<Explorer> onlyCloses(state, explorer);
        onlyCloses.send(panelAction(HiddenSpaceDetail::Delegate{HiddenSpaceDetail::ShowInMap{url}}),
                        [](auto& s) { s.destination.reset(); });
        onlyCloses.finish();
    }
}

TEST_F(AlertsAndPanels, SetUpFullDiskAccessFromThePanelOpensTheGuideForTheShownFolder) {
    Explorer::State state = wholeDisk();
    state.destination = ExplorerDestination::State::hiddenSpace(
        HiddenSpaceDetail::State(diskTree(), 40'000, diskVolume(100'000)));
    TestStore<Explorer> store(state, explorer);
    // The delegate action carries no folder, so the reducer takes the root of the shown tree,
    // which is also why the pending scan is marked as scanning again.
    store.send(panelAction(HiddenSpaceDetail::Delegate{HiddenSpaceDetail::SetUpFullDiskAccess{}}), [](auto& s) {
        s.destination.reset();
        s.fullDiskAccessGuide = FullDiskAccessGuide::State(PendingScan{URL::fileURL("/media/disk", true), true}, false,
                                                           s.folderAwaitingFullDiskAccess);
    });
    store.finish();
}

TEST_F(AlertsAndPanels, ACloseReportClosesOnlyTheFeatureItIsAbout) {
    TestStore<Explorer> store(wholeDisk(), explorer);
    store.send(Explorer::PortraitMenuItemChosen{}, [](auto& s) { s.destination = ExplorerDestination::State::portrait(*s.portraitSubject()); });
    store.send(Explorer::UnreadableFoldersButtonTapped{}, [](auto& s) { s.destination = ExplorerDestination::State::unreadableFolders(); });
    // The portrait sheet reports its close after the list replaced it.
    store.send(Explorer::PortraitPresentationChanged{false});
    // A report of true is not a close and changes nothing, even for the feature that is shown.
    store.send(Explorer::UnreadableFoldersPresentationChanged{true});
    store.send(Explorer::UnreadableFoldersPresentationChanged{false}, [](auto& s) { s.destination.reset(); });
    store.send(Explorer::PortraitMenuItemChosen{}, [](auto& s) { s.destination = ExplorerDestination::State::portrait(*s.portraitSubject()); });
    // The reverse of the late report above: now the list is the one reporting after it was closed,
    // and the portrait must stay open.
    store.send(Explorer::UnreadableFoldersPresentationChanged{false});
    store.send(Explorer::PortraitPresentationChanged{false}, [](auto& s) { s.destination.reset(); });
    store.finish();
}

TEST_F(AlertsAndPanels, ThePortraitSheetsChoicesReachTheSheet) {
    Explorer::State state = wholeDisk();
    // portraitSubject() is dereferenced without a check, which holds because wholeDisk() has a
    // tree and no scan running.
    state.destination = ExplorerDestination::State::portrait(*state.portraitSubject());
    TestStore<Explorer> store(state, explorer);
    store.send(Explorer::Destination{DestinationAction::presented(
                   ExplorerDestination::Portrait{DiskPortraitSheet::ShowsChangesChanged{false}})},
               [](auto& s) { s.destination->portrait()->showsChanges = false; });
    // A choice that arrives after the sheet made way for the list changes nothing.
    store.send(Explorer::UnreadableFoldersButtonTapped{},
               [](auto& s) { s.destination = ExplorerDestination::State::unreadableFolders(); });
    store.send(Explorer::Destination{DestinationAction::presented(
        ExplorerDestination::Portrait{DiskPortraitSheet::ShowsChangesChanged{true}})});
    store.finish();
}

TEST_F(AlertsAndPanels, NoPortraitWhileAScanRuns) {
    Explorer::State state = wholeDisk();
    // The same state allows a portrait in the tests above, so the running scan alone blocks it
    // here.
    state.scanningFolder = URL::fileURL("/media/disk", true);
    TestStore<Explorer> store(state, explorer);
    store.send(Explorer::PortraitMenuItemChosen{});
    store.finish();
}

// Collects the calls of all three export stubs in one list, so their order can be checked as well
// as their arguments. add() takes the lock; the test reads calls directly, but only after
// finish().
struct PortraitExportLog {
    std::mutex mutex;
    std::vector<std::string> calls;
    void add(std::string call) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }
};

TEST_F(AlertsAndPanels, ThePortraitIsCopiedAndSavedAsItsPNG) {
    auto log = std::make_shared<PortraitExportLog>();
    // The picker stub captures this by reference, so the test can switch from a chosen file to a
    // cancelled panel between two taps.
    std::optional<URL> chosen = URL::fileURL("/home/ada/Pictures/Disk Portrait.png");
    explorer.portraitExport.copy = [log](const QByteArray& png) { log->add("copy " + png.toStdString()); };
    explorer.portraitExport.chooseDestination = [log, &chosen](const std::string& name) {
        log->add("panel " + name);
        return chosen;
    };
    explorer.portraitExport.write = [log](const QByteArray& png, const URL& url) -> Expected<Done, ServiceError> {
        log->add("write " + png.toStdString() + " " + url.path());
        // Fails with the same text and code as diskFull(), which lets the alert below be compared
        // with it.
        return Unexpected{ServiceError{"The disk is full.", 28}};
    };
    Explorer::State state = wholeDisk();
    state.destination = ExplorerDestination::State::portrait(*state.portraitSubject());
    // Three readable letters are enough, as the stubs only log the bytes.
    const std::vector<uint8_t> png = {'P', 'N', 'G'};

    TestStore<Explorer> store(state, explorer);
    store.send(Explorer::PortraitCopyImageButtonTapped{png});
    store.send(Explorer::PortraitSaveImageButtonTapped{png});
    // The sheet stays open under the alert, so the user may save again.
    store.receive(Explorer::PortraitSaveFailed{diskFull()},
                  [](auto& s) { s.alert = ExplorerAlert::savePortraitFailed(diskFull()); });
    // Has to wait until the failure has been received: by then the first tap's panel has read
    // chosen. Resetting it earlier could cancel that save.
    chosen.reset();
    store.send(Explorer::PortraitSaveImageButtonTapped{png}); // cancelled: no write, no alert
    store.finish();
    // Two panels but one write: the cancelled save stops after the panel.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"copy PNG", "panel Disk Portrait.png",
                                                    "write PNG /home/ada/Pictures/Disk Portrait.png",
                                                    "panel Disk Portrait.png"}));
}

} // namespace
} // namespace ormivale
