/*
 * Checks that jobs posted from a worker thread wait for the Qt event loop and then run on the main
 * thread in the order posted, and that jobs still waiting when the executor is destroyed do not
 * run.
 */
#include "AppFeature/Runtime/QtMainExecutor.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace ormivale {
namespace {

TEST(QtMainExecutor, RunsWhatWorkersPostOnTheMainThreadInOrder) {
    auto executor = std::make_shared<QtMainExecutor>();
    EXPECT_TRUE(executor->isMainThread());
    std::vector<int> ran;
    std::atomic<bool> workerSawMainThread{true};
    std::atomic<int> ranOnMain{0};
    std::thread worker([&] {
        workerSawMainThread = executor->isMainThread();
        // Each job needs its own copy of i, because it runs after the loop has moved on.
        for (int i = 0; i < 100; ++i)
            executor->post([&, i] {
                ran.push_back(i);
                if (executor->isMainThread()) ++ranOnMain;
            });
    });
    worker.join();
    // Nothing runs inside the poster: only the event loop runs posted jobs.
    EXPECT_TRUE(ran.empty());
    QElapsedTimer timer;
    // The limit of five seconds turns a lost job into a failed size check instead of an endless
    // loop.
    timer.start();
    while (ran.size() < 100 && timer.elapsed() < 5000) QCoreApplication::processEvents();
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[size_t(i)], i);
    EXPECT_FALSE(workerSawMainThread);
    EXPECT_EQ(ranOnMain, 100);
}

TEST(QtMainExecutor, JobsPostedAfterItIsGoneAreDropped) {
    bool ran = false;
    {
        // The block ends the executor's life before events are processed, while `ran` outlives it
        // and can still be checked.
        QtMainExecutor executor;
        executor.post([&] { ran = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace ormivale
