/*
 * Sends work from a second thread to the main thread and checks both outcomes: true once the work
 * has finished there, or false when a stop is requested before it ran. The main thread has to
 * handle events for the first and must not for the second.
 */
#include "AppFeature/Runtime/MainThreadCall.hpp"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace ormivale {
namespace {

using namespace std::chrono_literals;

void processEventsUntilDone(const std::atomic<bool>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done && std::chrono::steady_clock::now() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(MainThreadCallTest, RunsTheWorkOnTheMainThreadAndWaitsForIt) {
    std::atomic<bool> done = false;
    bool ran = false;
    bool onMain = false;
    bool answered = false;
    std::thread worker([&] {
        answered = runOnMainThread(
            [&] {
                ran = true;
                onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            },
            {});
        done = true;
    });
    // Has to come before the join: the worker waits for this thread, so joining first would block
    // both.
    processEventsUntilDone(done);
    worker.join();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(onMain);
}

// Work given up on must never run later: it refers to a caller that is gone by then.
TEST(MainThreadCallTest, WorkGivenUpOnBeforeItRanNeverRuns) {
    std::stop_source stop;
    std::atomic<bool> ran = false;
    std::atomic<bool> answered = true;
    std::thread worker([&] { answered = runOnMainThread([&] { ran = true; }, stop.get_token()); });
    // No events are handled here, so the work cannot run before the stop.
    std::this_thread::sleep_for(20ms);
    stop.request_stop();
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace ormivale
