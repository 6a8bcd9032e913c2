// The example of Architecture/README.md, kept compiling and passing.
#include "Architecture/Effects/Effect.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "Architecture/Timing/TestClock.hpp"
#include "Architecture/Dependencies/Unimplemented.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ormivale::readme {
namespace {

// testValue leaves the single member unimplemented, so a test has to set it before a query gets
// past the pause.
struct SearchClient {
    std::function<std::optional<std::vector<std::string>>(const std::string&, std::stop_token)> search;
    static SearchClient testValue() {
        return {unimplementedFunction<std::optional<std::vector<std::string>>(const std::string&, std::stop_token)>(
            "SearchClient", "search")};
    }
};

// A whole feature in small: state, two actions, dependencies as members and a reducer. It gives
// the empty query no special treatment, so clearing the text also leads to a request after the
// pause.
struct Search {
    struct State { std::string query; std::vector<std::string> results;
                   bool operator==(const State&) const = default; };
    struct QueryChanged { std::string query; bool operator==(const QueryChanged&) const = default; };
    struct Answered { std::vector<std::string> results; bool operator==(const Answered&) const = default; };
    using Action = std::variant<QueryChanged, Answered>;
    enum class CancelName { search };

    Clock clock;                // Clock::live() in the application
    SearchClient client;        // SearchClient::liveValue(); testValue() reports unset members

    Effect<Action> reduce(State& state, const Action& action) const {
        // Answers are dealt with first, so the std::get below meets the one other alternative. A
        // third action without a branch of its own would make it throw std::bad_variant_access.
        if (auto* answered = std::get_if<Answered>(&action)) { state.results = answered->results; return Effect<Action>::none(); }
        state.query = std::get<QueryChanged>(action).query;
        // The body works on copies of the client and the query, since the state may change before
        // it runs.
        return Effect<Action>::run([client = client, query = state.query](Send<Action> send) {
                   if (auto found = client.search(query, send.stopToken())) send(Answered{*found});
               }).debounce(CancelName::search, std::chrono::milliseconds(200), clock);
    }
};

TEST(Search, AsksOnceTheTypingPauses) {
    // Declared first and so destroyed last, after the store whose effects may sleep on it.
    TestClock clock;
    Search search{clock.client(), SearchClient::testValue()};
    // Answers without sleeping, so the pause is the only wait and 200 ms are enough to bring the
    // answer.
    search.client.search = [](const std::string& q, std::stop_token) { return std::optional(std::vector{q + ".txt"}); };
    TestStore<Search> store(Search::State{}, search);
    store.send(Search::QueryChanged{"a"}, [](auto& s) { s.query = "a"; });
    store.send(Search::QueryChanged{"ab"}, [](auto& s) { s.query = "ab"; });   // cancels the wait for "a"
    // The clock stood still between the two sends, so both pauses would end at this same instant;
    // cancellation alone keeps "a" from being asked too.
    clock.advance(std::chrono::milliseconds(200));
    store.receive(Search::Answered{{"ab.txt"}}, [](auto& s) { s.results = {"ab.txt"}; });
    store.finish();                                                          // nothing left over
}

} // namespace
} // namespace ormivale::readme
