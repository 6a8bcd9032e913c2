// Scanning benchmarks. Without arguments: Google Benchmark runs over generated trees.
// For the ratio script against other tools on a real tree (bench/scan-ratio.py):
//   FolderScanBenchmark scan PATH [THREADS]   one full scan; prints seconds, totals, peak memory
//   FolderScanBenchmark refresh PATH FOLDER [TIMES]
//                                             one full scan, then FOLDER changed and refreshed
//                                             TIMES times; prints the median refresh in ms
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/Scanning/FileScanner.hpp"
#include "OrmivaleCore/Scanning/FolderTreeReading.hpp"
#include "OrmivaleCore/Scanning/RefreshTimes.hpp"
#include "OrmivaleCore/Synthetic/FolderChain.hpp"
#include "OrmivaleCore/Synthetic/SyntheticTree.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <malloc.h>
#include <stop_token>
#include <string>
#include <unistd.h>
#include <vector>

#include <tbb/task_arena.h>

namespace {

using namespace ormivale;
using Clock = std::chrono::steady_clock;

long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int scanOnce(const std::string& path, int threads) {
    tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
    const auto start = Clock::now();
    const auto result = FileScanner::measure(URL::fileURL(path, true), &arena);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!result.hasValue()) {
        std::fprintf(stderr, "scan failed: %s\n",
                     result.error().error ? result.error().error->errorDescription().c_str() : "cancelled");
        return 1;
    }
    std::printf("seconds %.6f\nbytes %lld\nitems %td\npeak_kib %ld\n", seconds,
                static_cast<long long>(result.value().size()), result.value().itemCount(), peakResidentKiB());
    return 0;
}

int refreshRepeatedly(const std::string& path, const std::string& folder, int times) {
    const FileScanner scanner = FileScanner::liveValue();
    auto tree = scanner.measure(URL::fileURL(path, true));
    if (!tree.hasValue()) return 1;
    FileNode current = tree.value();
    const std::string probe = folder + "/.ormivale-refresh-probe";
    std::vector<double> milliseconds;
    RefreshTimes phases;
    const RefreshTimes::Binding binding(phases);
    for (int i = 0; i < times; ++i) {
        // Alternately add and remove a file, so the folder really changed each time.
        if (i % 2 == 0) {
            const int file = open(probe.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            if (file >= 0) {
                const char data[4096] = {1};
                if (write(file, data, sizeof data) < 0) std::perror("write");
                close(file);
            }
        } else {
            unlink(probe.c_str());
        }
        const auto start = Clock::now();
        auto refreshed = scanner.refresh(current, {URL::fileURL(folder, true)}, {});
        milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!refreshed.hasValue()) return 1;
        current = refreshed.value();
    }
    unlink(probe.c_str());
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("median_ms %.3f\n", milliseconds[milliseconds.size() / 2]);
    const auto mean = [&](RefreshTimes::Duration total) {
        return std::chrono::duration<double, std::milli>(total).count() / times;
    };
    std::printf("mean_picking_ms %.3f\nmean_reading_ms %.3f\nmean_grafting_ms %.3f\n", mean(phases.picking()),
                mean(phases.reading()), mean(phases.grafting()));
    return 0;
}

void syntheticFullScan(benchmark::State& state) {
    const SyntheticTree tree(42, "/synthetic");
    const FileScanner scanner = tree.scanner();
    int64_t items = 0;
    for (auto _ : state) {
        auto root = scanner.measure(tree.rootURL());
        items += root.value().itemCount();
        benchmark::DoNotOptimize(root);
    }
    state.SetItemsProcessed(items);
}
BENCHMARK(syntheticFullScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void syntheticRefreshOfOneDeepFolder(benchmark::State& state) {
    const SyntheticTree tree(42, "/synthetic");
    const FileScanner scanner = tree.scanner();
    const FileNode root = scanner.measure(tree.rootURL()).value();
    const URL deep = URL::fileURL("/synthetic/Folder 3/Folder 2/Folder 1/Folder 0/Folder 0", true);
    for (auto _ : state) {
        auto refreshed = scanner.refresh(root, {deep}, {});
        benchmark::DoNotOptimize(refreshed);
    }
}
BENCHMARK(syntheticRefreshOfOneDeepFolder)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a full read cancelled half-way leaves resident once it has returned: the memory it still
// holds and the free memory its threads' arenas keep. Reported as kept_KiB, the median of the
// reads, since where a read stops varies and with it what a read keeps; the allocator is emptied
// before each read. Three reads run before any is measured: the first reads of a process start
// the worker threads (on a busy machine not all of them join the first), whose stacks and
// arenas stay for the process's life and are no memory a read keeps.
void syntheticCancelledFullReadKeepsLittle(benchmark::State& state) {
    const SyntheticTree tree(42, "/synthetic");
    const FolderSource generated = tree.folderSource();
    const int64_t half = tree.itemCounts().folders / 2;
    const auto cancelledRead = [&] {
        std::stop_source stop;
        std::atomic<int64_t> listings{0};
        FolderSource cancelling = generated;
        cancelling.list = [&](const std::string& path) {
            if (++listings == half) stop.request_stop();
            return generated.list(path);
        };
        ScanProgressReporter quiet(nullptr);
        return !rescanFolder(tree.rootURL(), cancelling, ProtectedLocations::none(), quiet, std::nullopt, {},
                             stop.get_token())
                    .hasValue();
    };
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        if (!cancelledRead()) state.SkipWithError("the read was not cancelled");
    }
    std::vector<long> kept;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        const long before = residentKiB();
        state.ResumeTiming();
        if (!cancelledRead()) state.SkipWithError("the read was not cancelled");
        kept.push_back(residentKiB() - before);
    }
    if (kept.empty()) return;
    const auto middle = kept.begin() + static_cast<std::ptrdiff_t>(kept.size() / 2);
    std::nth_element(kept.begin(), middle, kept.end());
    state.counters["kept_KiB"] = static_cast<double>(*middle);
}
BENCHMARK(syntheticCancelledFullReadKeepsLittle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

// A full scan of a folder chain: the time per level stays flat as the chain grows deeper.
void diskScanOfAFolderChain(benchmark::State& state) {
    const FolderChain chain(static_cast<int>(state.range(0)));
    const URL top = URL::fileURL(chain.path(), true);
    for (auto _ : state) {
        auto root = FileScanner::measure(top, nullptr);
        if (!root.hasValue()) state.SkipWithError("the scan failed");
        benchmark::DoNotOptimize(root);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(diskScanOfAFolderChain)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "scan") == 0) return scanOnce(argv[2], argc >= 4 ? std::atoi(argv[3]) : 0);
    if (argc >= 4 && std::strcmp(argv[1], "refresh") == 0) {
        return refreshRepeatedly(argv[2], argv[3], argc >= 5 ? std::atoi(argv[4]) : 21);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
