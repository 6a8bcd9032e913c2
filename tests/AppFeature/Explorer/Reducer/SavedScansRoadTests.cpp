/*
 * Follows saved scans through the reducer: choosing and opening a file, suggesting a name, writing
 * the tree, and failing at either end. Each test sets the savedScanFiles closures it needs on the
 * fixture's explorer, sends an action and checks the state and the actions that come back. Opening
 * replaces the tree and drops what belonged to the live folder; saving keeps scanBeingSaved set
 * from the chosen destination until the answer for that same file. The live reader and writer are
 * used where their own errors matter.
 */
#include "../ExplorerFixtures.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/Reducer/SavedScansRoad.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "ReducerFixtures.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::makeTree;
using testing::marchFifth;

using testing::projects;
using testing::music;

// Leaving the argument out dates the tree March fifth, while passing std::nullopt makes an undated
// tree, which the saving test needs.
FileNode savedProjectsTree(std::optional<testing::Date> scanDate = marchFifth()) {
    return makeTree(projects.path(),
                    folder("Projects", {folder("src", {file("main.cpp", 3000)}), file("notes.txt", 1000)}), scanDate);
}

FileNode musicTree() {
    return makeTree(music.path(), folder("Music", {file("song.flac", 9000)}), marchFifth());
}

struct SavedScansRoad : testing::ReducerTest {
    // A window showing the live Projects folder, zoomed into src with its file locked.
    Explorer::State showingProjects() {
        auto state = testing::emptyWindow();
        state.root = savedProjectsTree();
        state.zoomPath = {0};
        state.layOutMap();
        // Paths count from the root, not from the zoomed folder, so {0, 0} is main.cpp inside src.
        state.select({0, 0});
        // The depths and the changed folder are given values here so that a test can see an opened
        // scan replace or clear them.
        state.displayDepth = 1;
        state.selectionFocusDepth = 1;
        state.changedFolders = {projects};
        return state;
    }
};

TEST_F(SavedScansRoad, AnOpenedScanReplacesTheLiveFolder) {
    const FileNode saved = musicTree();
    const URL file = URL::fileURL("/home/ada/Music.ormivale", false);
    // The road runs from the menu item through chooseScan to SavedScanFileChosen, then through
    // read to SavedScanOpened. The purpose is checked here because the same panel closure is told
    // what it is choosing for.
    explorer.savedScanFiles.chooseScan = [file](SavedScanFiles::Purpose purpose) {
        EXPECT_EQ(purpose, SavedScanFiles::Purpose::open);
        return std::optional(file);
    };
    explorer.savedScanFiles.read = [saved](const URL&) -> Expected<SavedScan, ServiceError> {
        return SavedScan(saved, marchFifth());
    };
    auto state = showingProjects();
    // The default of 3 differs from the window's depth of 1, so the result shows that an opened
    // scan takes the default and does not keep the old depth.
    state.defaultDisplayDepth.set(3);
    TestStore<Explorer> store(state, explorer);
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::OpenScanMenuItemChosen{});
    store.receive(Explorer::SavedScanFileChosen{file});
    store.receive<Explorer::SavedScanOpened>([&](Explorer::State& s) {
        s.root = saved;
        s.savedScanURL = file;
        s.changedFolders.clear();
        s.displayDepth = 3;
        // The selection and the zoom are indexes into the old tree. Music holds a single file, so
        // {0, 0} would name nothing in it and a zoom into {0} would be a zoom into a file.
        s.isSelectionLocked = false;
        s.itemPath.reset();
        s.selectionFocusDepth.reset();
        s.zoomPath.clear();
    });
    // A saved scan is not watched: its folder is not the disk as it is now.
    EXPECT_EQ(store.state().watchedFolder(), std::nullopt);
    EXPECT_TRUE(store.state().geometry.has_value());
    store.finish();
}

