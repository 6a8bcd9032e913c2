#include "../ExplorerFixtures.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "ReducerFixtures.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::makeTree;

using testing::projects;

SpaceBack freed(int64_t bytes) {
    SpaceBack measured;
    measured.allocatedSize = bytes;
    measured.freedSize = bytes;
    return measured;
}

// How the fake client ends a measurement after reporting its counts.
struct Outcome {
    std::vector<int64_t> counts;
    Expected<std::optional<SpaceBack>, SpaceBackError> result;
};

struct SpaceBackRoad : testing::ReducerTest {
    std::shared_ptr<std::atomic<int>> measurements = std::make_shared<std::atomic<int>>(0);

    // A window with src (two files) or notes.txt locked.
    static Explorer::State locked(const IndexPath& path) {
        auto state = testing::emptyWindow();
        state.root = makeTree(projects.path(), folder("Projects", {folder("src", {file("a.cpp", 3000), file("b.cpp", 2000)}),
                                                                    file("notes.txt", 1000)}));
        state.layOutMap();
        state.select(path);
        return state;
    }
    static SpaceBackSubject subjectOf(const Explorer::State& state) { return *state.spaceBackSubject(); }

    void measuresAs(Outcome outcome) {
        explorer.spaceBackClient.measure = [outcome, count = measurements](const URL&, const SpaceBackClient::Progress& progress,
                                                                             std::stop_token) {
            ++*count;
            for (const auto read : outcome.counts) progress(read);
            return outcome.result;
        };
    }
};

