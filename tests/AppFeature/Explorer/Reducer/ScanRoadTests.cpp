/*
 * Runs the explorer's reducer through scans of a folder, with fakes in place of the scanner, the
 * scan cache, the folder watcher and the clock. A test first sets up those fakes, then builds a
 * store from them, sends a user action and receives the actions that the effects send back. Full
 * scans arrive as a stream of events, while kept scans come from the cache and are either caught
 * up or replaced by a full scan. What leaves the reducer, such as saved scans, announcements and
 * watched folders, is read from the shared recorder. Time moves only when a test advances the fake
 * clock, except in the test that runs a real store.
 */
#include "../ExplorerFixtures.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Architecture/Store/RunLoopExecutor.hpp"
#include "Architecture/Store/Store.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/Foundation/POSIXError.hpp"
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"
#include "ReducerFixtures.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <unistd.h>
#include <string>
#include <vector>

namespace ormivale {
namespace {

using namespace std::chrono_literals;
using testing::file;
using testing::finishedStream;
using testing::folder;
using testing::makeTree;
using testing::marchFifth;
using testing::progress;
using testing::quietExplorer;
using testing::Recorded;
using testing::ScanItem;

using testing::pictures;

// The sizes add up to 4000 + 2000 + 1000 = 7000 bytes, the total that the announcements and the
// caught-up tree are checked against. Trips is the larger child, so its index path is {0} and that
// of rome.jpg is {0, 0}.
FileNode freshPictures() {
    return makeTree(pictures.path(),
                    folder("Pictures", {folder("Trips", {file("rome.jpg", 4000), file("oslo.jpg", 2000)}),
                                        file("cat.png", 1000)}),
                    marchFifth());
}

// An older state of the same folder, dated a week before the fresh one and holding only the 4000
// bytes of rome.jpg. Against the fresh tree it lacks oslo.jpg and cat.png. The mark says where in
// the change record a catch-up may start.
FileNode keptPictures(std::optional<ChangeHistoryMark> mark = std::nullopt) {
    auto kept = makeTree(pictures.path(), folder("Pictures", {folder("Trips", {file("rome.jpg", 4000)})}));
    return kept.restamped(marchFifth() - std::chrono::hours(24 * 7), mark);
}

// A whole successful scan in the order the reducer meets it: progress, the tree, then the kinds
// read from contents. The last event carries the same tree again, so it changes no kind, and the
// stream then ends.
FileScanner::EventStream fullScan(const FileNode& tree) {
    return finishedStream<ScanItem>({ScanEvent::progressed(progress(10)), ScanEvent::finished(tree),
                                     ScanEvent::contentKindsRead(tree)});
}

// The root must carry a scan date, since it is dereferenced here unchecked; keptPictures stamps
// one. The scan time is how long the last full scan took, which later limits how long a catch-up
// may take.
SavedScan keptScan(const FileNode& root, std::optional<SavedScan::Seconds> scanTime) {
    return SavedScan(root, *root.scanDate(), std::nullopt, scanTime);
}

// Adds nothing to the common fixture; it gives these tests their own suite name and is the base of
// CatchUp.
struct ScanRoad : testing::ReducerTest {
};

TEST_F(ScanRoad, AFullScanShowsTheTreeThenKeepsIt) {
    const FileNode tree = freshPictures();
    explorer.fileScanner.scanEvents = [tree](const URL&) { return fullScan(tree); };
    TestStore<Explorer> store(testing::emptyWindow(), explorer);
    // With exhaustivity off, a test need not list each change or action. The map's geometry, for
    // one, is not in the expected states below but checked by itself.
    store.setExhaustivity(Exhaustivity::off);

    store.send(Explorer::FolderChosen{pictures}, [](Explorer::State& s) {
        s.scanningFolder = pictures;
        s.isScanningAgain = false;
    });
    store.receive<Explorer::ScanProgressed>([](Explorer::State& s) { s.scanProgress = progress(10); });
    store.receive<Explorer::ScanResponse>([&](Explorer::State& s) {
        s.root = tree;
        s.scanningFolder.reset();
        s.scanProgress.reset();
        s.isSelectionLocked = false;
    });
    EXPECT_TRUE(store.state().geometry.has_value());
    ASSERT_EQ(store.state().recentFolders.size(), 1u);
    EXPECT_EQ(store.state().recentFolders[0].url, pictures);
    store.receive<Explorer::ContentKindsRead>();
    store.finish();

    const auto kept = recorded->keptScans();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].root(), tree); // a copy stamped with the scan date
    // A full scan is saved with the time it took, unlike a caught-up one, which is saved without
    // any.
    EXPECT_TRUE(kept[0].scanTime().has_value());
    ASSERT_EQ(recorded->announcements.size(), 1u);
    EXPECT_EQ(recorded->announcements[0], "Scan finished. Pictures uses " + FileSizeFormatStyle::file().format(7000) + ".");
    // The scan's own watch goes on; the finished tree starts no second one.
    EXPECT_EQ(recorded->watchedFolders(), std::vector<URL>{pictures});
    EXPECT_EQ(recorded->recents, std::vector<URL>{pictures});
}

