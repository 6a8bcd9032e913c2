/*
 * Follows a comparison between the tree on the map and an older saved scan, from the menu item to
 * the list of changes, through a test store whose file panel and file reading are closures. The
 * actions run in a chain: the menu item leads to a chosen file, reading it to ComparisonOpened or
 * ComparisonFailed, and an accepted scan to ChangesFound. Tests enter the chain at different links
 * by sending that link's action themselves. Two rules recur: both sides must be the same folder
 * but different files, and whatever is refused leaves the comparison already shown as it was.
 */
#include "../ExplorerFixtures.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/Reducer/ComparisonRoad.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "ReducerFixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::makeTree;
using testing::marchFifth;

using testing::projects;
// Stands for the file's identity only. Where a test reads it, a closure answers, so nothing has to
// exist at this path.
const URL savedFile = URL::fileURL("/home/ada/Projects.ormivale", false);

FileNode projectsNow() {
    return makeTree(projects.path(),
                    folder("Projects", {folder("src", {file("main.cpp", 3000), file("new.cpp", 500)}),
                                        file("notes.txt", 1000)}),
                    marchFifth());
}

// The same contents can be placed under another root to make a scan of a different folder. The
// root's name is taken from the path, so "/home/ada/Music" gives a folder called Music and the
// tree stays consistent with its URL. The date lies 720 hours before that of projectsNow.
FileNode projectsThen(const std::string& path = projects.path()) {
    const std::string name = URL::fileURL(path, true).lastPathComponent();
    return makeTree(path, folder(name, {folder("src", {file("main.cpp", 2000)}), file("notes.txt", 1000)}),
                    marchFifth() - std::chrono::hours(24 * 30));
}

struct ComparisonRoad : testing::ReducerTest {
    Explorer::State showingProjects() {
        auto state = testing::emptyWindow();
        state.root = projectsNow();
        // The layout is made from the tree, so it follows the assignment of the root; tests that
        // replace the root lay the map out again.
        state.layOutMap();
        return state;
    }
    // Makes reading succeed with `older` whatever URL is asked for. The closure captures its own
    // copy, so a temporary may be passed. The tree must carry a scan date, because the date is
    // dereferenced.
    void readsAs(const FileNode& older) {
        explorer.savedScanFiles.read = [older](const URL&) -> Expected<SavedScan, ServiceError> {
            return SavedScan(older, *older.scanDate());
        };
    }
};

TEST_F(ComparisonRoad, ASavedScanOfTheSameFolderIsComparedInTheBackground) {
    const FileNode older = projectsThen();
    readsAs(older);
    explorer.savedScanFiles.chooseScan = [](SavedScanFiles::Purpose purpose) {
        EXPECT_EQ(purpose, SavedScanFiles::Purpose::compare);
        return std::optional(savedFile);
    };
    TestStore<Explorer> store(showingProjects(), explorer);
    store.send(Explorer::CompareMenuItemChosen{});
    store.receive(Explorer::ComparisonFileChosen{savedFile});
    // The comparison is shown before its changes are known: the last member stays empty until
    // ChangesFound arrives.
    store.receive<Explorer::ComparisonOpened>([&](Explorer::State& s) { s.comparison = Comparison{older, savedFile, {}}; });
    store.receive<Explorer::ChangesFound>([](Explorer::State& s) {
        // The expected changes are built from the very trees held by the state, since changes
        // belong to one pair of trees and not to any pair with equal contents.
        s.comparison->changes = ScanChanges(s.comparison->older, *s.root);
        // The list of largest items depends on the changes, so it has to be rebuilt whenever they
        // appear or go.
        s.listLargestItems();
    });
    ASSERT_TRUE(store.state().mapChanges().has_value());
    // new.cpp exists only in the newer tree, and main.cpp grew from 2000 to 3000 bytes. notes.txt
    // has 1000 in both and counts in neither.
    EXPECT_EQ((*store.state().mapChanges())->summary().newFileCount, 1);
    EXPECT_EQ((*store.state().mapChanges())->summary().grownFileCount, 1);

    // "Stop Comparing" clears it; the menu item chose nothing else.
    store.send(Explorer::CompareMenuItemChosen{}, [](Explorer::State& s) {
        s.comparison.reset();
        s.listLargestItems();
    });
    store.finish();
}

