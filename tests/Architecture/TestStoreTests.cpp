/*
 * Drives a test store whose reducer records the value of each action in seen and takes its effects
 * from a function the test supplies. A send or receive can carry a closure that turns the state
 * before the action into the one expected after it. What effects send back waits until the test
 * receives it, so the order of the receive calls is itself under test. Time in effects moves when
 * the test clock is advanced. In the exhaustive mode finish comes last, since it reports actions
 * not received and effects still running.
 */
#include "Architecture/Effects/Race.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "Architecture/Timing/TestClock.hpp"
#include "Support/IssueCapture.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "Recorder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ormivale::testing {
// A cancellation name that carries a folder, as a folder watch's does.
struct WatchName {
    URL folder;
    bool operator==(const WatchName&) const = default;
};
} // namespace ormivale::testing

template <>
struct std::hash<ormivale::testing::WatchName> {
    // Hashes the path alone while equality compares the whole URL. That keeps the rule that equal
    // names have equal hashes; two names that share a path but differ elsewhere merely collide and
    // are told apart by the comparison.
    std::size_t operator()(const ormivale::testing::WatchName& name) const noexcept {
        return std::hash<std::string>{}(name.folder.path());
    }
};

namespace ormivale::testing {
namespace {

using namespace std::chrono_literals;
using E = Effect<Recorder::Action>;
using Note = Recorder::Note;
using Begin = Recorder::Begin;
using State = Recorder::State;

// Builds a reducer whose effects depend on the action alone: the state is passed in and ignored.
// The function is captured by value, so the recorder can outlive the argument, but what that
// function itself holds by reference, such as a test's clock, must outlive the store.
Recorder recorderWith(std::function<E(const Recorder::Action&)> effectFor) {
    Recorder recorder;
    recorder.effectFor = [effectFor](State&, const Recorder::Action& a) { return effectFor(a); };
    return recorder;
}

// Sends its value back from a worker.
E echo(int value) {
    return E::run([value](Send<Recorder::Action> send) { send(Note{value}); });
}

TEST(TestStore, PassesWhenEveryChangeAndActionIsAsserted) {
    TestStore<Recorder> store(State{}, recorderWith([](const Recorder::Action& a) {
                                  return std::holds_alternative<Begin>(a) ? echo(7) : E::none();
                              }));
    // The recorder appends 1 to seen, which the closure must predict, and Begin starts the echo.
    // Its Note{7} is then waiting for the receive below, and because a Note starts no effect,
    // nothing is left for finish to report.
    store.send(Begin{1}, [](State& s) { s.seen = {1}; });
    store.receive(Note{7}, [](State& s) { s.seen = {1, 7}; });
    store.finish();
}

// Each broken expectation is reported, naming what differed; a passing test shows nothing.
TEST(TestStore, ReportsBrokenExpectations) {
    // One way to break a test: the steps run on a fresh store, and the single issue they cause
    // must contain the reported text.
    struct Case {
        const char* name;
        std::function<void(TestStore<Recorder>&)> steps;
        const char* reported;
    };
    // Begin{1} comes back as Note{10}, and a Note starts nothing, so each Begin leaves exactly one
    // action to receive.
    const auto sendsBack = recorderWith([](const Recorder::Action& a) {
        return std::holds_alternative<Begin>(a) ? echo(valueOf(a) * 10) : E::none();
    });
    const std::vector<Case> cases = {
        {"a state change not asserted",
         [](auto& store) { store.send(Note{1}); },
         "seen: expected [], actual [1]"},
        {"a wrong expected change",
         [](auto& store) { store.send(Note{1}, [](State& s) { s.seen = {2}; }); },
         "seen: expected [2], actual [1]"},
        {"an action left unreceived",
         [](auto& store) {
             // Predicts the state correctly, so that the Note{10} left waiting is the one thing
             // wrong when finish is called.
             store.send(Begin{1}, [](State& s) { s.seen = {1}; });
             store.finish();
         },
         "were not received; the first is testing::Recorder::Note(value: 10)"},
        {"sending before receiving",
         [](auto& store) {
             // Leaves Note{10} waiting, so the next send is out of turn. The store still reduces
             // the waiting action before the new one, which is why the state expected below is 1,
             // 10, 2 and no second issue about the state joins the first.
             store.send(Begin{1}, [](State& s) { s.seen = {1}; });
             store.send(Note{2}, [](State& s) { s.seen = {1, 10, 2}; });
         },
         "must receive 1 action(s) before sending another"},
        {"receiving another action",
         [](auto& store) {
             // Queues Note{10}, so the receive of Note{11} below meets a different action. It has
             // no closure, yet the mismatch has to be reported alone, without a second issue about
             // the changed state.
             store.send(Begin{1}, [](State& s) { s.seen = {1}; });
             store.receive(Note{11});
         },
         "expected to receive testing::Recorder::Note(value: 11), received testing::Recorder::Note(value: 10)"},
        {"receiving when nothing was sent",
         [](auto& store) { store.receive(Note{11}); },
         "no effect sent an action"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the block that holds the store, so it is still capturing while the
        // store is destroyed, and anything reported then is counted too.
        IssueCapture capture;
        {
            TestStore<Recorder> store(State{}, sendsBack);
            c.steps(store);
        }
        // Exactly one issue: a broken expectation must not set off further reports. The test for
        // empty keeps the failure message from calling front on an empty list.
        ASSERT_EQ(capture.issues().size(), 1u) << (capture.issues().empty() ? "" : capture.issues().front());
        EXPECT_NE(capture.issues().front().find(c.reported), std::string::npos) << capture.issues().front();
        EXPECT_NE(capture.issues().front().find("TestStoreTests.cpp:"), std::string::npos) << "names the test's line";
    }
}

TEST(TestStore, FinishReportsEffectsStillRunning) {
    TestClock clock;
    IssueCapture capture;
    {
        // The clock is never advanced here, so the sleep of an hour can end only when its token is
        // stopped. The effect is therefore still running when finish looks.
        TestStore<Recorder> store(State{}, recorderWith([&](const Recorder::Action&) {
                                      return E::run([sleep = clock.client().sleep](Send<Recorder::Action> send) {
                                          sleep(1h, send.stopToken());
                                      });
                                  }));
        store.send(Note{1}, [](State& s) { s.seen = {1}; });
        store.finish();
        EXPECT_EQ(store.runningEffectCount(), 0u) << "finish ends them after reporting";
    }
    ASSERT_EQ(capture.issues().size(), 1u);
    EXPECT_NE(capture.issues().front().find("1 effect(s) still running"), std::string::npos);
}

TEST(TestStore, NonExhaustiveModeChecksOnlyWhatIsAsserted) {
    IssueCapture capture;
    {
        TestStore<Recorder> store(State{}, recorderWith([](const Recorder::Action& a) {
                                      if (!std::holds_alternative<Begin>(a)) return E::none();
                                      // The two effects send 1, and 2 then 3. Note{3} is the last
                                      // of them to arrive, which lets one receive pass over the
                                      // other two.
                                      return E::merge({echo(1), E::run([](Send<Recorder::Action> send) {
                                                           send(Note{2});
                                                           send(Note{3});
                                                       })});
                                  }));
        store.setExhaustivity(Exhaustivity::off);
        // Neither the change to seen nor the effects it starts are asserted, and with exhaustivity
        // off that is no issue.
        store.send(Begin{0});
        // With exhaustivity off the closure is handed the state after the action, not before it: 3
        // is already the last value when the closure starts. Closures written for the exhaustive
        // mode, which push the new value themselves, would add it twice here.
        store.receive(Note{3}, [](State& s) { EXPECT_EQ(s.seen.back(), 3); });  // skips 1 and 2, reducing them
        EXPECT_EQ(store.state().seen, (std::vector<int>{0, 1, 2, 3}));
        // Sets the whole list rather than pushing 4, since 4 is already in the state the closure
        // is given.
        store.send(Note{4}, [](State& s) { s.seen = {0, 1, 2, 3, 4}; });
        store.finish();
    }
    EXPECT_TRUE(capture.issues().empty()) << capture.issues().front();

    // A wrong assertion still fails.
    IssueCapture wrong;
    {
        TestStore<Recorder> store(State{}, Recorder{});
        store.setExhaustivity(Exhaustivity::off);
        // The closure starts from the actual state, [4], and overwrites it with [5]. The
        // difference is reported even though leaving the change out would not be.
        store.send(Note{4}, [](State& s) { s.seen = {5}; });
    }
    EXPECT_TRUE(wrong.contains("seen: expected [5], actual [4]"));
}

// Merged effects interleave in the order they send; under the test store that order is the
// same on every run.
TEST(TestStore, MergedEffectsInterleaveTheSameWayEveryTime) {
    TestClock clock;
    auto ticker = [&](int base, std::chrono::milliseconds period) {
        // The sleep function, base and period are captured by value, because the effect runs after
        // the ticker call that made it has returned.
        return E::run([sleep = clock.client().sleep, base, period](Send<Recorder::Action> send) {
            for (int i = 1; i <= 3; ++i) {
                // A false result means the token was stopped, so the ticker ends at once and sends
                // nothing for the period it did not complete.
                if (!sleep(period, send.stopToken())) return;
                send(Note{base + i});
            }
        });
    };
    TestStore<Recorder> store(State{}, recorderWith([&](const Recorder::Action& a) {
                                  return std::holds_alternative<Begin>(a) ? E::merge({ticker(10, 300ms), ticker(20, 200ms)})
                                                                          : E::none();
                              }));
    store.send(Begin{0}, [](State& s) { s.seen = {0}; });
    // One advance covers six deadlines. A ticker asks for its next sleep only once it has woken,
    // so the clock has to halt at each deadline and let the woken effect run on. Jumping straight
    // to 1000 would start the second sleeps from there, and their notes would not arrive within
    // this advance.
    clock.advance(1s);
    // 200: 21, 300: 11, 400: 22, 600: 12 and 23 (the one started first runs first), 900: 13.
    for (int expected : {21, 11, 22, 12, 23, 13}) store.receive(Note{expected}, [&](State& s) { s.seen.push_back(expected); });
    store.finish();
}

TEST(TestStore, ASendEffectIsReceivedBeforeWhatEffectsSentEarlier) {
    TestStore<Recorder> store(State{}, recorderWith([](const Recorder::Action& a) {
                                  switch (valueOf(a)) {
                                  // Both echoes have sent by the time Note{2} is received, so
                                  // Note{3} is already waiting when Note{2} is reduced.
                                  case 1: return E::merge({echo(2), echo(3)});
                                  // This send has no worker behind it. Its Note{20} goes ahead of
                                  // the waiting Note{3}, giving the order 2, 20, 3 and not 2, 3,
                                  // 20.
                                  case 2: return E::send(Note{20});
                                  default: return E::none();
                                  }
                              }));
    store.send(Note{1}, [](State& s) { s.seen = {1}; });
    store.receive(Note{2}, [](State& s) { s.seen.push_back(2); });
    store.receive(Note{20}, [](State& s) { s.seen.push_back(20); });
    store.receive(Note{3}, [](State& s) { s.seen.push_back(3); });
    store.finish();
}

TEST(TestStore, AnActionSentBeforeItsEffectWasCancelledIsNeverReduced) {
    // The first effect sends 9, which cancels the second; the second has already sent 5, which
    // waits behind 9 for the main thread and must be dropped there.
    TestStore<Recorder> store(State{}, recorderWith([](const Recorder::Action& a) {
                                  if (std::holds_alternative<Begin>(a))
                                      return E::merge({echo(9), echo(5).cancellable(std::string("job"))});
                                  if (valueOf(a) == 9) return E::cancel(std::string("job"));
                                  return E::none();
                              }));
    store.send(Begin{0}, [](State& s) { s.seen = {0}; });
    store.receive(Note{9}, [](State& s) { s.seen.push_back(9); });
    // Had the 5 survived the cancel, it would be waiting here and finish would report it as not
    // received.
    store.finish();
    EXPECT_EQ(store.state().seen, (std::vector<int>{0, 9}));
}

// One watch per folder: identifiers that carry a value cancel only their equals.
TEST(TestStore, IdentifiersWithValuesCancelOnlyTheirEquals) {
    TestClock clock;
    // The final true makes a new watch cancel a running one with an equal name. The directory flag
    // gives "/a" and "/a/" the same URL, so those two are one watch, while "/b" is another.
    auto watch = [&](const char* folder, int value) {
        return E::run([sleep = clock.client().sleep, value](Send<Recorder::Action> send) {
                   if (sleep(1s, send.stopToken())) send(Note{value});
               })
            .cancellable(WatchName{URL::fileURL(folder, true)}, true);
    };
    TestStore<Recorder> store(State{}, recorderWith([&](const Recorder::Action& a) {
                                  switch (valueOf(a)) {
                                  case 1: return watch("/a", 10);
                                  case 2: return watch("/b", 20);
                                  case 3: return watch("/a/", 30);
                                  default: return E::none();
                                  }
                              }));
    // Starts the watch that would send 10. The third Begin replaces it before the clock moves, so
    // after the advance just 20 and 30 arrive, and a 10 would be reported by finish.
    store.send(Begin{1}, [](State& s) { s.seen = {1}; });
    store.send(Begin{2}, [](State& s) { s.seen.push_back(2); });
    store.send(Begin{3}, [](State& s) { s.seen.push_back(3); });
    clock.advance(1s);
    store.receive(Note{20}, [](State& s) { s.seen.push_back(20); });
    store.receive(Note{30}, [](State& s) { s.seen.push_back(30); });
    store.finish();
}

TEST(TestStore, ARaceGivesTheFirstToEndAndCancelsTheOther) {
    TestClock clock;
    struct Case {
        const char* name;
        std::chrono::seconds work;
        std::chrono::seconds limit;
        int expected;
    };
    // Both cases share the clock, so the second starts at 1 s rather than at zero. Sleeps count
    // from the time they are asked for, which keeps the cases independent.
    for (const Case& c : {Case{"work first", 1s, 5s, 1}, Case{"timer first", 5s, 1s, 0}}) {
        SCOPED_TRACE(c.name);
        // Shared, because the effect's closure keeps its own hold on the counter and the test
        // reads it after the effect has ended.
        auto loserSawCancellation = std::make_shared<std::atomic<int>>(0);
        TestStore<Recorder> store(State{}, recorderWith([&](const Recorder::Action& a) {
                                      if (!std::holds_alternative<Begin>(a)) return E::none();
                                      return E::run([sleep = clock.client().sleep, c, loserSawCancellation](
                                                        Send<Recorder::Action> send) {
                                          // The children refer to the effect's own captures by
                                          // reference, so neither may outlive this call. The
                                          // winner's value comes back, and the loser's is
                                          // discarded although it too returns one.
                                          const int winner = race<int>(
                                              send.stopToken(),
                                              [&](std::stop_token token) {
                                                  // A false result means the sleep was cut short,
                                                  // which here happens to the child that lost.
                                                  if (!sleep(c.work, token)) ++*loserSawCancellation;
                                                  return 1;
                                              },
                                              [&](std::stop_token token) {
                                                  if (!sleep(c.limit, token)) ++*loserSawCancellation;
                                                  return 0;
                                              });
                                          send(Note{winner});
                                      });
                                  }));
        store.send(Begin{0}, [](State& s) { s.seen = {0}; });
        // Advances to the earlier of the two deadlines, 1 s in both cases. The other child still
        // has 4 s to sleep, so it can end only by being cancelled.
        clock.advance(c.work < c.limit ? c.work : c.limit);
        store.receive(Note{c.expected}, [&](State& s) { s.seen.push_back(c.expected); });
        // Exactly one: 0 would mean the loser was left sleeping, 2 that the winner was cancelled
        // as well.
        EXPECT_EQ(loserSawCancellation->load(), 1);
        store.finish();
    }
}

// An effect that starts one thread of its own and waits for what it does: the thread gets its
// turn, so the effect ends within the test's step.
TEST(TestStore, AThreadAnEffectStartsRunsWhileTheEffectWaitsForIt) {
    TestStore<Recorder> store(State{}, recorderWith([](const Recorder::Action& a) {
                                  if (!std::holds_alternative<Begin>(a)) return E::none();
                                  return E::run([](Send<Recorder::Action> send) {
                                      // These locals are shared with the helper by reference, so
                                      // the effect must join it before they go out of scope.
                                      std::mutex mutex;
                                      std::condition_variable_any changed;
                                      bool isDone = false;
                                      // Started through the scheduler rather than as a plain
                                      // std::thread, so that the helper takes turns with the
                                      // effect that waits for it.
                                      std::thread helper = EffectScheduler::spawnThread([&] {
                                          // Sent before isDone is set, and the effect sends
                                          // Note{2} only after seeing isDone, so 1 comes before 2
                                          // on every run.
                                          send(Note{1});
                                          std::lock_guard lock(mutex);
                                          // Set under the mutex, so the change cannot fall between
                                          // the waiter's check of the condition and its going to
                                          // sleep, which would lose the notification.
                                          isDone = true;
                                          changed.notify_all();
                                      });
                                      {
                                          std::unique_lock lock(mutex);
                                          // A default stop token can never be stopped, so this
                                          // wait ends through isDone alone.
                                          waitUntil(lock, changed, std::stop_token{}, [&] { return isDone; });
                                      }
                                      helper.join();
                                      send(Note{2});
                                  });
                              }));
    store.send(Begin{0}, [](State& s) { s.seen = {0}; });
    store.receive(Note{1}, [](State& s) { s.seen.push_back(1); });
    store.receive(Note{2}, [](State& s) { s.seen.push_back(2); });
    store.finish();
}

TEST(TestStore, CancellingARaceCancelsBothChildren) {
    TestClock clock;
    auto cancelled = std::make_shared<std::atomic<int>>(0);
    TestStore<Recorder> store(State{}, recorderWith([&](const Recorder::Action& a) {
                                  if (std::holds_alternative<Begin>(a))
                                      return E::run([sleep = clock.client().sleep, cancelled](Send<Recorder::Action> send) {
                                                 auto child = [&](std::stop_token token) {
                                                     if (!sleep(1h, token)) ++*cancelled;
                                                     return 0;
                                                 };
                                                 race<int>(send.stopToken(), child, child);
                                                 // Reached after the cancel has ended both sleeps.
                                                 // The effect is cancelled by then, so this note has
                                                 // to be dropped: the test receives nothing, and
                                                 // finish would report it.
                                                 send(Note{1});
                                             })
                                          .cancellable(std::string("race"));
                                  // Any action other than Begin cancels the race; the test uses
                                  // Note{9} for it.
                                  return E::cancel(std::string("race"));
                              }));
    store.send(Begin{0}, [](State& s) { s.seen = {0}; });
    // Lets the effect run until both children are asleep. An effect cancelled before its race
    // began would have no sleeping children to count.
    store.runEffects();
    store.send(Note{9}, [](State& s) { s.seen.push_back(9); });
    store.finish();
    // One stop request has to reach both children through the token handed to race. Read after
    // finish, when the effect has ended and can no longer change the count.
    EXPECT_EQ(cancelled->load(), 2);
}

} // namespace
} // namespace ormivale::testing
