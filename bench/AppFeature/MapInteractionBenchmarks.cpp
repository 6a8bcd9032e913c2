// The map's keyboard and its largest-items list, through the explorer's reduce function.
// Arrow keys on a map of about 2,000 cells, against a hover (one hit test) on the same map; the
// largest-items list of a folder of 5,000,000 items when it is shown, against laying out the
// same map, which every zoom does anyway.
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Architecture/Shared/SharedStorage.hpp"
#include "OrmivaleCore/Search/LargestItemsSearch.hpp"
#include "bench/AppFeature/GeneratedMapTree.hpp"
#include "bench/OrmivaleCore/GeneratedTrees.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace ormivale {
namespace {

Explorer::State lockedOnTheLargestItem(const FileNode& root) {
    Explorer::State state(std::make_shared<InMemorySharedStorage>(), root, Size{1040, 680});
    state.isSelectionLocked = true;
    state.itemPath = state.largestItemPath();
    return state;
}

const FileNode& twoThousandFiles() {
    static const FileNode root = bench::makeTree(2000);
    return root;
}

// Keys in a cycle that wanders over the map instead of sticking at an edge.
void BM_ArrowKeySelection(benchmark::State& bench) {
    const Explorer explorer = Explorer::testValue();
    auto state = lockedOnTheLargestItem(twoThousandFiles());
    constexpr std::array keys = {Explorer::ArrowKey::right, Explorer::ArrowKey::down, Explorer::ArrowKey::right,
                                 Explorer::ArrowKey::up,    Explorer::ArrowKey::left, Explorer::ArrowKey::down};
    size_t next = 0;
    int64_t moved = 0;
    for (auto _ : bench) {
        const auto before = state.itemPath;
        auto effect = explorer.reduce(state, Explorer::ArrowKeyPressed{keys[next++ % keys.size()]});
        benchmark::DoNotOptimize(effect);
        moved += state.itemPath != before;
    }
    bench.counters["cells"] = double((*state.geometry)->count());
    bench.counters["moved"] = benchmark::Counter(double(moved), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ArrowKeySelection)->Unit(benchmark::kMicrosecond);

// The baseline: the pointer resting on one item after another.
void BM_HoverOnTheSameMap(benchmark::State& bench) {
    const Explorer explorer = Explorer::testValue();
    auto state = lockedOnTheLargestItem(twoThousandFiles());
    state.isSelectionLocked = false;
    double x = 0;
    for (auto _ : bench) {
        x = x >= 1030 ? 3 : x + 7.3;
        auto effect = explorer.reduce(state, Explorer::TreemapHovered{Point{x, 340}});
        benchmark::DoNotOptimize(effect);
    }
}
BENCHMARK(BM_HoverOnTheSameMap)->Unit(benchmark::kMicrosecond);

const FileNode& fiveMillionItems() {
    static const auto tree = bench::makeGeneratedTree(5'000'000, 5);
    static const FileNode root = tree->root();
    return root;
}

void BM_LargestItemsShown(benchmark::State& bench) {
    const Explorer explorer = Explorer::testValue();
    Explorer::State state(std::make_shared<InMemorySharedStorage>(), fiveMillionItems(), Size{1040, 680});
    for (auto _ : bench) {
        bench.PauseTiming();
        state.isShowingLargestItems.set(false);
        state.listLargestItems();
        bench.ResumeTiming();
        auto effect = explorer.reduce(state, Explorer::LargestItemsPresentationChanged{true});
        benchmark::DoNotOptimize(effect);
    }
    bench.counters["items"] = double(fiveMillionItems().itemCount());
    bench.counters["listed"] = double(state.largestItemPaths.size());
    bench.counters["visited"] = double(LargestItemsSearch::run(fiveMillionItems(), Explorer::State::largestItemLimit).visitedCount);
}
BENCHMARK(BM_LargestItemsShown)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: the map of the same folder laid out, without the list.
void BM_LayoutOfTheSameFolder(benchmark::State& bench) {
    Explorer::State state(std::make_shared<InMemorySharedStorage>(), fiveMillionItems(), Size{1040, 680});
    for (auto _ : bench) {
        state.layOutMap();
        benchmark::DoNotOptimize(state.geometry);
    }
}
BENCHMARK(BM_LayoutOfTheSameFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ormivale

BENCHMARK_MAIN();
