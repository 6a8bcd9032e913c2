#include "../ExplorerFixtures.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/Reducer/SearchRoad.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "ReducerFixtures.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ormivale {
namespace {

using namespace std::chrono_literals;
using testing::file;
using testing::folder;
using testing::makeTree;

FileNode musicNode() {
    return makeTree("/home/ada/Music", folder("Music", {file("rome.mp3", 4000), file("rock.mp3", 3000),
                                                        file("jazz.mp3", 1000)}));
}

struct SearchRoad : testing::ReducerTest {
    Explorer::State state = [] {
        auto s = testing::emptyWindow();
        s.root = musicNode();
        s.layOutMap();
        return s;
    }();

    // What the search of `text` over the shown tree finds.
    SharedConst<ItemSearch> found(const std::string& text) {
        Explorer::State typed = state;
        typed.searchText = text;
        return SharedConst<ItemSearch>(*ItemSearch::search(typed.itemFilter(), *state.root));
    }
    TestStore<Explorer>::Change showing(const std::string& text) {
        return [result = found(text)](Explorer::State& s) {
            s.isSearching = false;
            s.searchResults = SharedConst<ItemSet>(result->items);
            s.lastSearch = result;
        };
    }
};

TEST_F(SearchRoad, TypingIsSearchedOnceItPauses) {
    TestStore<Explorer> store(state, explorer);
    store.send(Explorer::SearchTextChanged{"r"}, [](Explorer::State& s) {
        s.searchText = "r";
        s.isSearching = true;
    });
    clock.advance(150ms);
    store.send(Explorer::SearchTextChanged{"ro"}, [](Explorer::State& s) { s.searchText = "ro"; });
    clock.advance(199ms);
    store.runEffects();
    clock.advance(1ms);
    store.receive<Explorer::SearchResponse>(showing("ro"));
    EXPECT_EQ(store.state().searchResults.value()->count(), 2);
    store.finish();
}

TEST_F(SearchRoad, TheSameTextAgainDoesNotRestartTheDelay) {
    TestStore<Explorer> store(state, explorer);
    store.send(Explorer::SearchTextChanged{"jazz"}, [](Explorer::State& s) {
        s.searchText = "jazz";
        s.isSearching = true;
    });
    clock.advance(100ms);
    store.send(Explorer::SearchTextChanged{"jazz"});
    clock.advance(100ms);
    store.receive<Explorer::SearchResponse>(showing("jazz"));
    store.finish();
}

TEST_F(SearchRoad, ALongerQueryNarrowsAndAShorterOneSearchesEverythingAgain) {
    // The earlier result of "ro" is planted without rock.mp3: a search that narrows it cannot find
    // rock.mp3, one that starts over does.
    ItemSearch planted = *found("rome");
    planted.filter = found("ro")->filter;
    state.searchText = "ro";
    state.lastSearch = SharedConst<ItemSearch>(planted);
    state.searchResults = SharedConst<ItemSet>(planted.items);
    TestStore<Explorer> store(state, explorer);
    store.setExhaustivity(Exhaustivity::off);
    const std::vector<std::pair<std::string, int>> typed = {
        {"roc", 0},   // narrowed: only rome.mp3 was tested
        {"ro", 2},    // shorter: everything again
        {"rock", 1},  // narrowed from the full "ro"
        {"rock ", 1}, // a trailing space narrows too
        {"o", 2},
    };
    for (const auto& [text, count] : typed) {
        SCOPED_TRACE(text);
        store.send(Explorer::SearchTextChanged{text});
        clock.advance(searchDelay);
        store.receive<Explorer::SearchResponse>();
        EXPECT_EQ(store.state().searchResults.value()->count(), count);
    }
    store.finish();
}

TEST_F(SearchRoad, ClearingTheTextCancelsTheSearchAtOnce) {
    TestStore<Explorer> store(state, explorer);
    store.send(Explorer::SearchTextChanged{"r"}, [](Explorer::State& s) {
        s.searchText = "r";
        s.isSearching = true;
    });
    store.send(Explorer::SearchTextChanged{"  "}, [](Explorer::State& s) {
        s.searchText = "  ";
        s.isSearching = false;
    });
    clock.advance(1s);
    store.finish();
}

TEST_F(SearchRoad, FiltersSearchAtOnceAndOnlyWhenTheyChange) {
    TestStore<Explorer> store(state, explorer);
    store.send(Explorer::SizeFilterChosen{SizeFilter::any});
    store.send(Explorer::FiltersCleared{});
    store.send(Explorer::SizeFilterChosen{SizeFilter::tenMegabytes}, [](Explorer::State& s) {
        s.sizeFilter = SizeFilter::tenMegabytes;
        s.isSearching = true;
    });
    Explorer::State large = state;
    large.sizeFilter = SizeFilter::tenMegabytes;
    const SharedConst<ItemSearch> none(*ItemSearch::search(large.itemFilter(), *state.root));
    store.receive<Explorer::SearchResponse>([&](Explorer::State& s) {
        s.isSearching = false;
        s.searchResults = SharedConst<ItemSet>(none->items);
        s.lastSearch = none;
    });
    EXPECT_EQ(store.state().searchResults.value()->count(), 0);
    // Clearing the filters with no text leaves nothing to search.
    store.send(Explorer::FiltersCleared{}, [](Explorer::State& s) {
        s.sizeFilter = SizeFilter::any;
        s.searchResults.reset();
        s.lastSearch.reset();
    });
    store.finish();
}

TEST_F(SearchRoad, TheAgeFilterCountsBackFromNow) {
    TestStore<Explorer> store(state, explorer);
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::AgeFilterChosen{AgeFilter::overAYear},
               [](Explorer::State& s) { s.isSearching = true; });
    store.receive<Explorer::SearchResponse>();
    ASSERT_TRUE(store.state().lastSearch.has_value());
    const auto range = (*store.state().lastSearch)->filter.modified;
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->upperBound, testing::marchFifth() - std::chrono::hours(24 * 366));
    store.finish();
}

