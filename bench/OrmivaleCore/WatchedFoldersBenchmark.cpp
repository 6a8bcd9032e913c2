// A large deletion under a live watch forgets one subtree per deleted folder. Forgetting must
// cost the subtree's size, not the number of folders watched: the same 50,000 deletions are
// timed with 1,000 and with 100,000 other folders watched, and the two times should match.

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

} // namespace

BENCHMARK_MAIN();
