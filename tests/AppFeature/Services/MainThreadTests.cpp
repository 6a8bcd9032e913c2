#include "AppFeature/Runtime/QtMainExecutor.hpp"
#include "AppFeature/Services/MainThread.hpp"
#include "Architecture/Store/Store.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <variant>

namespace ormivale {
namespace {

using namespace std::chrono_literals;

// A feature whose one effect asks the main thread for an answer, as a client showing a panel does.
struct AsksTheMainThread {
    struct State {
        bool operator==(const State&) const = default;
    };
    struct Ask {
        bool operator==(const Ask&) const = default;
    };
    using Action = std::variant<Ask>;

    std::shared_ptr<std::atomic<int>> answersRun;
    std::shared_ptr<std::atomic<bool>> asking;

    Effect<Action> reduce(State&, const Action&) const {
        return Effect<Action>::run([answersRun = answersRun, asking = asking](Send<Action>) {
            *asking = true;
            const int answer = onMainThread([&] { return ++*answersRun; });
            (void)answer;
        });
    }
};

TEST(OnMainThread, AnEffectWaitingForTheMainThreadEndsWhenItsStoreGoesAfterTheEventLoop) {
    auto answersRun = std::make_shared<std::atomic<int>>(0);
    auto asking = std::make_shared<std::atomic<bool>>(false);
    auto store = std::make_unique<Store<AsksTheMainThread>>(AsksTheMainThread::State{},
                                                             AsksTheMainThread{answersRun, asking},
                                                             std::make_shared<QtMainExecutor>());
    store->send(AsksTheMainThread::Ask{});
    const auto askStarted = std::chrono::steady_clock::now() + 10s;
    while (!*asking && std::chrono::steady_clock::now() < askStarted) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(*asking);

    // The event loop has ended: nothing will run the posted work, as when the application quits.
    auto ended = std::async(std::launch::async, [&] { store.reset(); });
    const bool endedAlone = ended.wait_for(10s) == std::future_status::ready;
    // Frees a store that hangs, so that the failure is reported rather than waited for.
    while (ended.wait_for(10ms) != std::future_status::ready) QCoreApplication::processEvents();
    EXPECT_TRUE(endedAlone) << "the store waited for work the main thread would never run";
    QCoreApplication::processEvents();
    EXPECT_EQ(*answersRun, 0) << "work given up on never runs later";
}

TEST(OnMainThread, AnEffectGetsTheMainThreadsAnswer) {
    std::atomic<int> answer = 0;
    auto token = std::stop_source();
    auto worker = std::async(std::launch::async, [&] {
        const CurrentEffectScope current(token.get_token());
        answer = onMainThread([] { return QThread::currentThread() == QCoreApplication::instance()->thread() ? 7 : -1; });
    });
    while (worker.wait_for(10ms) != std::future_status::ready) QCoreApplication::processEvents();
    EXPECT_EQ(answer, 7);
}

} // namespace
} // namespace ormivale
