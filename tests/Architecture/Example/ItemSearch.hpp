/*
 * Joins a search box, a presented child and a stream of counts in one reducer. Actions enter
 * through reduce, which gives reducePresenting the child feature and its slot in the state, and
 * reduceCore as the parent's own part. Typing returns a debounced effect whose answer comes back
 * as SearchResponse; listening returns an effect that sends a CountReceived for each value until
 * it is cancelled. Both run under ids from CancelName, so a later action can end what an earlier
 * one started.
 */
#pragma once

#include "Architecture/Composition/Presentation.hpp"
#include "Architecture/Dependencies/Unimplemented.hpp"
#include "Architecture/Effects/Effect.hpp"
#include "Architecture/Streams/Channel.hpp"
#include "Architecture/Testing/FieldPrinter.hpp"
#include "Architecture/Timing/Clock.hpp"
#include "ItemDetails.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace ormivale::example {

// The client of a slow search service.
struct SearchClient {
    // The names matching the query; none when the request was cancelled.
    std::function<std::optional<std::vector<std::string>>(const std::string&, std::stop_token)> search;
    // A stream of item counts that lasts until the listener cancels it.
    std::function<ChannelReference<int>()> counts;

    // Both members start out unimplemented under the names of client and member, so a test sets
    // those it expects to be called and can tell from the names which other one was.
    static SearchClient testValue() {
        return {
            .search = unimplementedFunction<std::optional<std::vector<std::string>>(const std::string&, std::stop_token)>(
                "SearchClient", "search"),
            .counts = unimplementedFunction<ChannelReference<int>()>("SearchClient", "counts"),
        };
    }
};

// A debounced search with a cancellable request, a presented child and a long-running stream.
struct ItemSearch {
    // The search id covers the pause and the request alike, counts covers the stream. As ids
    // compare by type too, another feature's enum with the same numbers can't clash with these.
    enum class CancelName { search, counts };
    static constexpr auto searchDelay = std::chrono::milliseconds(200);

    struct State {
        std::string query;
        std::vector<std::string> results;
        bool isSearching = false;
        // Grows by one entry per CountReceived, in order of arrival; stopping the stream leaves
        // the list as it is.
        std::vector<int> counts;
        // Empty while no child is shown. Assigning a new state replaces the child, and the old
        // one's effects end with it.
        Presented<ItemDetails::State> details;
        bool operator==(const State&) const = default;
        void describe(FieldPrinter& p) const {
            p.field("query", query).field("results", results).field("isSearching", isSearching);
            p.field("counts", counts).field("details", details);
        }
    };

    struct QueryChanged {
        std::string query;
        bool operator==(const QueryChanged&) const = default;
    };
    struct SearchResponse {
        std::vector<std::string> results;
        bool operator==(const SearchResponse&) const = default;
    };
    struct ResultTapped {
        std::string item;
        bool operator==(const ResultTapped&) const = default;
    };
    // Wraps what concerns the child, either one of its own actions or its dismissal, so both
    // travel as one alternative of the parent's Action.
    struct Details {
        PresentationAction<ItemDetails::Action> action;
        bool operator==(const Details&) const = default;
    };
    struct ListenTapped {
        bool operator==(const ListenTapped&) const = default;
    };
    struct StopListeningTapped {
        bool operator==(const StopListeningTapped&) const = default;
    };
    struct CountReceived {
        int count;
        bool operator==(const CountReceived&) const = default;
    };
    using Action =
        std::variant<QueryChanged, SearchResponse, ResultTapped, Details, ListenTapped, StopListeningTapped, CountReceived>;

    Clock clock;
    SearchClient searchClient;

    Effect<Action> reduce(State& state, const Action& action) const {
        // The child feature is built anew for each action and gets this feature's clock, so its
        // waits follow the same time as the debounce. The lambda captures by reference and
        // therefore has to be called before reduce returns.
        return reducePresenting<Details>(state, action, &State::details, ItemDetails{clock},
                                         [&] { return reduceCore(state, action); });
    }

private:
    Effect<Action> reduceCore(State& state, const Action& action) const {
        using E = Effect<Action>;
        if (auto* changed = std::get_if<QueryChanged>(&action)) {
            state.query = changed->query;
            // No request will follow, so isSearching has to be reset here; cancelling the pending
            // pause or request keeps a late answer from filling the list again.
            if (state.query.empty()) {
                state.results.clear();
                state.isSearching = false;
                return E::cancel(CancelName::search);
            }
            // The old results stay in the state until an answer replaces them.
            state.isSearching = true;
            // Client and query are copied because the body runs after reduce has returned, when
            // the state may already hold a newer query.
            return E::run([client = searchClient, query = state.query](Send<Action> send) {
                       // An empty optional means cancelled and sends nothing. An empty list is an
                       // answer: it is sent and ends isSearching.
                       if (auto results = client.search(query, send.stopToken())) send(SearchResponse{std::move(*results)});
                   })
                .debounce(CancelName::search, searchDelay, clock);
        }
        if (auto* response = std::get_if<SearchResponse>(&action)) {
            state.results = response->results;
            state.isSearching = false;
            return E::none();
        }
        if (auto* tapped = std::get_if<ResultTapped>(&action)) {
            // Also replaces a child already shown; the new one starts with zero views and no
            // preview.
            state.details = ItemDetails::State{.item = tapped->item};
            return E::none();
        }
        if (std::holds_alternative<ListenTapped>(action)) {
            // The true flag below makes a second ListenTapped replace the running listener instead
            // of adding another beside it.
            return E::run([client = searchClient](Send<Action> send) {
                       auto counts = client.counts();
                       while (auto count = counts->next(send.stopToken())) send(CountReceived{*count});
                       // Reached once next gives nothing, as after a stop request; it tells the
                       // producer that this listener has gone.
                       counts->cancel();
                   })
                .cancellable(CancelName::counts, true);
        }
        if (std::holds_alternative<StopListeningTapped>(action)) return E::cancel(CancelName::counts);
        if (auto* received = std::get_if<CountReceived>(&action)) {
            state.counts.push_back(received->count);
            return E::none();
        }
        return E::none();  // Details: the presentation did the work
    }
};

} // namespace ormivale::example
