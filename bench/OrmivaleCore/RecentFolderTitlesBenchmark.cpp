// Titling an Open Recent list whose folders all share one name (every entry a namesake of every
// other), at growing lengths, against the floor of naming and standardising each entry once in
// the same run. The work per entry does not grow with the list's length; only the memory the
// longest lists take costs more per entry.

#include "OrmivaleCore/Recents/RecentFolder.hpp"
#include "OrmivaleCore/Recents/RecentFolders.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace ormivale;

std::vector<URL> namesakes(int64_t count) {
    std::vector<URL> urls;
    urls.reserve(size_t(count));
    for (int64_t index = 0; index < count; ++index)
        urls.push_back(URL::fileURL("/home/user" + std::to_string(index % 97) + "/projects/" + std::to_string(index) +
                                        "/Documents",
                                    true));
    return urls;
}

void titleNamesakes(benchmark::State& state) {
    const auto urls = namesakes(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(RecentFolder::titled(urls, RecentFolders::liveDisplayName));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void nameEachOnce(benchmark::State& state) {
    const auto urls = namesakes(state.range(0));
    for (auto _ : state) {
        for (const URL& url : urls) {
            benchmark::DoNotOptimize(RecentFolders::liveDisplayName(url.path()));
            benchmark::DoNotOptimize(url.standardized());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(titleNamesakes)->RangeMultiplier(10)->Range(100, 100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(nameEachOnce)->RangeMultiplier(10)->Range(100, 100'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
