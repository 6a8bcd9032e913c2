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
