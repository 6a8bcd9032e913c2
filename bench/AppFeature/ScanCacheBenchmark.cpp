// Keeping a scan of 5,000,000 items in the kept-scan cache, against the saved-scan writer alone
// writing the same scan to the same volume in the same run. Each iteration times both, one after
// the other; "ratio" is the median of the iterations' cache/writer ratios (the target is at most
// 1.2). "withoutScanTime" keeps a scan that carries no scan time, so the cache first reads the
// time of the file it replaces.

#include "AppFeature/Services/ScanCache.hpp"
#include "bench/OrmivaleCore/GeneratedTrees.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace ormivale;
using Clock = std::chrono::steady_clock;

const FileNode& root() {
    static const auto tree = bench::makeGeneratedTree(5'000'000, 7);
    static const FileNode node = tree->root();
    return node;
}

std::string benchmarkFolder() {
    const char* base = std::getenv("ORMIVALE_BENCH_FOLDER");
    const std::string folder = std::string(base && *base ? base : "/tmp") + "/ormivale-bench-cache";
    std::filesystem::create_directories(folder);
    return folder;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

template <typename Work>
double secondsOf(Work&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void keepAgainstWriter(benchmark::State& state, bool withScanTime) {
    const std::string folder = benchmarkFolder();
    const URL writerFile = URL::fileURL(folder + "/writer.ormivale");
    const URL cacheFolder = URL::fileURL(folder + "/Scans", true);
    const ScanCache cache = ScanCache::inFolder(cacheFolder);
    const auto scanTime = withScanTime ? std::optional(SavedScan::Seconds(12.5)) : std::nullopt;
    const SavedScan scan(root(), std::chrono::system_clock::now(), std::nullopt, scanTime);
    // A kept scan to replace, as on every scan of a folder after the first.
    cache.save(SavedScan(root(), std::chrono::system_clock::now(), std::nullopt, SavedScan::Seconds(3)));

    std::vector<double> writer, kept, ratios;
    for (auto _ : state) {
        const double plain = secondsOf([&] {
            if (!scan.write(writerFile)) state.SkipWithError("the writer failed");
        });
        const double cached = secondsOf([&] { cache.save(scan); });
        writer.push_back(plain);
        kept.push_back(cached);
        ratios.push_back(cached / plain);
        state.SetIterationTime(cached);
    }
    state.counters["writerMs"] = median(writer) * 1e3;
    state.counters["cacheMs"] = median(kept) * 1e3;
    state.counters["ratio"] = median(ratios);
    std::filesystem::remove_all(folder);
}

void keepWithScanTime(benchmark::State& state) { keepAgainstWriter(state, true); }
void keepWithoutScanTime(benchmark::State& state) { keepAgainstWriter(state, false); }

BENCHMARK(keepWithScanTime)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(keepWithoutScanTime)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
