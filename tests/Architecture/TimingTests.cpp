/*
 * Checks that the live clock and the test clock keep the same contract for sleep: true after the
 * full time, false as soon as the token is stopped. The live clock is measured against real time,
 * while the test clock is moved by hand with a second thread asleep on it. The unimplemented
 * variants must report their use and still return to the caller.
 */
#include "Architecture/Timing/Clock.hpp"
#include "Architecture/Timing/DateGenerator.hpp"
#include "Architecture/Timing/TestClock.hpp"
#include "Support/IssueCapture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace ormivale {
namespace {

using namespace std::chrono_literals;

// Sleeps of both clocks end at once when their token is stopped, and say so; the longest
// sleep the clock can count still waits rather than wrapping to a deadline already gone.
TEST(Clock, SleepWakesOnCancellation) {
    TestClock testClock;
    // Moves the clock off its start, so that adding the longest duration to its current time would
    // overflow.
    testClock.advance(1h);
    struct Case {
        const char* name;
        Clock clock;
        Clock::Duration duration;
    };
    for (const auto& c : {Case{"live", Clock::live(), 1h}, Case{"test", testClock.client(), 1h},
                          Case{"live, longest", Clock::live(), Clock::Duration::max()},
                          Case{"test, longest", testClock.client(), Clock::Duration::max()}}) {
        SCOPED_TRACE(c.name);
        std::stop_source source;
        // Stays -1 until sleep returns, then becomes 1 for a full sleep or 0 for one cut short, so
        // a sleep that never reported cannot pass for a cancelled one.
        std::atomic<int> result = -1;
        std::thread sleeper([&] { result = c.clock.sleep(c.duration, source.get_token()) ? 1 : 0; });
        std::this_thread::sleep_for(10ms);
        source.request_stop();
        sleeper.join();
        EXPECT_EQ(result.load(), 0);
        EXPECT_FALSE(c.clock.sleep(1s, source.get_token())) << "a stopped token does not sleep at all";
    }
}

TEST(Clock, LiveSleepWaitsItsTime) {
    const auto clock = Clock::live();
    const auto start = clock.now();
    EXPECT_TRUE(clock.sleep(20ms, std::stop_token{}));
    EXPECT_GE(clock.now() - start, 20ms);
}

TEST(TestClock, MovesOnlyWhenAdvanced) {
    TestClock clock;
    const auto client = clock.client();
    const auto start = client.now();
    std::atomic<bool> woke = false;
    // The loop below waits until this sleep is registered. If the clock were advanced earlier, the
    // deadline would be counted from the later time and 500 ms in all would not reach it.
    std::thread sleeper([&] { woke = client.sleep(500ms, std::stop_token{}); });
    while (clock.sleeperCount() == 0) std::this_thread::yield();
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(woke) << "real time does not move it";
    // One millisecond short of the deadline: 499 must not wake the sleeper, and the 1 added below
    // makes 500 and must.
    clock.advance(499ms);
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(woke);
    clock.advance(1ms);
    sleeper.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(client.now() - start, 500ms);
}

TEST(DateGenerator, ConstantAndUnimplemented) {
    const auto date = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    EXPECT_EQ(DateGenerator::constant(date).now(), date);
    IssueCapture capture;
    DateGenerator::unimplemented().now();
    Clock::unimplemented().sleep(1s, std::stop_token{});
    // Compares the whole list, so each call must report exactly once, in the order the calls were
    // made.
    EXPECT_EQ(capture.issues(),
              (std::vector<std::string>{"Unimplemented: 'DateGenerator.now'", "Unimplemented: 'Clock.sleep'"}));
}

} // namespace
} // namespace ormivale