// A comparison needs two scans: the file the map shows, opened while comparing with it or chosen
// to compare with, ends the comparison.
TEST_F(ComparisonRoad, AComparisonWhoseTwoSidesAreOneFileEnds) {
    const FileNode older = projectsThen();
    // The extra "/./" makes the text differ while the file is the same, so comparing the two paths
    // as plain strings would miss the match.
    const URL sameFileSpelledOtherwise = URL::fileURL("/home/ada/./Projects.ormivale", false);

    // Comparing with the file, then opening that same file.
    {
        auto state = showingProjects();
        state.comparison = Comparison{older, savedFile, std::nullopt};
        TestStore<Explorer> store(state, explorer);
        // Opening a scan changes far more of the state than the comparison, so only the comparison
        // is checked here.
        store.setExhaustivity(Exhaustivity::off);
        store.send(Explorer::SavedScanOpened{SavedScan(older, *older.scanDate()), sameFileSpelledOtherwise});
        EXPECT_FALSE(store.state().comparison) << "the scan is compared with itself";
        store.skipInFlightEffects();
    }
    // Showing the file, then comparing with it.
    {
        auto state = showingProjects();
        state.root = older;
        // This marks the map as showing a saved file; without it there would be nothing to
        // recognise the compared file by.
        state.savedScanURL = savedFile;
        state.layOutMap();
        TestStore<Explorer> store(state, explorer);
        // The store is exhaustive here and no change is described, so the state must come out
        // exactly as it went in, without an alert.
        store.send(Explorer::ComparisonOpened{SavedScan(older, *older.scanDate()), sameFileSpelledOtherwise});
        EXPECT_FALSE(store.state().comparison);
        store.finish();
    }
    // Another file of the same folder is still compared with.
    {
        auto state = showingProjects();
        state.comparison = Comparison{older, savedFile, std::nullopt};
        TestStore<Explorer> store(state, explorer);
        store.setExhaustivity(Exhaustivity::off);
        // The folder on the map is the same as before, but it now comes from a different file, so
        // the two sides remain distinct scans.
        store.send(Explorer::SavedScanOpened{SavedScan(projectsNow(), marchFifth()),
                                             URL::fileURL("/home/ada/Projects later.ormivale", false)});
        EXPECT_TRUE(store.state().comparison);
        store.skipInFlightEffects();
    }
}

// Only the folder is compared: a scan of another folder, of a subfolder or of the enclosing
// folder is refused, and a comparison already shown stays.
TEST_F(ComparisonRoad, ASavedScanOfAnotherFolderIsRefused) {
    // A sibling, a child and the parent of the shown folder: the last two share part of its path,
    // so a prefix match would wrongly accept one of them.
    const std::vector<std::string> others = {"/home/ada/Music", "/home/ada/Projects/src", "/home/ada"};
    for (const auto& path : others) {
        SCOPED_TRACE(path);
        const FileNode older = projectsThen(path);
        // The file's URL is the same in each round. What gets a scan refused is the folder
        // recorded in the tree that was read.
        readsAs(older);
        auto state = showingProjects();
        const Comparison shown{projectsThen(), savedFile, std::nullopt};
        state.comparison = shown;
        TestStore<Explorer> store(state, explorer);
        store.send(Explorer::ComparisonFileChosen{savedFile});
        store.receive<Explorer::ComparisonOpened>([&](Explorer::State& s) {
            s.alert = ExplorerAlert::comparedWithAnotherFolder(older.url(), projects);
        });
        EXPECT_EQ(store.state().alert->title, "Couldn’t Compare Scans");
        EXPECT_EQ(store.state().comparison, shown);
        store.finish();
    }
}

TEST_F(ComparisonRoad, AFileThatCannotBeReadKeepsTheComparisonShown) {
    explorer.savedScanFiles.read = [](const URL&) -> Expected<SavedScan, ServiceError> {
        return Unexpected{SavedScanFiles::readError(SavedScanError::newerVersion)};
    };
    auto state = showingProjects();
    state.comparison = Comparison{projectsThen(), savedFile, std::nullopt};
    TestStore<Explorer> store(state, explorer);
    store.send(Explorer::ComparisonFileChosen{savedFile});
    store.receive<Explorer::ComparisonFailed>([](Explorer::State& s) {
        s.alert = ExplorerAlert::comparisonFailed(AnyError(SavedScanFiles::readError(SavedScanError::newerVersion)));
    });
    // The alert passes on the reason the reading failed, not just the fact that it did.
    EXPECT_EQ(store.state().alert->message, std::string(description(SavedScanError::newerVersion)));
    store.finish();
}

