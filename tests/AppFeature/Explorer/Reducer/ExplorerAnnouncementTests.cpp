/*
 * Checks which words, if any, are spoken after an action. The table takes a snapshot of the state,
 * reduces one action, then derives the announcement from the action, the snapshot and the changed
 * state. The helpers build windows on one sample tree, zoomed, locked, searched or comparing, so
 * that a case differs from another in little more than its starting point. A last test sends an
 * action through the store, to see that the words arrive at the announcer.
 */
#include "AppFeature/Explorer/ExplorerAnnouncement.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "ReducerFixtures.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ormivale {
namespace {

using Command = Explorer::Command;

// Both branches take the zoom path; `lockedOn` only decides whether an item is locked as well. An
// empty zoom path shows the whole tree.
Explorer::State announcedWindow(IndexPath zoomPath = {}, std::optional<IndexPath> lockedOn = std::nullopt) {
    if (lockedOn) return testing::lockedInData(std::move(*lockedOn), std::move(zoomPath));
    return testing::showingData(std::move(zoomPath));
}

// Sets the item under the pointer without locking it, which separates hovering from a locked
// selection in the cases below.
Explorer::State hoveringInData(IndexPath path) {
    Explorer::State state = testing::showingData();
    state.itemPath = std::move(path);
    return state;
}

// The results of searching the sample tree for `text`, as the search's effect sends them.
Explorer::SearchResponse searchAnswer(const std::string& text, bool tellsMatches, bool locksLargestMatch = false) {
    // The search result is dereferenced at once, so `text` must make a filter that can be searched
    // for. The two flags tell the origins apart: typing asks for the matches to be told, Return
    // asks for the largest match to be locked, and a search repeated on a new tree asks for
    // neither.
    Explorer::State typed = announcedWindow();
    typed.searchText = text;
    return Explorer::SearchResponse{SharedConst<ItemSearch>(*ItemSearch::search(typed.itemFilter(), *typed.root)),
                                    locksLargestMatch, tellsMatches};
}

// The sample tree searched for `text`, the search done; filtered by `size` too.
Explorer::State searchedFor(const std::string& text, SizeFilter size = SizeFilter::any) {
    Explorer::State state = announcedWindow();
    state.searchText = text;
    state.sizeFilter = size;
    // With no text and any size there is nothing to search for, and the window stays as it was. A
    // size alone is enough to go on: an empty text with tenMegabytes is searched.
    if (state.itemFilter().isEmpty()) return state;
    const SharedConst<ItemSearch> found(*ItemSearch::search(state.itemFilter(), *state.root));
    // The matching items and the search they came from are kept side by side and must stem from
    // the same run, as they do after a real search.
    state.searchResults = SharedConst<ItemSet>(found->items);
    state.lastSearch = found;
    return state;
}

Explorer::State comparing() {
    Explorer::State state = announcedWindow();
    // The tree is compared with a tree of equal contents and the changes are left empty. That is
    // enough for ending a comparison, which needs only its presence.
    state.comparison = Comparison{testing::dataTree(), URL::fileURL("/home/ada/data.ormivale"), std::nullopt};
    return state;
}

// No value means every level. The depth is set before the layout so that the map and the depth
// agree when a command steps from them. The sample tree goes three levels down, as in {0, 0, 1}:
// one fewer than all is 2, and one more than 2 is all of them again.
Explorer::State showingLevels(std::optional<int> depth) {
    Explorer::State state = announcedWindow();
    state.displayDepth = depth;
    state.layOutMap();
    return state;
}

// The answer is about notes.txt in either case; only the result differs, a URL for success or an
// error for failure.
Explorer::MoveToTrashResponse trashAnswer(Expected<URL, AnyError> result) {
    Explorer::MoveToTrashResponse response{URL::fileURL("/data/notes.txt")};
    response.result = std::move(result);
    return response;
}

struct AnnouncementCase {
    const char* what;
    // A function rather than a value, so the state is built when its case runs and belongs to that
    // case alone.
    std::function<Explorer::State()> state;
    Explorer::Action action;
    std::optional<std::string> heard; // none: nothing is announced
};

struct Announcements : testing::ReducerTest {};

// Each result a person's action ends in is told in the window's words; what the reader hears
// otherwise (an alert, the focus on a locked item) is not told again, nor what the person did
// not ask for.
TEST_F(Announcements, EachResultOfAnActionIsToldOnceInTheWindowsWords) {
    const auto failure = Unexpected(AnyError::described("The disk is full."));
    // Index paths lead into the sample tree: {0} is photos, {1} is music and {2} is notes.txt.
    // Zooming in goes one level towards the item, not straight to it: from the root with {0, 0, 1}
    // locked, the map moves to {0}, "Map of photos". Zooming out from {0, 0} ends at the same
    // folder. The number given to PathBarFolderTapped counts along the path bar instead, so 0 is
    // the root, data. An action whose result comes later is silent at first and told by its
    // answer, as with copyPath and then PathCopied.
    const std::vector<AnnouncementCase> cases = {
        {"Zoom In on a locked file", [] { return announcedWindow({}, IndexPath{0, 0, 1}); },
         Explorer::CommandInvoked{Command::zoomIn}, "Map of photos"},
        {"Zoom In from the largest items' menu", [] { return announcedWindow(); },
         Explorer::LargestItemMenuItemChosen{Command::zoomIn, {1, 0}}, "Map of music"},
        {"Zoom Out", [] { return announcedWindow({0, 0}, IndexPath{0, 0, 1}); }, Explorer::CommandInvoked{Command::zoomOut},
         "Map of photos"},
        {"a folder of the path bar", [] { return announcedWindow({0, 0}); }, Explorer::PathBarFolderTapped{0}, "Map of data"},
        {"a folder activated by assistive technology", [] { return announcedWindow(); },
         Explorer::AccessibilityItemActivated{{1}}, "Map of music"},
        {"Zoom In with nothing locked", [] { return hoveringInData({0, 0}); }, Explorer::CommandInvoked{Command::zoomIn},
         std::nullopt},
        {"Return that unlocks", [] { return announcedWindow({}, IndexPath{2}); }, Explorer::SelectionLockToggled{},
         "Selection unlocked"},
        {"Return that locks, heard as the focus", [] { return hoveringInData({2}); }, Explorer::SelectionLockToggled{},
         std::nullopt},
        {"an arrow that moves the lock, heard as the focus", [] { return announcedWindow({}, IndexPath{2}); },
         Explorer::ArrowKeyPressed{Explorer::ArrowKey::left}, std::nullopt},
        {"Copy Path, told only once the path is copied", [] { return announcedWindow({}, IndexPath{2}); },
         Explorer::CommandInvoked{Command::copyPath}, std::nullopt},
        {"Copy Path from the largest items' menu, told once copied", [] { return announcedWindow(); },
         Explorer::LargestItemMenuItemChosen{Command::copyPath, {1, 0}}, std::nullopt},
        {"the path copied", [] { return announcedWindow({}, IndexPath{2}); },
         Explorer::PathCopied{URL::fileURL("/data/notes.txt"), "notes.txt"}, "Copied the path of “notes.txt”."},
        {"Move to Trash done", [] { return announcedWindow({}, IndexPath{2}); }, trashAnswer(URL::fileURL("/data/notes.txt")),
         "Moved “notes.txt” to the Trash."},
        {"Move to Trash failed, told by its alert", [] { return announcedWindow({}, IndexPath{2}); }, trashAnswer(failure),
         std::nullopt},
        {"Save Scan done", [] { return announcedWindow(); }, Explorer::ScanSaved{URL::fileURL("/home/ada/data.ormivale")},
         "Scan saved as “data.ormivale”."},
        {"Save Scan failed, told by its alert", [] { return announcedWindow(); },
         Explorer::SaveScanFailed{URL::fileURL("/home/ada/data.ormivale"), AnyError::described("The disk is full.")}, std::nullopt},
        {"typing that finds nothing", [] { return announcedWindow(); }, searchAnswer("zebra", true), "No items match"},
        {"typing that finds matches", [] { return announcedWindow(); }, searchAnswer("jpg", true),
         "3 items match, 10 KB"},
        {"a search run again on a new tree", [] { return announcedWindow(); }, searchAnswer("jpg", false), std::nullopt},
        {"Return in the search field, heard as the focus on the match", [] { return announcedWindow(); },
         searchAnswer("jpg", false, true), std::nullopt},
        {"Return in the search field while typing settles, nothing to lock", [] { return announcedWindow(); },
         searchAnswer("zebra", false, true), "No items match"},
        {"Return on a search that found nothing", [] { return searchedFor("zebra"); }, Explorer::SearchSubmitted{},
         "No items match"},
        {"Return on a search that found a match, heard as the focus", [] { return searchedFor("jpg"); },
         Explorer::SearchSubmitted{}, std::nullopt},
        {"the size filter back to Any Size, nothing searched for", [] { return searchedFor("", SizeFilter::tenMegabytes); },
         Explorer::SizeFilterChosen{SizeFilter::any}, "Filters off. Every item shows."},
        {"the size filter back to Any Size, a name still searched for, told by its search",
         [] { return searchedFor("jpg", SizeFilter::tenMegabytes); }, Explorer::SizeFilterChosen{SizeFilter::any},
         std::nullopt},
        {"Any Size chosen again", [] { return announcedWindow(); }, Explorer::SizeFilterChosen{SizeFilter::any},
         std::nullopt},
        {"Show Fewer Levels", [] { return showingLevels(std::nullopt); }, Explorer::CommandInvoked{Command::displayFocusUp},
         "Showing 2 levels"},
        {"Show More Levels, down to every level", [] { return showingLevels(2); },
         Explorer::CommandInvoked{Command::displayFocusDown}, "Showing all levels"},
        {"Stop Comparing", comparing, Explorer::CompareMenuItemChosen{}, "Stopped comparing. The map shows kinds again."},
        {"a finished scan", [] { return testing::emptyWindow(); }, Explorer::ScanResponse{testing::dataTree()},
         "Scan finished. data uses 14 KB."},
        {"a failed scan, told by its alert", [] { return testing::emptyWindow(); },
         Explorer::ScanResponse{Unexpected(AnyError::described("The folder is gone."))}, std::nullopt},
    };
    for (const AnnouncementCase& example : cases) {
        SCOPED_TRACE(example.what);
        Explorer::State state = example.state();
        // Taken before reducing, because reducing changes the state in place. Some words depend on
        // what was there before: choosing Any Size is told when a size filter was on and is silent
        // when none was.
        const auto before = ExplorerAnnouncement::before(state);
        (void)explorer.reduce(state, example.action);
        // The words come as an optional function that is called only if present, so silence
        // compares equal to an empty `heard`. The effect of reducing is discarded, which is why
        // each follow-up action has a case of its own.
        const auto words = ExplorerAnnouncement::of(example.action, before, state);
        EXPECT_EQ(words ? std::optional((*words)()) : std::nullopt, example.heard);
    }
}

// The announcement reaches the announcer through the store, as the window's actions do.
TEST_F(Announcements, AnAnnouncementReachesTheAnnouncer) {
    TestStore<Explorer> store(announcedWindow({0, 0}), explorer);
    // Zooming changes much of the state; the announcement is all that matters here.
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::CommandInvoked{Command::zoomOut});
    store.finish();
    // The whole list is compared, so a second announcement of the same zoom would fail the test as
    // surely as a missing one.
    EXPECT_EQ(recorded->announcements, std::vector<std::string>{"Map of photos"});
}

} // namespace
} // namespace ormivale
