// A large deletion under a live watch forgets one subtree per deleted folder. Forgetting must
// cost the subtree's size, not the number of folders watched: the same 50,000 deletions are
// timed with 1,000 and with 100,000 other folders watched, and the two times should match.
//
// Every event of a live watch spells out its folder's path. In a chain of folders that cost must
// grow with the path's length, not with its square: the deepest folder's path is timed at 10,000
// and 100,000 levels, and the second time should be about ten times the first.

#include "OrmivaleCore/Scanning/WatchedFolders.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void forgetFiftyThousandDeletedFolders(benchmark::State& state) {
    const int others = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ormivale::WatchedFolders folders;
        int watch = 1;
        folders.add(watch++, "/root");
        for (int index = 0; index < others; ++index) folders.add(watch++, "/root/kept/" + std::to_string(index));
        for (int index = 0; index < 50'000; ++index) folders.add(watch++, "/root/deleted/" + std::to_string(index));
        state.ResumeTiming();
        for (int index = 0; index < 50'000; ++index) {
            benchmark::DoNotOptimize(folders.forgetSubtree("/root/deleted/" + std::to_string(index)));
        }
    }
}
BENCHMARK(forgetFiftyThousandDeletedFolders)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void pathOfTheDeepestFolderInAChain(benchmark::State& state) {
    const int levels = static_cast<int>(state.range(0));
    ormivale::WatchedFolders folders;
    folders.add(1, "/root");
    for (int watch = 2; watch <= levels; ++watch) folders.add(watch, watch - 1, "folder");
    for (auto _ : state) benchmark::DoNotOptimize(folders.path(levels));
}
BENCHMARK(pathOfTheDeepestFolderInAChain)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
