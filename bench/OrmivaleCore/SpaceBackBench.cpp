// What deleting a large folder frees, against `du -s` of the same folder in the same run.
// The folder comes from ORMIVALE_BENCH_TREE (default /tmp/ormivale-bench-tree); make it with
// ../shared/bench/make-tree.py. Both sides read a warm cache: the folder is walked once first.
#include "OrmivaleCore/DiskSpace/ProcessOutput.hpp"
#include "OrmivaleCore/DiskSpace/SpaceBackClient.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/stat.h>

namespace {

// A variable that is set but empty counts as unset, so the default folder is used.
std::string treePath() {
    const char* path = std::getenv("ORMIVALE_BENCH_TREE");
    return path && *path ? path : "/tmp/ormivale-bench-tree";
}

// Set by SpaceBackOfTree and read by DuSummaryOfTree and main, so the space-back benchmark has to
// run first, as the registration order has it. du reports no entry count of its own here.
int64_t entryCount = 0;

void SpaceBackOfTree(benchmark::State& state) {
    const auto client = ormivale::SpaceBackClient::live();
    const auto item = ormivale::URL::fileURL(treePath());
    for (auto _ : state) {
        const auto result = client.measure(item, {}, {});
        if (!result || !result.value()) {
            state.SkipWithError(result ? "nothing measured" : result.error().description().c_str());
            return;
        }
        entryCount = result.value()->itemCount;
        benchmark::DoNotOptimize(result.value()->freedSize);
    }
    // The rate multiplies the count by the iterations and divides by the time: 1,000 entries
    // walked 10 times in 2 seconds give 5,000 entries/s.
    state.counters["entries/s"] = benchmark::Counter(double(entryCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(SpaceBackOfTree)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

void DuSummaryOfTree(benchmark::State& state) {
    for (auto _ : state) {
        const auto output = ormivale::processOutput("/usr/bin/du", {"-s", treePath()});
        if (!output) {
            state.SkipWithError("du failed");
            return;
        }
        benchmark::DoNotOptimize(output->size());
    }
    state.counters["entries/s"] = benchmark::Counter(double(entryCount), benchmark::Counter::kIsIterationInvariantRate);
}
// Wall time, because du works in a process of its own, whose processor time this thread's clock
// would miss.
BENCHMARK(DuSummaryOfTree)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> realTimes;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // A skipped run has no usable time; leaving it out of the map makes main print no
            // ratio.
            if (run.error_occurred) continue;
            // The median of repetitions when there are any, else the one run.
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                realTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    struct stat info {};
    if (::stat(treePath().c_str(), &info) != 0) {
        std::fprintf(stderr, "No benchmark tree at %s: make it with ../shared/bench/make-tree.py %s\n",
                     treePath().c_str(), treePath().c_str());
        return 1;
    }
    // Warm the cache for both sides.
    ormivale::processOutput("/usr/bin/du", {"-s", treePath()});
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto ours = reporter.realTimes.find("SpaceBackOfTree"), du = reporter.realTimes.find("DuSummaryOfTree");
    // A benchmark filter or a skipped run can leave either entry missing. Both times are in
    // milliseconds per iteration, so 50 against 200 prints 0.25.
    if (ours != reporter.realTimes.end() && du != reporter.realTimes.end() && ours->second > 0) {
        std::printf("%lld entries; space back time / du -s time = %.2f (medians) (below 1: faster than du)\n",
                    static_cast<long long>(entryCount), ours->second / du->second);
    }
    return 0;
}
