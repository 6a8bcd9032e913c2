/*
 * Runs stores on the Recorder feature, whose state lists the value of each action reduced, so the
 * order of reduction can be compared with a list of numbers. A test chooses which effect an action
 * returns. Effect bodies run beside the main thread and their actions come back through the main
 * executor, which the test pumps; where it has to step in between, it uses the held executor.
 * Channels as gates and shared atomics settle the order between threads where timing alone would
 * not.
 */
#include "Architecture/Store/RunLoopExecutor.hpp"
#include "Architecture/Store/Store.hpp"
#include "Architecture/Streams/Channel.hpp"
#include "Support/IssueCapture.hpp"
#include "Recorder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace ormivale::testing {
namespace {

using namespace std::chrono_literals;
using E = Effect<Recorder::Action>;
using Note = Recorder::Note;
using Begin = Recorder::Begin;

// A main thread whose jobs run only when the test says, so a test can act between an effect's
// send and its reduction.
class HeldExecutor final : public MainExecutor {
public:
    // May be called from an effect's thread. Waiters are notified after the lock is released, so
    // they don't wake up just to wait for it.
    void post(std::function<void()> job) override {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        posted_.notify_all();
    }
    bool isMainThread() const override { return std::this_thread::get_id() == main_; }
    // Gives false if fewer than count jobs are queued after ten seconds. Jobs already taken by
    // runAll no longer count.
    bool waitForJobs(std::size_t count) {
        std::unique_lock lock(mutex_);
        return posted_.wait_for(lock, 10s, [&] { return jobs_.size() >= count; });
    }
    // Takes the whole queue under the lock and runs it without, so a job may post again without a
    // deadlock; what it posts waits for the next call.
    void runAll() {
        std::deque<std::function<void()>> jobs;
        {
            std::lock_guard lock(mutex_);
            jobs.swap(jobs_);
        }
        for (auto& job : jobs) job();
    }

private:
    // Set when the object is built, so it has to be built on the thread that is to count as the
    // main one.
    std::thread::id main_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> jobs_;
};

struct StoreTest : ::testing::Test {
    // Shared with the stores a test builds. Actions from effect bodies are reduced while the test
    // pumps it.
    std::shared_ptr<RunLoopExecutor> main = std::make_shared<RunLoopExecutor>();