// The reader's sentence, whatever is wrong with the file; the map stays and the window is left
// as after Stop Scan.
TEST_F(SavedScansRoad, AFileThatCannotBeOpenedShowsWhyAndStopsTheScan) {
    testing::TemporaryFolder temporary;
    // A real saved scan cut short after its first page.
    const URL whole = URL::fileURL(temporary / "whole.ormivale", false);
    ASSERT_TRUE(SavedScan(savedProjectsTree(), marchFifth()).write(whole));
    std::filesystem::copy_file(whole.path(), temporary / "damaged.ormivale");
    // The first 1024 bytes stay intact, so the reader still recognises a saved scan and calls it
    // damaged. The plain text and the folder below are not recognised at all, whatever their
    // extension says.
    std::filesystem::resize_file(temporary / "damaged.ormivale", 1024);
    temporary.writeFile("notes.ormivale", "plain text");
    temporary.makeFolder("Folder.ormivale");
    // The live reader works on the real files above, so the messages compared below are its own.
    explorer.savedScanFiles = SavedScanFiles::liveValue();
    // A scan that starts along the way gets a stream that ends at once without events.
    explorer.fileScanner.scanEvents = [](const URL&) { return testing::finishedStream<testing::ScanItem>({}); };
    const struct {
        std::string name;
        std::string message;
    } cases[] = {
        {"damaged.ormivale", std::string(description(SavedScanError::damaged))},
        {"notes.ormivale", std::string(description(SavedScanError::notASavedScan))},
        {"Folder.ormivale", std::string(description(SavedScanError::notASavedScan))},
        {"gone.ormivale", "The file “gone.ormivale” no longer exists. Choose another saved scan."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = showingProjects();
        // Together these fields make a window that shows Projects while Music is being scanned
        // again. The failure has to reset all three and leave the root alone.
        state.scanningFolder = music;
        state.scanProgress = testing::progress(5);
        state.isScanningAgain = true;
        state.changedFolders.clear();
        TestStore<Explorer> store(state, explorer);
        store.setExhaustivity(Exhaustivity::off);
        store.send(Explorer::SavedScanFileChosen{URL::fileURL(temporary / c.name, false)});
        store.receive<Explorer::OpenScanFailed>([&](Explorer::State& s) {
            s.alert = ExplorerAlert::openScanFailed(AnyError(ServiceError{c.message, 0}));
            s.scanningFolder.reset();
            s.scanProgress.reset();
            s.isScanningAgain = false;
        });
        ASSERT_TRUE(store.state().alert.hasValue());
        EXPECT_EQ(store.state().alert->title, "Couldn’t Open Scan");
        EXPECT_EQ(store.state().alert->message, c.message);
        // The tree is compared by value with a newly built one, which shows that the failed open
        // left the map's content as it was.
        EXPECT_EQ(store.state().root, savedProjectsTree());
        // Actions that follow the failure are not this test's subject, so they are dropped before
        // the store finishes.
        store.skipReceivedActions();
        store.finish();
    }
}

// Opening a file stops a running scan at once, and a second open the first.
TEST_F(SavedScansRoad, OnlyTheLastFileChosenIsInstalled) {
    const URL first = URL::fileURL("/home/ada/first.ormivale", false);
    const URL second = URL::fileURL("/home/ada/second.ormivale", false);
    // The answer depends on the file's name, Projects for the first and Music for the second, so
    // the root shows whose read was installed.
    explorer.savedScanFiles.read = [](const URL& url) -> Expected<SavedScan, ServiceError> {
        return SavedScan(url.lastPathComponent() == "first.ormivale" ? savedProjectsTree() : musicTree(), marchFifth());
    };
    TestStore<Explorer> store(testing::emptyWindow(), explorer);
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::SavedScanFileChosen{first});
    // Sent without receiving anything in between, so this choice overtakes the first before its
    // answer has been taken in.
    store.send(Explorer::SavedScanFileChosen{second});
    store.receive<Explorer::SavedScanOpened>();
    EXPECT_EQ(store.state().savedScanURL, second);
    EXPECT_EQ(store.state().root, musicTree());
    store.skipReceivedActions();
    store.finish();
}