// A whole disk is announced by the name the window gives it, its label, not its mount folder's.
TEST_F(ScanRoad, AWholeDiskIsAnnouncedByItsLabel) {
    const FileNode tree = freshPictures();
    explorer.fileScanner.scanEvents = [tree](const URL&) { return fullScan(tree); };
    Explorer::State start = testing::emptyWindow();
    Volume disk;
    // The volume's URL is the scanned folder itself, which makes this the scan of a whole disk.
    // The tree is still named Pictures, so the announcement tells which of the two names was used.
    disk.url = pictures;
    disk.name = "Ormi Disk";
    start.volumes = {disk};
    TestStore<Explorer> store(start, explorer);
    store.setExhaustivity(Exhaustivity::off);

    store.send(Explorer::FolderChosen{pictures});
    store.receive<Explorer::ScanResponse>();
    store.finish();
    EXPECT_EQ(recorded->announcements,
              std::vector<std::string>{"Scan finished. Ormi Disk uses " + FileSizeFormatStyle::file().format(7000) + "."});
}

// A scan of a link to a folder on another disk counts on that disk. The link is resolved by the
// scan's effect, off the main thread, and the reducer only reads the answer: a slow mount must not
// hold up the window.
TEST_F(ScanRoad, AScannedLinkFindsItsDiskByThePathResolvedOffTheMainThread) {
    testing::TemporaryFolder temporary;
    temporary.makeFolder("disk");
    const std::string disk = temporary / "disk";
    const std::string link = temporary / "link";
    ASSERT_EQ(::symlink(disk.c_str(), link.c_str()), 0);
    const URL linkURL = URL::fileURL(link, true);
    const FileNode tree = makeTree(link, folder("link", {file("a.bin", 4000)}), marchFifth());
    explorer.fileScanner.scanEvents = [tree](const URL&) { return fullScan(tree); };
    Explorer::State start = testing::emptyWindow();
    Volume other;
    other.url = URL::fileURL(disk, true);
    other.name = "disk";
    // The link's own path lies under / but not under the folder disk, so matching by the
    // unresolved path could only find this volume. It also stands first in the list, so taking the
    // first volume that contains the folder would fail too.
    Volume startup;
    startup.url = URL::fileURL("/", true);
    startup.name = "This Computer";
    start.volumes = {startup, other};
    TestStore<Explorer> store(start, explorer);
    store.setExhaustivity(Exhaustivity::off);

    store.send(Explorer::FolderChosen{linkURL});
    store.receive<Explorer::ScanResponse>([&](Explorer::State& s) {
        s.root = tree;
        s.scannedVolumeURL = other.url;
        s.resolvedRootPath = disk;
    });
    store.finish();
}

TEST_F(ScanRoad, AKeptScanShowsAtOnceThenAFullScanReplacesIt) {
    // No change record on this system: the kept tree has no mark, so it cannot be caught up.
    const FileNode kept = keptPictures();
    const FileNode tree = freshPictures();
    explorer.scanCache.load = [kept](const URL&) { return std::optional(keptScan(kept, SavedScan::Seconds(2))); };
    explorer.fileScanner.scanEvents = [tree](const URL&) { return fullScan(tree); };
    TestStore<Explorer> store(testing::emptyWindow(), explorer);
    store.setExhaustivity(Exhaustivity::off);

    store.send(Explorer::FolderChosen{pictures});
    // The kept tree becomes both the shown root and the previous scan. The scanning folder stays
    // set, because the road is not over: either a catch-up or a full scan has still to follow.
    store.receive<Explorer::KeptScanOpened>([&](Explorer::State& s) {
        s.root = kept;
        s.previousScan = kept;
        s.isResumingKeptScan = true;
        s.isScanningAgain = true;
        s.scanningFolder = pictures;
    });
    store.receive<Explorer::KeptScanOutdated>([](Explorer::State& s) {
        s.isKeptScanOutdated = true;
        s.isResumingKeptScan = false;
    });
    store.receive<Explorer::ScanProgressed>();
    // The previous scan must outlive the replacement of the root, since the changes received next
    // are the difference between the two trees.
    store.receive<Explorer::ScanResponse>([&](Explorer::State& s) {
        s.root = tree;
        s.previousScan = kept;
        s.isKeptScanOutdated = false;
        s.scanningFolder.reset();
    });
    store.receive<Explorer::KeptScanChangesFound>();
    ASSERT_TRUE(store.state().keptScanChanges.has_value());
    EXPECT_TRUE(store.state().keptScanChanges->isFromFullScan);
    // The fresh tree has 7000 bytes and the kept one 4000; oslo.jpg with 2000 and cat.png with
    // 1000 make up the difference.
    EXPECT_EQ(store.state().keptScanChanges->bytes, 3000);
    store.finish();
    ASSERT_EQ(recorded->keptScans().size(), 1u);
    EXPECT_EQ(recorded->keptScans()[0].root(), tree);
}