// Projects: video.mkv is its largest item and no match; two files match "trash-me", the larger
// one three folders down, and a folder named for it holds a match of its own.
struct ReturnOnASearch : SearchRoad {
    ReturnOnASearch() {
        state.root = makeTree("/home/ada/Projects",
                              folder("Projects", {file("video.mkv", 90'000),
                                                  folder("old", {file("trash-me.txt", 1'000), file("a.bin", 40'000)}),
                                                  folder("keep", {folder("deep", {file("trash-me.log", 3'000),
                                                                                  file("b.bin", 30'000)})}),
                                                  file("notes.txt", 200)}));
        state.layOutMap();
        searchFor("trash-me");
    }
    IndexPath pathOf(const std::string& relative) const {
        return state.root->pathTo(URL::fileURL("/home/ada/Projects/" + relative, false)).value();
    }
    void searchFor(const std::string& text) {
        state.searchText = text;
        showing(text)(state);
    }
    void zoomInto(const std::string& relative) {
        state.zoomPath = pathOf(relative);
        state.layOutMap();
    }
    // Whether the map as it stands draws the item at `path`.
    static bool draws(const Explorer::State& s, const IndexPath& path) {
        return path.size() > s.zoomPath.size() && s.frames(path).size() == path.size() - s.zoomPath.size() + 1;
    }
};

// Return in the search field locks the largest match, wherever the map stands, and zooms only
// when the map does not draw it.
TEST_F(ReturnOnASearch, ReturnInTheFieldLocksTheLargestMatchAndShowsIt) {
    const struct {
        const char* zoomedInto;
        const char* text;
        const char* locked; // none: nothing happens
        const char* zoomedAfter;
    } cases[] = {
        {"keep/deep", "trash-me", "keep/deep/trash-me.log", "keep/deep"},
        {"old", "trash-me", "keep/deep/trash-me.log", "keep/deep"},
        // An item inside a match is never larger than it: the folder is the match.
        {"old", "deep", "keep/deep", "keep"},
        {"keep/deep", "nothing like it", nullptr, "keep/deep"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(std::string(example.zoomedInto) + ", " + example.text);
        zoomInto(example.zoomedInto);
        searchFor(example.text);
        TestStore<Explorer> store(state, explorer);
        store.setExhaustivity(Exhaustivity::off);
        store.send(Explorer::SearchSubmitted{});
        const Explorer::State& after = store.state();
        if (example.locked) {
            const IndexPath match = pathOf(example.locked);
            EXPECT_TRUE(after.isSelectionLocked);
            EXPECT_EQ(after.itemPath, match);
            EXPECT_TRUE(draws(after, match));
        } else {
            EXPECT_FALSE(after.isSelectionLocked);
            EXPECT_EQ(after.itemPath, std::nullopt);
        }
        EXPECT_EQ(after.zoomPath, pathOf(example.zoomedAfter));
        store.finish();
    }
}

// Typed and Return before the search ran: it runs at once, and its results lock their match.
TEST_F(ReturnOnASearch, ReturnBeforeTheResultsSearchesAtOnceAndLocksTheMatch) {
    state.searchText.clear();
    state.searchResults.reset();
    state.lastSearch.reset();
    TestStore<Explorer> store(state, explorer);
    store.setExhaustivity(Exhaustivity::off);
    store.send(Explorer::SearchTextChanged{"trash-me"});
    store.send(Explorer::SearchSubmitted{});
    store.receive<Explorer::SearchResponse>();
    EXPECT_TRUE(store.state().isSelectionLocked);
    EXPECT_EQ(store.state().itemPath, pathOf("keep/deep/trash-me.log"));
    store.finish();
}

// Return on the map while a search is on goes to a match: the one under the pointer, else the
// largest; without a search, the largest item as ever.
TEST_F(ReturnOnASearch, ReturnOnTheMapLocksAMatchWhileASearchIsOn) {
    const struct {
        const char* text;
        const char* pointedAt; // none: the pointer is off the map
        const char* locked;
    } cases[] = {
        {"trash-me", nullptr, "keep/deep/trash-me.log"},
        {"trash-me", "notes.txt", "keep/deep/trash-me.log"},
        {"trash-me", "old/trash-me.txt", "old/trash-me.txt"},
        {"", nullptr, "video.mkv"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(std::string(example.text) + (example.pointedAt ? std::string(" at ") + example.pointedAt : ""));
        Explorer::State start = state;
        start.searchText = example.text;
        if (*example.text) showing(example.text)(start);
        else start.searchResults.reset();
        if (example.pointedAt) start.itemPath = pathOf(example.pointedAt);
        TestStore<Explorer> store(start, explorer);
        store.setExhaustivity(Exhaustivity::off);
        store.send(Explorer::SelectionLockToggled{});
        EXPECT_TRUE(store.state().isSelectionLocked);
        EXPECT_EQ(store.state().itemPath, pathOf(example.locked));
        store.finish();
    }
}

TEST_F(SearchRoad, WithoutATreeTheCriteriaWaitForTheNextOne) {
    state.root.reset();
    state.layOutMap();
    TestStore<Explorer> store(state, explorer);
    store.send(Explorer::SearchTextChanged{"rock"}, [](Explorer::State& s) { s.searchText = "rock"; });
    clock.advance(1s);
    store.finish();
}

} // namespace
} // namespace ormivale
