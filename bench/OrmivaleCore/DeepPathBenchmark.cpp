// What a deep folder chain costs the largest-files search and the home folder's abbreviation.
// Both must grow with the depth, not its square: each is timed at depths 10,000 and 100,000,
// and the time per level should stay the same (the ratio of the two times near 10, not 100).

#include "OrmivaleCore/Home/HomeFolder.hpp"
#include "OrmivaleCore/Search/LargestItemsSearch.hpp"
#include "tests/OrmivaleCore/Search/TreeFixture.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void largestFilesOfADeepChain(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    const auto tree = ormivale::fixture::makeChain(depth, 10);
    const ormivale::FileNode root = ormivale::fixture::rootOf(tree);
    for (auto _ : state) benchmark::DoNotOptimize(ormivale::largestItems(root, 20));
    state.counters["perLevel"] = benchmark::Counter(double(depth), benchmark::Counter::kIsIterationInvariantRate |
                                                                      benchmark::Counter::kInvert);
}
BENCHMARK(largestFilesOfADeepChain)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void abbreviatingADeepPath(benchmark::State& state) {
    // A home folder and path with non-ASCII names take the canonical-equivalence route.
    const ormivale::HomeFolder home("/home/Ren\xC3\xA9");
    std::string path = "/home/Rene\xCC\x81";
    for (int level = 0; level < state.range(0); ++level) path += "/d\xC3\xA9";
    for (auto _ : state) benchmark::DoNotOptimize(home.abbreviating(path));
    state.counters["perLevel"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                                                benchmark::Counter::kInvert);
}
BENCHMARK(abbreviatingADeepPath)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