TEST_F(SavedScansRoad, TheSavePanelSuggestsTheFolderOrVolumeName) {
    struct Case {
        std::string name;
        std::vector<Volume> volumes;
        std::string suggested;
        // Left empty, the case uses the Projects window; a tree given here replaces that window.
        std::optional<FileNode> root = std::nullopt;
    };
    Volume disk;
    // The path is written with a trailing slash, unlike that of projects, and the volume must
    // still be matched to the shown folder.
    disk.url = URL::fileURL("/home/ada/Projects/", true);
    disk.name = "Work Disk";
    Volume other;
    // This volume contains Projects but does not start there, so its name must not be suggested
    // for the folder.
    other.url = URL::fileURL("/home/ada", true);
    other.name = "Home";
    // The name is the volume's when the shown folder is its root, and otherwise the folder's own.
    // A leading dot is dropped, so .config becomes config.ormivale, and "/" falls back to This
    // Computer.
    const std::vector<Case> cases = {
        {"a folder", {other}, "Projects.ormivale"},
        {"a volume's root", {other, disk}, "Work Disk.ormivale"},
        // Never a path nor a hidden file.
        {"the whole disk, its volume unlisted", {other}, "This Computer.ormivale",
         makeTree("/", folder("/", {file("vmlinuz", 9000)}), marchFifth())},
        {"a hidden folder", {other}, "config.ormivale",
         makeTree("/home/ada/.config", folder(".config", {file("settings.json", 100)}), marchFifth())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto suggested = std::make_shared<std::string>();
        explorer.savedScanFiles.chooseDestination = [suggested](const std::string& name) {
            *suggested = name;
            // No URL means the panel was left without a destination. The store is exhaustive here,
            // so the test also expects no state change and no further action.
            return std::optional<URL>();
        };
        auto state = showingProjects();
        state.volumes = c.volumes;
        if (c.root) {
            // The window is built afresh because the zoom and selection of showingProjects are
            // paths into its own tree; in these one-file trees {0} is a file and {0, 0} does not
            // exist.
            state = testing::emptyWindow();
            state.volumes = c.volumes;
            state.root = c.root;
            state.layOutMap();
        }
        TestStore<Explorer> store(state, explorer);
        store.send(Explorer::SaveScanMenuItemChosen{});
        store.finish();
        EXPECT_EQ(*suggested, c.suggested);
    }
}

// The tree is saved with its own date, or today's when it has none; nothing is written without
// a tree or while a scan runs.
TEST_F(SavedScansRoad, SavingWritesTheShownTree) {
    struct Written {
        std::mutex mutex;
        std::vector<SavedScan> scans;
    };
    auto written = std::make_shared<Written>();
    explorer.savedScanFiles.write = [written](const SavedScan& scan, const URL&) -> Expected<Done, SavedScanWriteError> {
        std::lock_guard lock(written->mutex);
        written->scans.push_back(scan);
        return Done{};
    };
    const URL destination = URL::fileURL("/home/ada/Projects.ormivale", false);
    const auto today = marchFifth(); // the explorer's clock
    // Two days lie between the tree's date and the clock's, so a save that took the wrong one of
    // them would show.
    const auto twoDaysAgo = today - std::chrono::hours(48);
    struct Case {
        std::string name;
        std::function<void(Explorer::State&)> prepare;
        // Also tells whether a save is expected at all: without a date, write must not be called.
        std::optional<testing::Date> savedDate;
    };
    const std::vector<Case> cases = {
        {"a dated tree", [](Explorer::State&) {}, twoDaysAgo},
        {"an undated tree", [](Explorer::State& s) { s.root = savedProjectsTree(std::nullopt); }, today},
        {"no tree", [](Explorer::State& s) { s.root.reset(); }, std::nullopt},
        {"a scan running", [](Explorer::State& s) { s.scanningFolder = music; }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        written->scans.clear();
        auto state = showingProjects();
        state.root = savedProjectsTree(twoDaysAgo);
        // Runs after the dated tree is in place, so a case can replace or remove it; the other way
        // round, the undated tree would be overwritten.
        c.prepare(state);
        TestStore<Explorer> store(state, explorer);
        if (c.savedDate) {
            // The save is known to run until it answers.
            store.send(Explorer::SaveScanDestinationChosen{destination},
                       [&](Explorer::State& s) { s.scanBeingSaved = destination; });
            store.receive(Explorer::ScanSaved{destination}, [](Explorer::State& s) { s.scanBeingSaved.reset(); });
        } else {
            // Without a closure no state change is expected, so scanBeingSaved has to stay empty
            // as well.
            store.send(Explorer::SaveScanDestinationChosen{destination});
        }
        store.finish();
        ASSERT_EQ(written->scans.size(), c.savedDate ? 1u : 0u);
        if (c.savedDate) {
            EXPECT_EQ(written->scans[0].date(), *c.savedDate);
            // A scan written from the window carries the tree's date but no scan time.
            EXPECT_EQ(written->scans[0].scanTime(), std::nullopt);
        }
    }
}

// A save answers for its own file only: another save started since runs on, and a demo waiting
// for it learns the outcome of its own file whatever the alert shows.
TEST_F(SavedScansRoad, ASaveAnswersOnlyForItsOwnFile) {
    const URL saving = URL::fileURL("/home/ada/Projects.ormivale", false);
    const URL earlier = URL::fileURL("/home/ada/Earlier.ormivale", false);
    const std::string reason = "\u201CEarlier.ormivale\u201D couldn\u2019t be saved because the disk is full.";
    // Builds the change that both failures share. failedScanSave keeps the file beside the reason,
    // so whoever waits for a save can match its own file, while the alert only shows the text. The
    // inner closure copies both arguments because it runs after this call has returned.
    const auto failed = [](const URL& file, const std::string& why) {
        return [file, why](Explorer::State& s) {
            s.failedScanSave = Explorer::State::FailedScanSave{file, why};
            s.alert = ExplorerAlert::saveScanFailed(AnyError::described(why));
        };
    };
    // The answers are sent as actions, so no write runs and each case shows only how the reducer
    // treats the file named in the answer.
    const struct {
        std::string name;
        Explorer::Action answer;
        std::function<void(Explorer::State&)> change;
    } cases[] = {
        {"its own file saved", Explorer::ScanSaved{saving}, [](Explorer::State& s) { s.scanBeingSaved.reset(); }},
        {"an earlier save's file saved", Explorer::ScanSaved{earlier}, [](Explorer::State&) {}},
        {"its own file failed", Explorer::SaveScanFailed{saving, AnyError::described(reason)},
         [&](Explorer::State& s) {
             // Only a failure of the file being saved ends the save. The earlier file's failure
             // sets the alert and failedScanSave but leaves scanBeingSaved, as that save is still
             // running.
             s.scanBeingSaved.reset();
             failed(saving, reason)(s);
         }},
        {"an earlier save's file failed", Explorer::SaveScanFailed{earlier, AnyError::described(reason)},
         failed(earlier, reason)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = showingProjects();
        state.scanBeingSaved = saving;
        TestStore<Explorer> store(state, explorer);
        store.send(c.answer, c.change);
        store.finish();
    }
}

// The write goes through the real writer; a full disk (here /dev/full's answer) or a folder
// that is gone comes back as the alert, and the window is otherwise unchanged.
TEST_F(SavedScansRoad, AFailedSaveShowsTheWritersError) {
    testing::TemporaryFolder temporary;
    const struct {
        std::string name;
        std::function<Expected<Done, SavedScanWriteError>(const SavedScan&, const URL&)> write;
        URL destination;
    } cases[] = {
        {"a full disk",
         [](const SavedScan&, const URL&) -> Expected<Done, SavedScanWriteError> {
             // The error is returned without touching the disk, so this case tests how a full disk
             // is reported, not how the writer meets one.
             return Unexpected{SavedScanWriteError::file(POSIXError{ENOSPC})};
         },
         URL::fileURL(temporary / "Projects.ormivale", false)},
        {"a folder that is gone", SavedScanFiles::liveValue().write,
         URL::fileURL(temporary / "gone/Projects.ormivale", false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        explorer.savedScanFiles.write = c.write;
        TestStore<Explorer> store(showingProjects(), explorer);
        store.setExhaustivity(Exhaustivity::off);
        store.send(Explorer::SaveScanDestinationChosen{c.destination});
        store.receive<Explorer::SaveScanFailed>();
        // If the failure left this set, the window would go on counting a save as running.
        EXPECT_EQ(store.state().scanBeingSaved, std::nullopt);
        ASSERT_TRUE(store.state().alert.hasValue());
        EXPECT_EQ(store.state().alert->title, "Couldn’t Save Scan");
        // Only the presence of a message is checked, because its wording comes with the writer's
        // error and differs between the cases.
        EXPECT_FALSE(store.state().alert->message.value_or("").empty());
        // A failed save must leave no file at the destination, not even part of one.
        EXPECT_FALSE(std::filesystem::exists(c.destination.path()));
        store.finish();
    }
}

} // namespace
} // namespace ormivale
