/*
 * Exercises the stream from both ends: what a continuation yields comes out of next(), and nullopt
 * marks the end, whether by finish() or by cancellation. Termination is watched from the
 * producer's side, through its handler and the result of yield().
 */
#include "OrmivaleCore/Foundation/AsyncStream.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ormivale {
namespace {

TEST(AsyncStream, DeliversInOrderThenEnds) {
    auto [stream, continuation] = AsyncStream<int>::make();
    std::thread producer([c = continuation] {
        for (int i = 0; i < 1000; ++i) c.yield(i);
        c.finish();
    });
    // Counting up from 0 exposes a lost, repeated or reordered value.
    int expected = 0;
    while (auto value = stream.next()) EXPECT_EQ(*value, expected++);
    EXPECT_EQ(expected, 1000);
    producer.join();
    EXPECT_FALSE(continuation.yield(5));
}

TEST(AsyncStream, NewestOnlyKeepsTheLatestValue) {
    auto [stream, continuation] = AsyncStream<int>::make(AsyncStream<int>::Buffering::newestOnly);
    // Nothing reads during the loop, so 9 replaces 0 to 8 and must survive finish().
    for (int i = 0; i < 10; ++i) continuation.yield(i);
    continuation.finish();
    EXPECT_EQ(stream.next(), 9);
    EXPECT_EQ(stream.next(), std::nullopt);
}

TEST(AsyncStream, CancellingTheConsumerWakesItAndRunsTheTerminationHandlerOnce) {
    auto [stream, continuation] = AsyncStream<int>::make();
    std::atomic<int> terminations = 0;
    continuation.onTermination([&] { ++terminations; });
    std::stop_source stop;
    std::thread canceller([&] {
        // The pause lets next() start waiting first, so the stop has a sleeping consumer to wake.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop.request_stop();
    });
    EXPECT_EQ(stream.next(stop.get_token()), std::nullopt);
    canceller.join();
    EXPECT_TRUE(continuation.isTerminated());
    // Already terminated by the cancellation, so the count must stay at 1.
    stream.terminate();
    EXPECT_EQ(terminations, 1);
}

TEST(AsyncStream, DroppingTheStreamTerminatesIt) {
    std::atomic<bool> terminated = false;
    AsyncStream<int>::Continuation continuation;
    {
        auto made = AsyncStream<int>::make();
        // This copy outlives the stream, which goes with `made` at the end of the block.
        continuation = made.second;
        continuation.onTermination([&] { terminated = true; });
    }
    EXPECT_TRUE(terminated);
    EXPECT_FALSE(continuation.yield(1));
    std::atomic<bool> late = false;
    // Registered too late to be notified, the handler must run within this call.
    continuation.onTermination([&] { late = true; });
    EXPECT_TRUE(late);
}

} // namespace
} // namespace ormivale
