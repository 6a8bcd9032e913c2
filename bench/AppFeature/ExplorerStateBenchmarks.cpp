// The explorer state's hot paths: laying out the map of a large folder, and the equality test
// the store runs after every action (a new tree assigned, the pointer moved).
#include "AppFeature/Explorer/Explorer.hpp"
#include "bench/OrmivaleCore/GeneratedTrees.hpp"

#include <benchmark/benchmark.h>

namespace ormivale {
namespace {

const std::shared_ptr<const FileTree>& threeMillionRows() {
    static const auto tree = bench::makeGeneratedTree(3'000'000, 1);
    return tree;
}

const std::shared_ptr<const FileTree>& oneMillionItems() {
    static const auto tree = bench::makeGeneratedTree(1'000'000, 2);
    return tree;
}

Explorer::State stateShowing(const std::shared_ptr<const FileTree>& tree) {
    return Explorer::State(std::make_shared<InMemorySharedStorage>(), FileNode(tree, 0), Size{1040, 680});
}

void BM_LayOutMapOfAThreeMillionRowRoot(benchmark::State& benchmarkState) {
    Explorer::State state = stateShowing(threeMillionRows());
    for (auto _ : benchmarkState) {
        state.layOutMap();
        benchmark::DoNotOptimize(state.geometry);
    }
}
BENCHMARK(BM_LayOutMapOfAThreeMillionRowRoot)->Unit(benchmark::kMillisecond);

// The baseline: the core's layout of the same root alone.
void BM_TreemapGeometryOfTheSameRoot(benchmark::State& benchmarkState) {
    const FileNode root(threeMillionRows(), 0);
    for (auto _ : benchmarkState) {
        const TreemapGeometry geometry(root, Rect(0, 0, 1040, 680), std::nullopt, TreemapStyle::readable);
        benchmark::DoNotOptimize(geometry.count());
    }
}
BENCHMARK(BM_TreemapGeometryOfTheSameRoot)->Unit(benchmark::kMillisecond);

// The store's change test after a scan or a refresh installs a tree: assign, then compare the
// state before with the state after.
enum class NewTree { sameObject, sameGeneration, rebuilt };

void BM_AssignTreeOfOneMillionItems(benchmark::State& benchmarkState) {
    const auto kind = static_cast<NewTree>(benchmarkState.range(0));
    const Explorer::State before = stateShowing(oneMillionItems());
    const FileNode shown = *before.root;
    std::optional<FileNode> incoming;
    switch (kind) {
    case NewTree::sameObject: incoming = shown; break;
    case NewTree::sameGeneration: incoming = shown.restamped(std::chrono::system_clock::now(), std::nullopt); break;
    case NewTree::rebuilt: incoming = FileNode(bench::makeGeneratedTree(1'000'000, 2), 0); break;
    }
    Explorer::State after = before;
    for (auto _ : benchmarkState) {
        after.root = incoming;
        const bool isEqual = after == before;
        benchmark::DoNotOptimize(isEqual);
        if (!isEqual) benchmarkState.SkipWithError("an identical tree compared unequal");
    }
}
BENCHMARK(BM_AssignTreeOfOneMillionItems)
    ->Arg(static_cast<int>(NewTree::sameObject))
    ->Arg(static_cast<int>(NewTree::sameGeneration))
    ->Arg(static_cast<int>(NewTree::rebuilt))
    ->ArgName("sameObject0_sameGeneration1_rebuilt2")
    ->Unit(benchmark::kMicrosecond);

void BM_CompareStatesDifferingInTheHoveredItem(benchmark::State& benchmarkState) {
    Explorer::State before = stateShowing(oneMillionItems());
    before.isShowingLargestItems.set(true);
    before.layOutMap();
    before.itemPath = IndexPath{0, 1, 2};
    before.pointer = Point{100, 100};
    Explorer::State after = before;
    after.itemPath = IndexPath{0, 1, 3};
    after.pointer = Point{101, 100};
    for (auto _ : benchmarkState) {
        const bool isEqual = after == before;
        benchmark::DoNotOptimize(isEqual);
    }
}
BENCHMARK(BM_CompareStatesDifferingInTheHoveredItem)->Unit(benchmark::kNanosecond);

// The worst case of a settled action that changed nothing: every field is compared.
void BM_CompareEqualStates(benchmark::State& benchmarkState) {
    Explorer::State before = stateShowing(oneMillionItems());
    before.isShowingLargestItems.set(true);
    before.layOutMap();
    const Explorer::State after = before;
    for (auto _ : benchmarkState) {
        const bool isEqual = after == before;
        benchmark::DoNotOptimize(isEqual);
    }
}
BENCHMARK(BM_CompareEqualStates)->Unit(benchmark::kNanosecond);

void BM_CopyState(benchmark::State& benchmarkState) {
    Explorer::State state = stateShowing(oneMillionItems());
    for (auto _ : benchmarkState) {
        Explorer::State copy = state;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyState)->Unit(benchmark::kNanosecond);

} // namespace
} // namespace ormivale

BENCHMARK_MAIN();