// The map draws changes, not kinds: a highlighted kind goes and the other filters search again.
TEST_F(ComparisonRoad, StartingAComparisonClearsTheHighlightedKind) {
    const FileNode older = projectsThen();
    readsAs(older);
    auto state = showingProjects();
    state.highlightedKind = FileKind::code;
    TestStore<Explorer> store(state, explorer);
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::ComparisonFileChosen{savedFile});
    store.receive<Explorer::ComparisonOpened>([&](Explorer::State& s) {
        // Both changes belong to one action, so no state in between has a comparison together with
        // a highlighted kind.
        s.highlightedKind.reset();
        s.comparison = Comparison{older, savedFile, std::nullopt};
    });
    store.receive<Explorer::ChangesFound>();
    EXPECT_TRUE(store.state().comparison->changes.has_value());
    // Clearing the kind can start other work, whose answers are of no interest here, so they are
    // dropped before finishing.
    store.skipReceivedActions();
    store.finish();
}

// Changes made for a pair of trees that is no longer shown are dropped.
TEST_F(ComparisonRoad, StaleChangesAreDropped) {
    const FileNode older = projectsThen();
    const FileNode shown = projectsNow();
    // Equal to `shown` in contents yet built separately. The cases below rely on that: a tree
    // counts as the same by identity, not by equality.
    const FileNode refreshed = projectsNow();
    struct Case {
        std::string name;
        SharedConst<ScanChanges> changes;
        bool isTaken;
    };
    const std::vector<Case> cases = {
        {"for the shown pair", ScanChanges(older, shown), true},
        {"for a tree replaced since", ScanChanges(older, refreshed), false},
        {"from another older scan", ScanChanges(projectsThen(), shown), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = showingProjects();
        // showingProjects builds a tree of its own, so without this line even the first case would
        // be made for a tree that is not on the map, and would be dropped.
        state.root = shown;
        state.layOutMap();
        state.comparison = Comparison{older, savedFile, std::nullopt};
        TestStore<Explorer> store(state, explorer);
        store.send(Explorer::ChangesFound{c.changes}, [&](Explorer::State& s) {
            if (!c.isTaken) return;
            s.comparison->changes = c.changes;
            s.listLargestItems();
        });
        store.finish();
    }
}

TEST_F(ComparisonRoad, NothingIsComparedWithoutATreeOrDuringAScan) {
    auto scanning = showingProjects();
    // Setting this folder is what puts the window into a scan; the tree of the previous scan is
    // still there.
    scanning.scanningFolder = projects;
    for (const auto& state : {testing::emptyWindow(), scanning}) {
        TestStore<Explorer> store(state, explorer);
        // No change is described and no action is received, so the menu item neither opens the
        // chooser nor touches the state.
        store.send(Explorer::CompareMenuItemChosen{});
        store.finish();
    }
    // A file chosen meanwhile is still read, and dropped when no tree is shown.
    readsAs(projectsThen());
    TestStore<Explorer> store(testing::emptyWindow(), explorer);
    store.send(Explorer::ComparisonFileChosen{savedFile});
    // The scan arrives, but with no root there is nothing to compare it with. It is dropped
    // without an alert and without looking for changes.
    store.receive<Explorer::ComparisonOpened>();
    store.finish();
}

// The confirmation is offered only for the item still selected.
TEST_F(ComparisonRoad, TheTrashRequestAsksOnlyForTheSelectedItem) {
    auto state = showingProjects();
    // Index path {1} is the second child of the root, notes.txt; src is {0}.
    state.select({1});
    const FileNode notes = *state.selectedNode();
    for (const auto& url : {notes.url(), URL::fileURL("/home/ada/Projects/src", true)}) {
        SCOPED_TRACE(url.path());
        // Each request starts from its own copy, so the first cannot affect the second.
        auto s = state;
        // The selected item's identity is read first; the confirmation follows it.
        auto effect = performRequest(explorer, Explorer::Request::moveToTrash(url), s);
        // For notes.txt, the selected item, there must be work to do; for src the request ends
        // here with no effect. In neither case is an alert set yet.
        EXPECT_EQ(effect.isNone(), url != notes.url());
        EXPECT_FALSE(s.alert.hasValue());
    }
}

} // namespace
} // namespace ormivale
