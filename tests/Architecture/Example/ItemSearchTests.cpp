/*
 * Drives ItemSearch through a TestStore on a clock moved by hand, so seconds of waiting pass at
 * once. A test sends an action together with the state change it expects, advances the clock to
 * let effects go on, and receives the actions they send back. A closing finish requires that no
 * effect is still running and no action is left unreceived.
 */
#include "Architecture/Testing/TestStore.hpp"
#include "Architecture/Timing/TestClock.hpp"
#include "ItemSearch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ormivale::example {
namespace {

using namespace std::chrono_literals;
using S = ItemSearch;
using DetailsAction = PresentationAction<ItemDetails::Action>;

struct ItemSearchTest : ::testing::Test {
    // Used by the feature and the fake searches alike, so one advance moves the pause, the request
    // and the preview together.
    TestClock clock;
    std::mutex mutex;
    std::vector<std::string> queriesAsked;

    // Returned by value, so a test can fill in the client members it needs before handing the
    // feature to its store.
    ItemSearch feature() {
        ItemSearch search{.clock = clock.client(), .searchClient = SearchClient::testValue()};
        return search;
    }
};

TEST_F(ItemSearchTest, TypingSearchesOnceAfterThePause) {
    auto search = feature();
    // The query is noted before the sleep, so a request counts as asked when it starts. The
    // one-second sleep plays the slow service and gives nullopt when the token stops it.
    search.searchClient.search = [this](const std::string& query, std::stop_token token)
        -> std::optional<std::vector<std::string>> {
        {
            std::lock_guard lock(mutex);
            queriesAsked.push_back(query);
        }
        if (!clock.client().sleep(1s, token)) return std::nullopt;
        return std::vector<std::string>{query + " 1", query + " 2"};
    };
    TestStore<ItemSearch> store(S::State{}, search);

    store.send(S::QueryChanged{"a"}, [](S::State& s) {
        s.query = "a";
        s.isSearching = true;
    });
    clock.advance(100ms);
    // isSearching isn't mentioned because it is already true from "a"; the closure describes just
    // the difference from the state before.
    store.send(S::QueryChanged{"ab"}, [](S::State& s) { s.query = "ab"; });
    // Now 299 ms after "a" and 199 ms after "ab". The first pause would have ended at 200 ms, so
    // an empty list shows that it was cancelled.
    clock.advance(199ms);
    EXPECT_TRUE(queriesAsked.empty()) << "the pause restarts with each change";
    // Completes the 200 ms since "ab", and that query alone is asked.
    clock.advance(1ms);
    EXPECT_EQ(queriesAsked, std::vector<std::string>{"ab"});
    clock.advance(1s);
    store.receive(S::SearchResponse{{"ab 1", "ab 2"}}, [](S::State& s) {
        s.results = {"ab 1", "ab 2"};
        s.isSearching = false;
    });
    store.finish();
}

TEST_F(ItemSearchTest, ANewQueryCancelsTheRequestInFlight) {
    auto search = feature();
    search.searchClient.search = [this](const std::string& query, std::stop_token token)
        -> std::optional<std::vector<std::string>> {
        if (!clock.client().sleep(1s, token)) return std::nullopt;
        return std::vector<std::string>{query};
    };
    TestStore<ItemSearch> store(S::State{}, search);

    store.send(S::QueryChanged{"old"}, [](S::State& s) {
        s.query = "old";
        s.isSearching = true;
    });
    // The first 200 ms end the pause; the request then has 500 ms of its second left.
    clock.advance(200ms + 500ms);  // the old request is half way
    store.send(S::QueryChanged{"new"}, [](S::State& s) { s.query = "new"; });
    // The old request would have ended 500 ms into this step, ahead of the new one at 1200 ms, so
    // had it survived, its answer would have come first.
    clock.advance(200ms + 1s);
    store.receive(S::SearchResponse{{"new"}}, [](S::State& s) {
        s.results = {"new"};
        s.isSearching = false;
    });
    store.finish();
}

TEST_F(ItemSearchTest, ClearingTheQueryCancelsTheSearch) {
    auto search = feature();
    TestStore<ItemSearch> store(S::State{}, search);
    store.send(S::QueryChanged{"a"}, [](S::State& s) {
        s.query = "a";
        s.isSearching = true;
    });
    // The clock hasn't moved since "a", so this cancels the pause, before a request exists. The
    // results were empty already, which is why clearing them isn't listed as a change.
    store.send(S::QueryChanged{""}, [](S::State& s) {
        s.query = "";
        s.isSearching = false;
    });
    clock.advance(1s);  // the unimplemented search client is never called
    store.finish();
}

TEST_F(ItemSearchTest, DetailsArePresentedAndDismissedWithTheirEffects) {
    TestStore<ItemSearch> store(S::State{}, feature());
    store.send(S::ResultTapped{"photo.jpg"},
               [](S::State& s) { s.details = ItemDetails::State{.item = "photo.jpg"}; });
    store.send(S::Details{DetailsAction::presented(ItemDetails::Viewed{})}, [](S::State& s) { s.details->views = 1; });
    // Shows that there is an effect to be ended; without this check, the quiet finish below could
    // also mean that none had started.
    EXPECT_EQ(store.runningEffectCount(), 1u) << "the preview is loading";
    store.send(S::Details{DetailsAction::dismiss()}, [](S::State& s) { s.details = std::nullopt; });
    // Twice the preview's five seconds, so a surviving effect would have sent PreviewLoaded by
    // now.
    clock.advance(10s);
    store.finish();  // the preview's effect ended with the presentation: nothing received, nothing running
}

TEST_F(ItemSearchTest, PresentedDetailsHearTheirOwnEffects) {
    TestStore<ItemSearch> store(S::State{}, feature());
    store.send(S::ResultTapped{"a"}, [](S::State& s) { s.details = ItemDetails::State{.item = "a"}; });
    store.send(S::Details{DetailsAction::presented(ItemDetails::Viewed{})}, [](S::State& s) { s.details->views = 1; });
    clock.advance(5s);
    // The child's effect sends a plain PreviewLoaded; it arrives at the parent wrapped in Details,
    // like the actions sent from outside.
    store.receive(S::Details{DetailsAction::presented(ItemDetails::PreviewLoaded{})},
                  [](S::State& s) { s.details->isPreviewLoaded = true; });
    store.finish();
}

TEST_F(ItemSearchTest, DetailsCloseThemselves) {
    TestStore<ItemSearch> store(S::State{}, feature());
    store.send(S::ResultTapped{"a"}, [](S::State& s) { s.details = ItemDetails::State{.item = "a"}; });
    // No closure, as the tap changes no state itself: its effect sends the dismissal received
    // next, and that empties the slot.
    store.send(S::Details{DetailsAction::presented(ItemDetails::CloseTapped{})});
    store.receive(S::Details{DetailsAction::dismiss()}, [](S::State& s) { s.details = std::nullopt; });
    store.finish();
}

TEST_F(ItemSearchTest, ReplacingTheDetailsCancelsTheOldOnesEffects) {
    TestStore<ItemSearch> store(S::State{}, feature());
    store.send(S::ResultTapped{"a"}, [](S::State& s) { s.details = ItemDetails::State{.item = "a"}; });
    store.send(S::Details{DetailsAction::presented(ItemDetails::Viewed{})}, [](S::State& s) { s.details->views = 1; });
    // The expected state has zero views, so nothing counted for "a" carries over to "b".
    store.send(S::ResultTapped{"b"}, [](S::State& s) { s.details = ItemDetails::State{.item = "b"}; });
    // Brings the clock to the moment when the preview of "a" would have been due.
    clock.advance(5s);
    store.finish();  // "a"'s preview never arrives in "b"
}

TEST_F(ItemSearchTest, AStreamRunsUntilCancelled) {
    // Held by the test as well as by the client, so values can be fed in from outside while the
    // effect listens.
    auto counts = std::make_shared<Channel<int>>();
    // Atomic because the callback may run on the effect's thread, when its body cancels the
    // channel.
    std::atomic<bool> producerTold = false;
    counts->setOnTermination([&] { producerTold = true; });
    auto search = feature();
    search.searchClient.counts = [counts] { return counts; };
    TestStore<ItemSearch> store(S::State{}, search);

    store.send(S::ListenTapped{});
    counts->send(3);
    counts->send(5);
    store.receive(S::CountReceived{3}, [](S::State& s) { s.counts = {3}; });
    store.receive(S::CountReceived{5}, [](S::State& s) { s.counts = {3, 5}; });
    store.send(S::StopListeningTapped{});
    // Comes after the stop: if it were still delivered, finish would find an action nobody
    // received and the last check a third count.
    counts->send(8);
    store.finish();
    EXPECT_TRUE(producerTold) << "the producer learns that nobody listens";
    EXPECT_EQ(store.state().counts, (std::vector<int>{3, 5}));
}

} // namespace
} // namespace ormivale::example
