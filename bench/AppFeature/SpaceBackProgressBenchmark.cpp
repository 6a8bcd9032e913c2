// A burst of 10,000 space-back progress callbacks, from the measuring thread to the store on the
// main thread: the explorer's own effect, which keeps only the newest count, against a peer
// effect in the same store that sends every count. Counters: the progress actions the store
// reduced per burst, and whether every one came before the result.
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Architecture/Shared/SharedStorage.hpp"
#include "Architecture/Store/RunLoopExecutor.hpp"
#include "Architecture/Store/Store.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace ormivale {
namespace {

constexpr int64_t burst = 10'000;

struct Counts {
    std::atomic<int64_t> progress{0};
    std::atomic<int64_t> progressAfterResult{0};
    std::atomic<bool> isDone{false};
};

// The explorer, counting what reaches its reduce function. With `sendsEveryCount`, a new subject
// starts the peer effect in place of the explorer's own.
struct CountingExplorer {
    using State = Explorer::State;
    using Action = Explorer::Action;

    Explorer explorer;
    std::shared_ptr<Counts> counts;
    bool sendsEveryCount = false;

    Effect<Action> reduce(State& state, const Action& action) const {
        if (std::holds_alternative<Explorer::SpaceBackProgressed>(action)) {
            ++counts->progress;
            if (counts->isDone) ++counts->progressAfterResult;
        }
        if (std::holds_alternative<Explorer::SpaceBackResponse>(action)) counts->isDone = true;
        const auto* changed = std::get_if<Explorer::SpaceBackSubjectChanged>(&action);
        if (sendsEveryCount && changed && changed->subject) {
            explorer.reduce(state, action); // the state as the explorer leaves it; its effect is not run
            const SpaceBackSubject subject = *changed->subject;
            return Effect<Action>::run([measure = explorer.spaceBackClient.measure, subject](Send<Action> send) {
                auto outcome = measure(
                    subject.url, [&](int64_t read) { send(Explorer::SpaceBackProgressed{read, subject}); },
                    send.stopToken());
                if (outcome) send(Explorer::SpaceBackResponse{std::move(outcome).value(), subject});
            });
        }
        return explorer.reduce(state, action);
    }
};

// A client that reports `burst` counts as fast as it can, then a result.
SpaceBackClient burstingClient() {
    SpaceBackClient client;
    client.measure = [](const URL&, const SpaceBackClient::Progress& progress, std::stop_token)
        -> Expected<std::optional<SpaceBack>, SpaceBackError> {
        for (int64_t read = 1; read <= burst; ++read) progress(read);
        SpaceBack measured;
        measured.freedSize = 4096;
        return std::optional(measured);
    };
    return client;
}

Explorer::State lockedFolder() {
    Explorer::State state(std::make_shared<InMemorySharedStorage>());
    state.mapSize = {1040, 680};
    FileNode::Description file{.name = "a.bin", .url = URL::fileURL("/home/ada/Projects/a.bin"), .size = 4096};
    state.root = FileNode(FileNode::Description{.name = "Projects",
                                                .url = URL::fileURL("/home/ada/Projects", true),
                                                .isDirectory = true,
                                                .children = {FileNode(file)}});
    state.layOutMap();
    state.select({0});
    return state;
}

void measureBursts(benchmark::State& bench, bool sendsEveryCount) {
    auto executor = std::make_shared<RunLoopExecutor>();
    auto counts = std::make_shared<Counts>();
    Explorer explorer = Explorer::testValue();
    explorer.spaceBackClient = burstingClient();
    const Explorer::State initial = lockedFolder();
    const auto subject = *initial.spaceBackSubject();
    Store<CountingExplorer> store(initial, CountingExplorer{explorer, counts, sendsEveryCount}, executor);
    int64_t bursts = 0;
    for (auto _ : bench) {
        counts->isDone = false;
        store.send(Explorer::SpaceBackSubjectChanged{subject});
        if (!executor->runUntil([&] { return counts->isDone.load(); }, std::chrono::seconds(60))) {
            bench.SkipWithError("the result never arrived");
            return;
        }
        ++bursts;
        bench.PauseTiming();
        store.send(Explorer::SpaceBackSubjectChanged{std::nullopt});
        executor->runUntil([] { return false; }, std::chrono::milliseconds(0));
        bench.ResumeTiming();
    }
    bench.counters["progressActionsPerBurst"] = double(counts->progress) / double(bursts);
    bench.counters["progressAfterResult"] = double(counts->progressAfterResult);
}

void BM_SpaceBackBurstNewestOnly(benchmark::State& bench) { measureBursts(bench, false); }
BENCHMARK(BM_SpaceBackBurstNewestOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: every count becomes an action.
void BM_SpaceBackBurstEveryCount(benchmark::State& bench) { measureBursts(bench, true); }
BENCHMARK(BM_SpaceBackBurstEveryCount)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ormivale
