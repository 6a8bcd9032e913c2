/*
 * Drives the two stream types from plain threads: a channel that hands over its values in order
 * until it ends, and a mailbox that keeps one value and overwrites it. A consumer blocks in next
 * until a value, the end or a stop request comes, and an empty optional stands for the last two
 * alike. A test that starts a thread joins it before the objects the thread refers to go out of
 * scope.
 */
#include "Architecture/Streams/Channel.hpp"
#include "Architecture/Streams/NewestValueMailbox.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace ormivale {
namespace {

using namespace std::chrono_literals;

TEST(Channel, DeliversEveryValueInOrderThenEnds) {
    Channel<int> channel;
    std::thread producer([&] {
        for (int i = 0; i < 1000; ++i) channel.send(i);
        channel.finish();
    });
    std::vector<int> received;
    while (auto value = channel.next(std::stop_token{})) received.push_back(*value);
    // The loop above can end only through the empty optional that finish causes, so a lost end
    // would hang the test here rather than fail it.
    producer.join();
    ASSERT_EQ(received.size(), 1000u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(received[i], i);
    EXPECT_FALSE(channel.send(1000)) << "a finished stream takes nothing more";
}

TEST(Channel, TheConsumerCancelsAndTheProducerIsTold) {
    Channel<int> channel;
    int told = 0;
    channel.setOnTermination([&] { ++told; });
    channel.send(1);
    channel.cancel();
    // A finish after a cancel must not call the handler again, or told would be 2.
    channel.finish();
    EXPECT_EQ(told, 1) << "told once";
    EXPECT_FALSE(channel.next(std::stop_token{})) << "values not taken are dropped";
    EXPECT_FALSE(channel.send(2));

    int toldLate = 0;
    channel.setOnTermination([&] { ++toldLate; });
    EXPECT_EQ(toldLate, 1) << "a handler set after the end runs at once";
}

TEST(Channel, NextWakesOnCancellation) {
    Channel<int> channel;
    std::stop_source source;
    std::atomic<bool> returned = false;
    std::thread consumer([&] {
        EXPECT_FALSE(channel.next(source.get_token()));
        returned = true;
    });
    // Gives the consumer time to block, so that the stop request has to wake a waiting next rather
    // than meet one not yet begun.
    std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(returned);
    source.request_stop();
    consumer.join();
    EXPECT_TRUE(returned);
}

TEST(NewestValueMailbox, KeepsOnlyTheNewestValue) {
    NewestValueMailbox<int> mailbox;
    mailbox.put(1);
    mailbox.put(2);
    mailbox.put(3);
    EXPECT_EQ(mailbox.next(std::stop_token{}), 3);
    mailbox.put(4);
    mailbox.finish();
    // A put after finish is ignored; otherwise 5 would replace the 4 still held.
    mailbox.put(5);
    EXPECT_EQ(mailbox.next(std::stop_token{}), 4) << "the value held when finished is still delivered";
    EXPECT_EQ(mailbox.next(std::stop_token{}), std::nullopt);

    NewestValueMailbox<int> waiting;
    std::stop_source source;
    std::thread consumer([&] { EXPECT_EQ(waiting.next(source.get_token()), std::nullopt); });
    std::this_thread::sleep_for(10ms);
    source.request_stop();
    consumer.join();
}

} // namespace
} // namespace ormivale