    // Pumps until count actions have been reduced, or fails after ten seconds. The ASSERT leaves
    // just this helper, so the calling test goes on to its own checks.
    void runUntilSeen(const Store<Recorder>& store, std::size_t count) {
        ASSERT_TRUE(main->runUntil([&] { return store.state().seen.size() >= count; }, 10s))
            << "saw only " << store.state().seen.size();
    }
};

TEST_F(StoreTest, SendReducesAtOnce) {
    Store<Recorder> store(Recorder::State{}, Recorder{}, main);
    // The state is checked straight after the call, without pumping: an action sent on the main
    // thread needs no posted job.
    store.send(Note{1});
    EXPECT_EQ(store.state().seen, std::vector<int>{1});
}

TEST_F(StoreTest, SendsDuringObservationAreQueuedAndObserversToldOncePerSettledAction) {
    Recorder recorder;
    // Note 1 sends Note 2 through a send effect, which settles with it.
    recorder.effectFor = [](Recorder::State&, const Recorder::Action& a) {
        return valueOf(a) == 1 ? E::send(Note{2}) : E::none();
    };
    Store<Recorder> store(Recorder::State{}, recorder, main);
    std::vector<std::vector<int>> told;
    Store<Recorder>* self = &store;
    auto subscription = store.observe([&](const Recorder::State& state) {
        told.push_back(state.seen);
        // True once, after Note 1 has settled together with its Note 2; the next call comes at
        // size 3, so the observer doesn't go on sending.
        if (state.seen.size() == 2) {
            self->send(Note{3});
            // Queued: nothing is reduced while observers run.
            EXPECT_EQ(self->state().seen.size(), 2u);
        }
    });
    store.send(Note{1});
    EXPECT_EQ(store.state().seen, (std::vector<int>{1, 2, 3}));
    // There is no entry {1}: observers wait until the send effect of Note 1 has been reduced as
    // well.
    EXPECT_EQ(told, (std::vector<std::vector<int>>{{1, 2}, {1, 2, 3}}));

    subscription.reset();
    store.send(Note{4});
    EXPECT_EQ(told.size(), 2u) << "an ended subscription hears nothing";
}

TEST_F(StoreTest, SendEffectComesBeforeActionsQueuedEarlier) {
    Recorder recorder;
    recorder.effectFor = [](Recorder::State&, const Recorder::Action& a) {
        switch (valueOf(a)) {
        case 1: return E::merge({E::send(Note{10}), E::send(Note{11})});
        case 10: return E::send(Note{100});
        default: return E::none();
        }
    };
    Store<Recorder> store(Recorder::State{}, recorder, main);
    Store<Recorder>* self = &store;
    bool queued = false;
    auto subscription = store.observe([&](const Recorder::State&) {
        // Without the flag, each change would queue another 2 and the sending would not end.
        if (!queued) {
            queued = true;
            self->send(Note{2});
        }
    });
    store.send(Note{1});
    store.send(Note{3});
    // 1 brings 10, whose own 100 goes before its neighbour 11. The 2 queued by the observer
    // follows when all of these are done, and 3 comes from the later send.
    EXPECT_EQ(store.state().seen, (std::vector<int>{1, 10, 100, 11, 2, 3}));
}

TEST_F(StoreTest, EffectActionsArriveInOrderEachReducedBeforeTheBodyGoesOn) {
    constexpr int count = 500;
    // Shared and atomic because the reducer writes on the main thread while the effect's body
    // reads on another.
    auto reducedUpTo = std::make_shared<std::atomic<int>>(0);
    auto outOfStep = std::make_shared<std::atomic<int>>(0);
    Recorder recorder;
    recorder.effectFor = [=](Recorder::State&, const Recorder::Action& a) {
        if (std::holds_alternative<Note>(a)) {
            reducedUpTo->store(valueOf(a));
            return E::none();
        }
        return E::run([=](Send<Recorder::Action> send) {
            for (int i = 1; i <= count; ++i) {
                send(Note{i});
                // send returns after its action has been reduced, so the reducer must have stored
                // i by now. A send that merely posted would be counted as out of step.
                if (reducedUpTo->load() != i) ++*outOfStep;
            }
        });
    };
    Store<Recorder> store(Recorder::State{}, recorder, main);
    store.send(Begin{0});
    // The 500 notes and the Begin that started them.
    runUntilSeen(store, count + 1);
    std::vector<int> expected{0};
    for (int i = 1; i <= count; ++i) expected.push_back(i);
    EXPECT_EQ(store.state().seen, expected);
    EXPECT_EQ(outOfStep->load(), 0);
}

TEST_F(StoreTest, AnActionOfACancelledEffectIsDroppedOnTheMainThread) {
    auto held = std::make_shared<HeldExecutor>();
    Recorder recorder;
    recorder.effectFor = [](Recorder::State&, const Recorder::Action& a) {
        if (std::holds_alternative<Begin>(a))
            return E::run([](Send<Recorder::Action> send) { send(Note{1}); }).cancellable(std::string("work"));
        if (valueOf(a) == 99) return E::cancel(std::string("work"));
        return E::none();
    };
    Store<Recorder> store(Recorder::State{}, recorder, held);
    // Reduced at once although the executor holds its jobs back, as it is sent on the main thread;
    // the action from the effect has to be posted.
    store.send(Begin{0});
    ASSERT_TRUE(held->waitForJobs(1)) << "the effect sent its action";
    store.send(Note{99});  // cancelled after sending, before the main thread got to the action
    // The posted job does run, but finds its effect cancelled, so Note 1 is dropped and 0 and 99
    // remain.
    held->runAll();
    EXPECT_EQ(store.state().seen, (std::vector<int>{0, 99}));
}

TEST_F(StoreTest, CancellableEffectsReplaceOrRunBeside) {
    struct Case {
        const char* name;
        bool cancelInFlight;
        std::vector<int> expected;
    };
    // The lists begin with Begin 1 and 2, followed by ten times the number of each body whose
    // action counts: just 20 when the second replaces the first, 10 and 20 when they run side by
    // side.
    for (const Case& c : {Case{"cancel in flight", true, {1, 2, 20}}, Case{"beside", false, {1, 2, 10, 20}}}) {
        SCOPED_TRACE(c.name);
        // Each body waits for its own go; the first is let go only after the second started.
        auto gates = std::make_shared<std::array<Channel<int>, 2>>();
        Recorder recorder;
        // The gates are captured by value and copied on into the bodies, which run on other
        // threads; the case is captured by reference and lasts as long as this round of the loop.
        recorder.effectFor = [&, gates](Recorder::State&, const Recorder::Action& a) {
            const int v = valueOf(a);
            if (!std::holds_alternative<Begin>(a)) return E::none();
            return E::run([gates, v](Send<Recorder::Action> send) {
                       (*gates)[v - 1].next(send.stopToken());
                       // Sent even if the stop token ended the wait, which leaves it to the store
                       // to drop the action of a replaced effect.
                       send(Note{v * 10});
                   })
                .cancellable(std::string("job"), c.cancelInFlight);
        };
        Store<Recorder> store(Recorder::State{}, recorder, main);
        store.send(Begin{1});
        store.send(Begin{2});
        (*gates)[0].send(0);
        // Brings in the 10 before the second gate opens, since 10 and 20 could otherwise arrive in
        // either order. With cancel in flight no 10 comes, and waiting for it would run into the
        // timeout.
        if (!c.cancelInFlight) runUntilSeen(store, 3);
        (*gates)[1].send(0);
        runUntilSeen(store, c.expected.size());
        ASSERT_TRUE(main->runUntil([&] { return store.runningEffectCount() == 0; }, 10s));
        // Runs what is still posted, so a 10 that was wrongly let through would show in the
        // comparison.
        main->runPending();
        EXPECT_EQ(store.state().seen, c.expected);
    }
}

TEST_F(StoreTest, ConcatenatedPartsStartWhenThePreviousEnded) {
    auto events = std::make_shared<std::vector<int>>();
    auto mutex = std::make_shared<std::mutex>();
    // Bodies note their steps here, apart from the state, so that the order in which they run can
    // be checked as well as that of their actions.
    auto record = [=](int v) {
        std::lock_guard lock(*mutex);
        events->push_back(v);
    };
    Recorder recorder;
    recorder.effectFor = [=](Recorder::State&, const Recorder::Action& a) {
        if (!std::holds_alternative<Begin>(a)) return E::none();
        auto slow = E::run([=](Send<Recorder::Action> send) {
            record(1);
            // Gives the last part time to start too early if the parts weren't kept apart; a 3
            // between 1 and 2 would then show it.
            std::this_thread::sleep_for(20ms);
            record(2);
            send(Note{1});
        });
        auto next = E::run([=](Send<Recorder::Action> send) {
            record(3);
            send(Note{2});
        });
        // The send in the middle takes its turn like a body: 1 comes from slow, then 5, then 2
        // from next.
        return E::concatenate({slow, E::send(Note{5}), next});
    };
    Store<Recorder> store(Recorder::State{}, recorder, main);
    store.send(Begin{0});
    runUntilSeen(store, 4);
    EXPECT_EQ(*events, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(store.state().seen, (std::vector<int>{0, 1, 5, 2}));
}

TEST_F(StoreTest, ACancelledConcatenationStartsNoFurtherPart) {
    Recorder recorder;
    // Nothing is sent through it, so the first part stays waiting until its stop token ends it.
    auto gate = std::make_shared<Channel<int>>();
    auto secondStarted = std::make_shared<std::atomic<bool>>(false);
    recorder.effectFor = [=](Recorder::State&, const Recorder::Action& a) {
        if (std::holds_alternative<Begin>(a))
            return E::concatenate({E::run([=](Send<Recorder::Action> send) { gate->next(send.stopToken()); }),
                                   E::run([=](Send<Recorder::Action> send) {
                                       *secondStarted = true;
                                       send(Note{7});
                                   })})
                .cancellable(std::string("chain"));
        if (valueOf(a) == 99) return E::cancel(std::string("chain"));
        return E::none();
    };
    Store<Recorder> store(Recorder::State{}, recorder, main);
    store.send(Begin{0});
    // May come before the first part has reached the gate or while it waits there; in both cases
    // the second must not start.
    store.send(Note{99});
    ASSERT_TRUE(main->runUntil([&] { return store.runningEffectCount() == 0; }, 10s));
    main->runPending();
    EXPECT_EQ(store.state().seen, (std::vector<int>{0, 99}));
    // The state can't show this alone: a second part that ran but had its Note 7 dropped would
    // leave the same 0 and 99.
    EXPECT_FALSE(*secondStarted);
}

TEST_F(StoreTest, ClosingTheStoreEndsRunningEffects) {
    auto stream = std::make_shared<Channel<int>>();
    std::atomic<bool> ended = false;
    {
        Recorder recorder;
        recorder.effectFor = [&, stream](Recorder::State&, const Recorder::Action& a) {
            if (!std::holds_alternative<Begin>(a)) return E::none();
            return E::run([&, stream](Send<Recorder::Action> send) {
                while (auto v = stream->next(send.stopToken())) send(Note{*v});
                // Reached when next gives nothing. The test doesn't close the stream, so it is the
                // end of the store that has to stop the wait.
                ended = true;
            });
        };
        Store<Recorder> store(Recorder::State{}, recorder, main);
        store.send(Begin{0});
        stream->send(1);
        // Two reduced actions prove that the body is under way before the block ends and closes
        // the store.
        runUntilSeen(store, 2);
    }
    // Read directly after the block, so the store's destructor has to stop the effect and also
    // wait for its body, which writes to this local by reference.
    EXPECT_TRUE(ended);
    main->runPending();  // jobs posted for the closed store do nothing
}

TEST_F(StoreTest, SendingOffTheMainThreadIsReported) {
    // Set up before the store, so that it is in place when the report is made.
    IssueCapture capture;
    Store<Recorder> store(Recorder::State{}, Recorder{}, main);
    // Joined at once: the report has been made when the capture is read, and the thread doesn't
    // outlive the store it refers to.
    std::thread([&] { store.send(Note{1}); }).join();
    EXPECT_TRUE(capture.contains("off the main thread"));
}

} // namespace
} // namespace ormivale::testing
