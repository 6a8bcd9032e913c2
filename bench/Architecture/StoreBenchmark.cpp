// Store overhead per action with ten observers, against calling the reducer directly; and a
// burst of 10,000 actions sent by one effect, which must reach the state in order without the
// heap growing from one burst to the next.
#include "Architecture/Store/RunLoopExecutor.hpp"
#include "Architecture/Store/Store.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <variant>

namespace ormivale {
namespace {

// A reducer small enough that the store's own cost dominates, which also checks delivery: Added
// carries a running number compared with the last one seen, and BurstRequested starts an effect
// that sends the numbers from 0 up to size - 1.
struct Counter {
    struct State {
        std::int64_t count = 0;
        // One below the first number, so that 0 passes the order check.
        std::int64_t last = -1;
        bool inOrder = true;
        bool operator==(const State&) const = default;
    };
    struct Added {
        std::int64_t value;
    };
    struct BurstRequested {
        std::int64_t size;
    };
    using Action = std::variant<Added, BurstRequested>;

    Effect<Action> reduce(State& state, const Action& action) const {
        if (auto* added = std::get_if<Added>(&action)) {
            ++state.count;
            // The flag is never set back. After 4, a 6 clears it, and a following 7 fits again but
            // leaves it false.
            if (added->value != state.last + 1) state.inOrder = false;
            state.last = added->value;
            return Effect<Action>::none();
        }
        const auto size = std::get<BurstRequested>(action).size;
        // Each burst numbers from 0 again, so the order check must restart; count is kept and
        // grows across bursts.
        state.last = -1;
        return Effect<Action>::run([size](Send<Action> send) {
            for (std::int64_t i = 0; i < size; ++i) send(Added{i});
        });
    }
};

void BM_ReduceDirectly(benchmark::State& bench) {
    Counter feature;
    Counter::State state;
    std::int64_t i = 0;
    for (auto _ : bench) {
        auto effect = feature.reduce(state, Counter::Added{i++});
        benchmark::DoNotOptimize(effect);
        benchmark::DoNotOptimize(state);
    }
}
BENCHMARK(BM_ReduceDirectly);

void BM_SendWithTenObservers(benchmark::State& bench) {
    auto main = std::make_shared<RunLoopExecutor>();
    Store<Counter> store(Counter::State{}, Counter{}, main);
    // Declared before the subscriptions because the observers hold a reference to it. Adding the
    // low bit of count makes each observer read the state.
    std::int64_t seen = 0;
    std::vector<Subscription> subscriptions;
    for (int o = 0; o < 10; ++o)
        subscriptions.push_back(store.observe([&](const Counter::State& state) { seen += state.count & 1; }));
    std::int64_t i = 0;
    for (auto _ : bench) store.send(Counter::Added{i++});
    benchmark::DoNotOptimize(seen);
    if (!store.state().inOrder) bench.SkipWithError("actions reduced out of order");
}
BENCHMARK(BM_SendWithTenObservers);

// Bytes in blocks currently allocated; freed memory that the allocator keeps for reuse is not
// included.
std::size_t heapInUse() { return mallinfo2().uordblks; }

void BM_BurstOfEffectActions(benchmark::State& bench) {
    constexpr std::int64_t burst = 10'000;
    auto main = std::make_shared<RunLoopExecutor>();
    Store<Counter> store(Counter::State{}, Counter{}, main);
    std::vector<Subscription> subscriptions;
    for (int o = 0; o < 10; ++o) subscriptions.push_back(store.observe([](const Counter::State&) {}));
    std::size_t heapAfterFirst = 0;
    std::int64_t bursts = 0;
    for (auto _ : bench) {
        // Count is cumulative, so the target moves: 10,000 for the first burst, 20,000 for the
        // second.
        const auto target = store.state().count + burst;
        store.send(Counter::BurstRequested{burst});
        // Waiting for the effect to end as well as for the last action keeps a still running
        // effect out of the heap reading.
        if (!main->runUntil([&] { return store.state().count == target && store.runningEffectCount() == 0; },
                            std::chrono::seconds(60))) {
            bench.SkipWithError("the burst did not arrive");
            return;
        }
        if (!store.state().inOrder) {
            bench.SkipWithError("actions reduced out of order");
            return;
        }
        // The baseline follows the first burst, so buffers that grow once and are then reused do
        // not show as growth.
        if (++bursts == 1) heapAfterFirst = heapInUse();
    }
    bench.counters["actions/s"] = benchmark::Counter(static_cast<double>(bursts * burst), benchmark::Counter::kIsRate);
    // Signed before subtracting: a heap that shrank gives a negative number instead of wrapping
    // around.
    bench.counters["heap growth after first burst (bytes)"] =
        static_cast<double>(static_cast<std::int64_t>(heapInUse()) - static_cast<std::int64_t>(heapAfterFirst));
}
// The fixed count leaves 19 bursts after the baseline in which growth can show.
BENCHMARK(BM_BurstOfEffectActions)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace ormivale

BENCHMARK_MAIN();