// The road kept for systems with a change record, driven by a fake one.
struct CatchUp : ScanRoad {
    const ChangeHistoryMark mark{"store", 41, "home/ada/Pictures"};
    // Counts the calls of changesSince made by catchUp and moves the fake mark forward with them.
    // It is atomic so that the fakes sharing it may be called from different threads.
    std::atomic<int> replays{0};

    void SetUp() override {
        // The mark's number is 42 plus the replays so far, thus above the kept scan's 41 from the
        // start. Read before any replay it is 42, after the first 43, so the number in a saved
        // tree tells when its mark was taken.
        explorer.fileScanner.changeHistoryMark = [this](const std::string&) {
            return std::optional(ChangeHistoryMark{mark.storeID, 42 + uint64_t(replays.load()), mark.volumePath});
        };
        explorer.fileScanner.hasFullDiskAccess = [] { return true; };
        // Any full scan fails the test by default. A test that expects one must set its own
        // scanEvents before it builds its store.
        explorer.fileScanner.scanEvents = [](const URL&) {
            ADD_FAILURE() << "a caught-up kept scan needs no full scan";
            return FileScanner::EventStream();
        };
    }

    // The kept scan, caught up at once to `fresh` by one recorded change of its folder.
    void catchUp(const FileNode& kept, const FileNode& fresh) {
        // The limit of 30 seconds is not reached, as tests using this helper leave the fake clock
        // alone.
        explorer.scanCache.load = [kept](const URL&) { return std::optional(keptScan(kept, SavedScan::Seconds(30))); };
        // Only the first replay names the root as changed; later ones find nothing, so a catch-up
        // that asks again until all is quiet comes to an end.
        explorer.folderWatcher.changesSince = [this](const URL& root, const ChangeHistoryMark&, std::stop_token) {
            return replays++ == 0 ? ChangedFolders{{root}, {}} : ChangedFolders{};
        };
        // The answer is the fresh tree whichever folders are asked for, so the rescan must be
        // asked about the root for the result to make sense.
        explorer.fileScanner.rescan = [fresh](const FileNode&, const std::vector<URL>&, std::stop_token) {
            return Expected<std::optional<RescannedFolder>, ScanFailure>(std::optional(RescannedFolder(fresh)));
        };
    }
};

TEST_F(CatchUp, AKeptScanCaughtUpInTimeReadsOnlyWhatChanged) {
    const FileNode kept = keptPictures(mark);
    const FileNode fresh = freshPictures();
    catchUp(kept, fresh);
    TestStore<Explorer> store(testing::emptyWindow(), explorer);
    store.setExhaustivity(Exhaustivity::off);

    store.send(Explorer::FolderChosen{pictures});
    store.receive<Explorer::KeptScanOpened>([](Explorer::State& s) { s.isResumingKeptScan = true; });
    store.receive<Explorer::ScanResponse>([&](Explorer::State& s) {
        s.previousScan = kept;
        s.isResumingKeptScan = false;
        s.isKeptScanOutdated = false;
        s.scanningFolder.reset();
    });
    EXPECT_EQ(store.state().root->size(), 7000);
    // The kept mark was 41. The first replay raised the count to 1, and a mark read after it is 42
    // + 1 = 43, so the tree carries the new place in the record and not the one it started from.
    EXPECT_EQ(store.state().root->changesSince(), std::optional(ChangeHistoryMark{"store", 43, "home/ada/Pictures"}));
    store.receive<Explorer::KeptScanChangesFound>();
    EXPECT_FALSE(store.state().keptScanChanges->isFromFullScan);
    store.finish();
    // Written without a time of its own, so the next limit is still the last full scan's.
    ASSERT_EQ(recorded->keptScans().size(), 1u);
    EXPECT_FALSE(recorded->keptScans()[0].scanTime().has_value());
}