// Each way a measurement can end, from a new subject on.
TEST_F(SpaceBackRoad, AMeasurementEndsInAResultNoResultOrTheNotice) {
    struct Case {
        std::string name;
        Outcome outcome;
        std::function<void(Explorer::State&, const SpaceBackSubject&)> ended;
    };
    const std::vector<Case> cases = {
        {"measured", {{120}, std::optional(freed(5000))},
         [](Explorer::State& s, const SpaceBackSubject& subject) {
             s.spaceBack = MeasuredSpaceBack{subject, freed(5000)};
         }},
        {"cannot be measured", {{}, std::optional<SpaceBack>()}, [](Explorer::State&, const SpaceBackSubject&) {}},
        {"unreadable", {{}, Unexpected{SpaceBackError::unreadable(POSIXError{EACCES})}},
         [](Explorer::State&, const SpaceBackSubject&) {}},
        {"too many items", {{4'000'000}, Unexpected{SpaceBackError::tooManyItems()}},
         [](Explorer::State& s, const SpaceBackSubject& subject) { s.spaceBackTooLarge = subject; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        measuresAs(c.outcome);
        auto state = locked({0});
        const auto subject = subjectOf(state);
        TestStore<Explorer> store(state, explorer);
        store.send(Explorer::SpaceBackSubjectChanged{subject});
        for (const auto read : c.outcome.counts)
            store.receive(Explorer::SpaceBackProgressed{read, subject},
                          [&](Explorer::State& s) { s.spaceBackProgress = SpaceBackProgress{subject, read}; });
        if (c.name == "too many items") {
            store.receive(Explorer::SpaceBackTooLarge{subject}, [&](Explorer::State& s) {
                s.spaceBackProgress.reset();
                c.ended(s, subject);
            });
        } else {
            store.receive<Explorer::SpaceBackResponse>([&](Explorer::State& s) {
                s.spaceBackProgress.reset();
                c.ended(s, subject);
            });
        }
        EXPECT_FALSE(store.state().alert.hasValue());
        // The same subject sent again: a result or the notice stands; no result is measured anew.
        store.send(Explorer::SpaceBackSubjectChanged{subject}, [&](Explorer::State& s) {
            if (c.name == "cannot be measured" || c.name == "unreadable") s.spaceBack.reset();
        });
        if (c.name == "cannot be measured" || c.name == "unreadable") store.receive<Explorer::SpaceBackResponse>();
        store.finish();
    }
}

// A burst of progress reaches the store as the newest count only, before the result.
TEST_F(SpaceBackRoad, ABurstOfProgressIsCoalesced) {
    std::vector<int64_t> burst;
    for (int64_t i = 1; i <= 10'000; ++i) burst.push_back(i * 7);
    measuresAs({burst, std::optional(freed(1))});
    auto state = locked({0});
    const auto subject = subjectOf(state);
    TestStore<Explorer> store(state, explorer);
    store.send(Explorer::SpaceBackSubjectChanged{subject});
    store.receive(Explorer::SpaceBackProgressed{70'000, subject},
                  [&](Explorer::State& s) { s.spaceBackProgress = SpaceBackProgress{subject, 70'000}; });
    store.receive<Explorer::SpaceBackResponse>([&](Explorer::State& s) {
        s.spaceBackProgress.reset();
        s.spaceBack = MeasuredSpaceBack{subject, freed(1)};
    });
    store.finish();
}

// What a new subject, no subject and the same subject again do to a running measurement.
TEST_F(SpaceBackRoad, TheSubjectDecidesWhatIsMeasured) {
    // Each measurement takes a minute before its first count.
    explorer.spaceBackClient.measure = [clock = clock.client(), count = measurements](
                                           const URL&, const SpaceBackClient::Progress& progress, std::stop_token stop)
        -> Expected<std::optional<SpaceBack>, SpaceBackError> {
        ++*count;
        if (!clock.sleep(std::chrono::minutes(1), stop)) return Unexpected{SpaceBackError::cancelled()};
        progress(10);
        return std::optional(freed(3000));
    };
    auto state = locked({0});
    const auto src = subjectOf(state);
    const auto notes = subjectOf(locked({1}));
    TestStore<Explorer> store(state, explorer);

    // Sent again before any count: it starts over, and one result arrives.
    store.send(Explorer::SpaceBackSubjectChanged{src});
    store.send(Explorer::SpaceBackSubjectChanged{src});
    clock.advance(std::chrono::minutes(1));
    store.receive(Explorer::SpaceBackProgressed{10, src},
                  [&](Explorer::State& s) { s.spaceBackProgress = SpaceBackProgress{src, 10}; });
    store.receive<Explorer::SpaceBackResponse>([&](Explorer::State& s) {
        s.spaceBackProgress.reset();
        s.spaceBack = MeasuredSpaceBack{src, freed(3000)};
    });
    store.send(Explorer::SpaceBackPresentationChanged{true}, [](Explorer::State& s) { s.isShowingSpaceBack = true; });
    // Sent again with its result shown: nothing new starts.
    store.send(Explorer::SpaceBackSubjectChanged{src});

    // Late answers for another subject, and a count after the result, change nothing.
    store.send(Explorer::SpaceBackProgressed{99, notes});
    store.send(Explorer::SpaceBackResponse{freed(1), notes});
    store.send(Explorer::SpaceBackTooLarge{notes});
    store.send(Explorer::SpaceBackProgressed{11, src});

    // No subject (a scan, a refresh, an unlocked selection) clears everything and closes the
    // breakdown.
    store.send(Explorer::SpaceBackSubjectChanged{std::nullopt}, [](Explorer::State& s) {
        s.spaceBack.reset();
        s.isShowingSpaceBack = false;
    });
    store.finish();
    EXPECT_EQ(measurements->load(), 2);
}

// Locking another item while one is measured stops that measurement: its answers never arrive.
TEST_F(SpaceBackRoad, ANewSubjectStopsTheRunningMeasurement) {
    explorer.spaceBackClient.measure = [clock = clock.client(), count = measurements](
                                           const URL& url, const SpaceBackClient::Progress& progress, std::stop_token stop)
        -> Expected<std::optional<SpaceBack>, SpaceBackError> {
        ++*count;
        progress(1);
        // The folder takes a minute; the file is quick.
        if (url.lastPathComponent() == "src") clock.sleep(std::chrono::minutes(1), stop);
        if (stop.stop_requested()) return Unexpected{SpaceBackError::cancelled()};
        return std::optional(freed(1000));
    };
    const auto src = subjectOf(locked({0}));
    auto state = locked({1});
    const auto notes = subjectOf(state);
    TestStore<Explorer> store(state, explorer);
    // The window reported src, then the user locked notes.txt while src was read.
    store.send(Explorer::SpaceBackSubjectChanged{src});
    store.receive(Explorer::SpaceBackProgressed{1, src}); // no longer the locked item: ignored
    store.send(Explorer::SpaceBackSubjectChanged{notes});
    store.receive(Explorer::SpaceBackProgressed{1, notes},
                  [&](Explorer::State& s) { s.spaceBackProgress = SpaceBackProgress{notes, 1}; });
    store.receive<Explorer::SpaceBackResponse>([&](Explorer::State& s) {
        s.spaceBackProgress.reset();
        s.spaceBack = MeasuredSpaceBack{notes, freed(1000)};
    });
    store.finish();
    EXPECT_EQ(measurements->load(), 2);
}

} // namespace
} // namespace ormivale