TEST_F(CatchUp, ACatchUpSlowerThanTheLastFullScanGivesWayToAFullScan) {
    const FileNode kept = keptPictures(mark);
    const FileNode fresh = freshPictures();
    explorer.scanCache.load = [kept](const URL&) { return std::optional(keptScan(kept, SavedScan::Seconds(3))); };
    auto sleeper = clock.client();
    // The replay takes 10 seconds against a limit of 3, so the limit always comes first. The stop
    // token is handed to the sleep so that giving up the catch-up also wakes it, without the clock
    // having to reach 10 seconds.
    explorer.folderWatcher.changesSince = [sleeper](const URL& root, const ChangeHistoryMark&, std::stop_token stop) {
        sleeper.sleep(10s, stop);
        return ChangedFolders{{root}, {}};
    };
    explorer.fileScanner.scanEvents = [fresh](const URL&) { return fullScan(fresh); };
    TestStore<Explorer> store(testing::emptyWindow(), explorer);
    store.setExhaustivity(Exhaustivity::off);

    store.send(Explorer::FolderChosen{pictures});
    store.receive<Explorer::KeptScanOpened>();
    clock.advance(2999ms);
    // Lets everything due by 2999 ms run, so that a limit set too short would show here. The next
    // millisecond completes the 3 seconds of the last full scan, and only then is the kept scan
    // outdated.
    store.runEffects();
    EXPECT_TRUE(store.state().isResumingKeptScan);
    clock.advance(1ms);
    store.receive<Explorer::KeptScanOutdated>([](Explorer::State& s) { s.isKeptScanOutdated = true; });
    store.receive<Explorer::ScanResponse>([&](Explorer::State& s) { s.root = fresh; });
    store.finish();
}

// The scanEvents of SetUp stay in place, so a full scan started after the failure would fail this
// test by itself.
TEST_F(CatchUp, ACatchUpThatFailsEndsTheScanWithoutAFullScan) {
    const FileNode kept = keptPictures(mark);
    explorer.scanCache.load = [kept](const URL&) { return std::optional(keptScan(kept, std::nullopt)); };
    explorer.folderWatcher.changesSince = [](const URL& root, const ChangeHistoryMark&, std::stop_token) {
        return ChangedFolders{{root}, {}};
    };
    explorer.fileScanner.rescan = [](const FileNode& old, const std::vector<URL>&, std::stop_token) {
        return Expected<std::optional<RescannedFolder>, ScanFailure>(
            Unexpected(ScanFailure::failed(ScanError::permissionDenied(old.url()))));
    };
    TestStore<Explorer> store(testing::emptyWindow(), explorer);
    store.setExhaustivity(Exhaustivity::off);

    store.send(Explorer::FolderChosen{pictures});
    store.receive<Explorer::KeptScanOpened>();
    // The kept tree stays on show beside the alert. The error names the kept root's URL, which is
    // why the expected alert can be built from the chosen folder.
    store.receive<Explorer::ScanResponse>([&](Explorer::State& s) {
        s.alert = ExplorerAlert::scanFailed(AnyError(ScanError::permissionDenied(pictures)), true);
        s.scanningFolder.reset();
        s.root = kept;
        s.isResumingKeptScan = true;
    });
    store.finish();
    EXPECT_TRUE(recorded->keptScans().empty());
}

TEST_F(ScanRoad, AFailedScanShowsWhyAndKeepsTheShownMap) {
    const URL missing = URL::fileURL("/home/ada/Gone", true);
    const std::vector<ScanError> errors = {
        ScanError::permissionDenied(missing),
        ScanError::unreadable(missing, "The folder doesn’t exist."),
        ScanError::unreadable(missing, "It isn’t a folder."),
        ScanError::protectedByMacOS(missing),
    };
    for (const auto& error : errors) {
        SCOPED_TRACE(error.errorDescription());
        explorer.fileScanner.scanEvents = [error](const URL&) {
            return finishedStream<ScanItem>({ScanEvent::progressed(progress(1)), Unexpected(ScanFailure::failed(error))});
        };
        // The window already shows Pictures while another folder is scanned, so a failure that
        // cleared or replaced the map would be seen. State and store are built anew for each
        // error, so no alert is carried over to the next one.
        auto state = testing::emptyWindow();
        state.root = freshPictures();
        state.layOutMap();
        TestStore<Explorer> store(state, explorer);
        store.setExhaustivity(Exhaustivity::off);
        store.send(Explorer::FolderChosen{missing});
        store.receive<Explorer::ScanProgressed>();
        store.receive<Explorer::ScanResponse>([&](Explorer::State& s) {
            s.alert = ExplorerAlert::scanFailed(AnyError(error), true);
            s.scanningFolder.reset();
            s.scanProgress.reset();
            s.root = state.root;
        });
        EXPECT_EQ(store.state().alert->title, "Couldn’t Scan Folder");
        store.finish();
    }
}

// A folder the system's policy refuses (EPERM) while access is held, as always on Linux: it is
// unreadable, and no alert offers Full Disk Access.
TEST_F(ScanRoad, ARefusalWithAccessHeldShowsTheFolderAsUnreadable) {
    const URL refused = URL::fileURL("/home/ada/Locked", true);
    // The refusal is the stream's only item: the scan fails before any progress or tree. The error
    // is made from the system's own code, so the test also covers how that code becomes a message.
    explorer.fileScanner.scanEvents = [refused](const URL&) {
        return finishedStream<ScanItem>({Unexpected(ScanFailure::failed(ScanError::fromUnderlying(refused, POSIXError{EPERM})))});
    };
    auto state = testing::emptyWindow();
    state.hasFullDiskAccess = true;
    TestStore<Explorer> store(state, explorer);
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::FolderChosen{refused});
    store.receive<Explorer::ScanResponse>();
    ASSERT_TRUE(store.state().alert);
    EXPECT_EQ(store.state().alert->message.value_or(""), "Ormivale couldn\u2019t read \u201CLocked\u201D. Operation not permitted.");
    for (const auto& button : store.state().alert->buttons) EXPECT_NE(button.label, "Set Up Full Disk Access\u2026");
    store.finish();
}

// Exhaustivity is not switched off here, so an action still reaching the reducer after Stop would
// have to be received and would fail the test.
TEST_F(ScanRoad, StopLeavesTheMapAndDropsWhatTheScanStillSends) {
    const FileNode tree = freshPictures();
    auto sleeper = clock.client();
    explorer.fileScanner.scanEvents = [tree, sleeper](const URL&) {
        // The empty stop token can't be triggered, so Stop does not wake this sleep. The scanner
        // goes on to deliver its whole stream once the clock reaches 10 seconds, which is the late
        // answer that must be dropped.
        sleeper.sleep(10s, {});
        return fullScan(tree);
    };
    TestStore<Explorer> store(testing::emptyWindow(), explorer);
    store.send(Explorer::FolderChosen{pictures}, [](Explorer::State& s) { s.scanningFolder = pictures; });
    store.send(Explorer::StopScanButtonTapped{}, [](Explorer::State& s) { s.scanningFolder.reset(); });
    clock.advance(10s);
    store.finish();
    EXPECT_TRUE(recorded->keptScans().empty());
}

// The kinds a kept scan is read back with are those the scan found: a scan stopped (by Stop or by
// quitting) after its tree but before it read the contents of files keeps nothing, since its
// tree holds only what the names tell. Run by a store as the application runs it, since the
// scan's stream is left open as the scanner leaves it while it reads contents.
TEST_F(ScanRoad, AScanIsKeptOnlyWithTheKindsItReadFromContents) {
    // A large file whose name tells no kind; its contents tell audio.
    const FileNode named =
        makeTree(pictures.path(), folder("Pictures", {file("recording", 300'000), file("cat.png", 1000)}), marchFifth());
    const FileNode read = named.tree()->readingContentKinds([](const URL&) { return FileKind::audio; })->root();
    // Guards the test itself: if both trees had the same kinds, the checks below could not tell
    // which of them was saved.
    ASSERT_NE(read.kindTotals(), named.kindTotals());
    // The flag ends says whether the scanner closes its stream, and an empty kept means nothing
    // may be saved. A stream that ends without new kinds proves the names were right, so the named
    // tree is saved; the same events on an open stream prove nothing yet.
    const struct {
        const char* name;
        std::vector<ScanEvent> events;
        bool ends;
        std::optional<FileNode> kept;
    } cases[] = {
        {"contents read", {ScanEvent::finished(named), ScanEvent::contentKindsRead(read)}, true, read},
        {"no content changed a kind", {ScanEvent::finished(named)}, true, named},
        {"quit after the contents were read", {ScanEvent::finished(named), ScanEvent::contentKindsRead(read)}, false,
         read},
        {"quit while the contents were read", {ScanEvent::finished(named)}, false, std::nullopt},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // Holds a continuation of each stream beyond the life of the store, which is built in the
        // inner block. A stream with ends false thus stays open until the store has closed. The
        // fake scanner refers to this vector, so it must be declared before the store.
        std::vector<FileScanner::EventStream::Continuation> open;
        explorer.fileScanner.scanEvents = [&example, &open](const URL&) {
            auto [stream, events] = FileScanner::EventStream::make();
            for (const ScanEvent& event : example.events) events.yield(ScanItem(event));
            if (example.ends) events.finish();
            open.push_back(events);
            return std::move(stream);
        };
        // The recorder is shared by all cases, so a scan saved by the one before would be counted
        // here.
        recorded->kept.clear();
        auto executor = std::make_shared<RunLoopExecutor>();
        {
            Store<Explorer> store(testing::emptyWindow(), explorer, executor);
            store.send(Explorer::FolderChosen{pictures});
            // Waits for the last event to reach the state: with two events the kinds must be those
            // read, with one those told by the names. Waiting for any tree at all could close the
            // store before the second event arrived.
            ASSERT_TRUE(executor->runUntil(
                [&] {
                    return store.state().root && store.state().root->kindTotals() ==
                                                     (example.events.size() > 1 ? read : named).kindTotals();
                },
                10s));
            // Only a finished stream is waited on for its save. With an open one the window closes
            // first, and the count after the block tells whether anything was saved on the way
            // out.
            if (example.ends) {
                ASSERT_TRUE(executor->runUntil([&] { return !recorded->keptScans().empty(); }, 10s));
            }
        } // the window closes: the store stops its effects and waits for them
        const auto kept = recorded->keptScans();
        ASSERT_EQ(kept.size(), example.kept ? 1u : 0u);
        if (example.kept) {
            EXPECT_EQ(kept[0].root().kindTotals(), example.kept->kindTotals());
        }
    }
}

TEST_F(CatchUp, ACatchUpStoppedWhileItReadsContentsKeepsNothing) {
    catchUp(keptPictures(mark), freshPictures());
    auto sleeper = clock.client();
    explorer.fileScanner.readContentKinds = [sleeper](const FileNode&, std::stop_token stop) {
        // The clock is never advanced, so only the stop token can end this sleep. The tree has
        // been shown by then, but its kinds are not settled, and the empty result stands for a
        // reading cut short.
        sleeper.sleep(1h, stop); // reading, until stopped
        return std::optional<FileNode>();
    };
    TestStore<Explorer> store(testing::emptyWindow(), explorer);
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::FolderChosen{pictures});
    store.receive<Explorer::KeptScanOpened>();
    store.receive<Explorer::ScanResponse>();
    store.send(Explorer::StopScanButtonTapped{});
    store.finish();
    EXPECT_TRUE(recorded->keptScans().empty());
}

TEST_F(ScanRoad, ScanAgainWaitsForTheRunningScan) {
    auto state = testing::emptyWindow();
    // A tree is already shown, so Scan Again has something it could scan; that it does nothing is
    // due to the running scan alone.
    state.root = freshPictures();
    state.layOutMap();
    const URL music = URL::fileURL("/home/ada/Music", true);
    const FileNode songs = makeTree(music.path(), folder("Music", {file("song.mp3", 5000)}), marchFifth());
    auto sleeper = clock.client();
    explorer.fileScanner.scanEvents = [songs, sleeper](const URL&) {
        sleeper.sleep(10s, {});
        return fullScan(songs);
    };
    TestStore<Explorer> store(state, explorer);
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::FolderChosen{music}, [&](Explorer::State& s) { s.scanningFolder = music; });
    // Exhaustivity is on for just this one action. It has no expected change, so any change of
    // state by Scan Again would fail here.
    store.setExhaustivity(Exhaustivity::on);
    store.send(Explorer::ScanAgainButtonTapped{});
    store.setExhaustivity(Exhaustivity::off);
    clock.advance(10s);
    store.receive<Explorer::ScanResponse>([&](Explorer::State& s) { s.root = songs; });
    store.finish();
}

// Scan Again finds the zoomed folder and the locked item again by their URLs.
TEST_F(ScanRoad, ScanAgainKeepsTheZoomAndTheLockedItem) {
    struct Case {
        std::string name;
        FileNode rescanned;
        IndexPath zoomPath;
        std::optional<IndexPath> itemPath;
        std::optional<int> focusDepth;
    };
    const auto withoutRome = makeTree(pictures.path(),
                                      folder("Pictures", {folder("Trips", {file("oslo.jpg", 2000)}), file("cat.png", 100)}),
                                      marchFifth());
    const auto withoutTrips = makeTree(pictures.path(), folder("Pictures", {file("cat.png", 100)}), marchFifth());
    // Index paths alone would mislead after the rescan. Without rome.jpg, {0, 0} is oslo.jpg, so
    // the lock must fall back to Trips at {0}. Without Trips, {0} is cat.png, so the zoom must
    // return to the root and the lock must go.
    const std::vector<Case> cases = {
        {"the locked item is still there", freshPictures(), {0}, IndexPath{0, 0}, std::nullopt},
        {"only its folder at the focus depth is left", withoutRome, {0}, IndexPath{0}, std::nullopt},
        {"neither is left", withoutTrips, {}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = testing::emptyWindow();
        state.root = freshPictures();
        state.zoomPath = {0};
        state.itemPath = IndexPath{0, 0}; // Trips/rome.jpg
        state.selectionFocusDepth = 1;    // the selection is Trips
        state.isSelectionLocked = true;
        state.layOutMap();
        explorer.fileScanner.scanEvents = [tree = c.rescanned](const URL&) { return fullScan(tree); };
        TestStore<Explorer> store(state, explorer);
        store.setExhaustivity(Exhaustivity::off);
        store.send(Explorer::ScanAgainButtonTapped{}, [](Explorer::State& s) { s.isScanningAgain = true; });
        store.receive<Explorer::ScanResponse>([&](Explorer::State& s) {
            s.zoomPath = c.zoomPath;
            s.itemPath = c.itemPath;
            s.isSelectionLocked = c.itemPath.has_value();
            s.isScanningAgain = false;
        });
        // The focus depth has a meaning only while the locked item lies below the selected folder.
        // When rome.jpg is gone, the item path is Trips itself or nothing, and the depth is
        // cleared.
        if (c.itemPath == IndexPath{0, 0}) EXPECT_EQ(store.state().selectionFocusDepth, 1);
        else EXPECT_EQ(store.state().selectionFocusDepth, std::nullopt);
        store.finish();
    }
}

TEST_F(ScanRoad, FullDiskAccessIsOfferedOnceBeforeAScan) {
    const FileNode tree = freshPictures();
    explorer.privacySettings.wouldMissProtectedFolders = [](const URL&) { return true; };
    explorer.fileScanner.scanEvents = [tree](const URL&) { return fullScan(tree); };
    TestStore<Explorer> store(testing::emptyWindow(), explorer);
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::FolderChosen{pictures});
    ASSERT_TRUE(store.state().fullDiskAccessGuide.hasValue());
    EXPECT_EQ(store.state().fullDiskAccessGuide->pendingScan, (PendingScan{pictures, false}));
    EXPECT_TRUE(store.state().fullDiskAccessGuide->isBeforeScan);
    EXPECT_TRUE(store.state().hasOfferedFullDiskAccess.get());
    // The scan waits inside the guide as its pending scan, so choosing a folder has not started
    // anything yet.
    EXPECT_FALSE(store.state().isScanning());

    // Scanning without access picks the waiting scan up.
    store.send(Explorer::FullDiskAccessGuide{PresentationAction<FullDiskAccessGuide::Action>::presented(
                   FullDiskAccessGuide::Delegate{FullDiskAccessGuide::ScanWithoutAccess{PendingScan{pictures, false}}})},
               [](Explorer::State& s) { s.scanningFolder = pictures; });
    EXPECT_FALSE(store.state().fullDiskAccessGuide.hasValue());
    store.receive<Explorer::ScanResponse>([&](Explorer::State& s) { s.root = tree; });
    // Drops what the first scan still sends, such as its content kinds, so that the next action
    // starts with an empty queue.
    store.skipReceivedActions();

    // The offer is not made again.
    store.send(Explorer::FolderChosen{URL::fileURL("/home/ada/Documents", true)});
    // The fake still answers that protected folders would be missed, so it is the remembered offer
    // that keeps the guide away.
    EXPECT_FALSE(store.state().fullDiskAccessGuide.hasValue());
    EXPECT_TRUE(store.state().isScanning());
    // The second scan was started only to see that it starts; its effects are left unfinished on
    // purpose.
    store.skipInFlightEffects();
}

TEST_F(ScanRoad, WithAccessHeldAScanStartsWithoutAskingAboutProtectedPlaces) {
    // The question resolves the folder's links on the disk, on the main thread.
    int asked = 0;
    explorer.privacySettings.wouldMissProtectedFolders = [&](const URL&) {
        ++asked;
        // With this answer the scan would start whether or not the question was asked, so only the
        // counter can tell the difference.
        return false;
    };
    explorer.fileScanner.scanEvents = [](const URL&) { return finishedStream<ScanItem>({}); };
    auto window = testing::emptyWindow();
    window.hasFullDiskAccess = true;
    TestStore<Explorer> store(std::move(window), explorer);
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::FolderChosen{pictures}, [&](Explorer::State& s) { s.scanningFolder = pictures; });
    EXPECT_EQ(asked, 0);
    store.finish();
}

TEST_F(ScanRoad, ADropScansItsFirstFolder) {
    struct Case {
        std::string name;
        std::vector<URL> urls;
        std::optional<URL> scanned;
    };
    const URL photo = URL::fileURL("/home/ada/photo.jpg");
    const URL notes = URL::fileURL("/home/ada/notes.txt");
    const std::vector<Case> cases = {
        {"two files and a folder", {photo, notes, pictures}, pictures},
        {"files only", {photo, notes}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    explorer.folderPicker.isFolder = [](const URL& url) { return url.hasDirectoryPath(); };
    explorer.fileScanner.scanEvents = [](const URL&) { return finishedStream<ScanItem>({}); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestStore<Explorer> store(testing::emptyWindow(), explorer);
        store.setExhaustivity(Exhaustivity::off);
        // For a drop without a folder the expected value is empty, so the scanning folder must
        // stay unset. In the first case two files precede the folder and must be passed over.
        store.send(Explorer::URLsDropped{c.urls}, [&](Explorer::State& s) { s.scanningFolder = c.scanned; });
        store.finish();
    }
}

// An item from outside that can't be scanned is said in the window, as a scan failing at its
// folder is, while the scan already running goes on.
TEST_F(ScanRoad, AnItemThatCannotBeOpenedIsSaidAndTheScanGoesOn) {
    explorer.folderPicker.isFolder = [](const URL& url) { return url.hasDirectoryPath(); };
    explorer.fileScanner.scanEvents = [](const URL&) { return finishedStream<ScanItem>({}); };
    TestStore<Explorer> store(testing::emptyWindow(), explorer);
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::FolderChosen{pictures}, [&](Explorer::State& s) { s.scanningFolder = pictures; });
    // The expected state is the one before with the alert: the scanned folder stays.
    const AnyError refusal = AnyError::described("\u201Cgone\u201D doesn\u2019t exist.");
    store.send(Explorer::OpenedItemRefused{refusal},
               [&](Explorer::State& s) { s.alert = ExplorerAlert::scanFailed(refusal, false); });
    store.finish();
}

TEST_F(ScanRoad, AFolderNamedWithoutItsSlashFindsTheScanKeptUnderItsName) {
    // Kept scans are named after the scanned tree's folder URL, which always ends in a slash.
    const URL cacheFolder = URL::fileURL("/home/ada/.cache/ormivale/Scans", true);
    // The same path as pictures, but not marked as a folder, as a path typed without its last
    // slash would be.
    const URL named = pictures.withDirectoryFlag(false);
    const std::vector<std::pair<std::string, Explorer::Action>> ways = {
        {"chosen", Explorer::FolderChosen{named}},
        {"dropped or opened with the program", Explorer::URLsDropped{{named}}},
    };
    // Compares paths, because the URL under test lacks the very flag that the other drop tests
    // take as the sign of a folder.
    explorer.folderPicker.isFolder = [](const URL& url) { return url.path() == pictures.path(); };
    explorer.fileScanner.scanEvents = [](const URL&) { return finishedStream<ScanItem>({}); };
    for (const auto& [name, action] : ways) {
        SCOPED_TRACE(name);
        std::vector<URL> lookedUp;
        explorer.scanCache.load = [&lookedUp](const URL& folder) {
            lookedUp.push_back(folder);
            return std::optional<SavedScan>();
        };
        TestStore<Explorer> store(testing::emptyWindow(), explorer);
        store.setExhaustivity(Exhaustivity::off);
        // The expected folder is the URL with its slash, so the reducer has to put it back before
        // it scans or looks in the cache.
        store.send(action, [](Explorer::State& s) { s.scanningFolder = pictures; });
        store.finish();
        ASSERT_EQ(lookedUp.size(), 1u);
        // Compares the names of the cache files and not the URLs, as a kept scan is found only if
        // both URLs lead to the same file.
        EXPECT_EQ(ScanCache::file(lookedUp[0], cacheFolder), ScanCache::file(freshPictures().url(), cacheFolder));
    }
}

TEST_F(ScanRoad, KindsOfAReplacedTreeAreIgnored) {
    auto state = testing::emptyWindow();
    state.root = freshPictures();
    state.layOutMap();
    TestStore<Explorer> store(state, explorer);
    // Exhaustivity stays on and neither send lists a change, so both must leave the state as it
    // is. This tree has equal contents but was built apart from the one shown; the next send
    // carries the shown tree itself, with no new kinds.
    store.send(Explorer::ContentKindsRead{freshPictures()});
    store.send(Explorer::ContentKindsRead{*state.root});
    store.finish();
}

} // namespace
} // namespace ormivale
