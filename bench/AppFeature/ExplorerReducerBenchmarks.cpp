// The explorer reducer on a tree of a million items: installing a finished scan (which lays out
// the map) against the layout alone, one progress report, and a keystroke's search from the
// action to its results in the state (the typing delay left out).
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Architecture/Shared/SharedStorage.hpp"
#include "Architecture/Store/RunLoopExecutor.hpp"
#include "Architecture/Store/Store.hpp"
#include "bench/OrmivaleCore/GeneratedTrees.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace ormivale {
namespace {

// Both statics are set on the first call and shared by the benchmarks here, each of which makes
// its call before its timed loop, so generating the tree is not measured.
const FileNode& millionItems() {
    static const auto tree = bench::makeGeneratedTree(1'000'000, 7);
    static const FileNode root = tree->root();
    return root;
}

// Clients that answer at once; the benchmarks run no effect but the search's.
Explorer quietExplorer() {
    Explorer explorer = Explorer::testValue();
    explorer.recentFolders.maximumCount = [] { return 10; };
    explorer.recentFolders.displayName = [](const std::string& path) { return URL::fileURL(path).lastPathComponent(); };
    explorer.privacySettings.canGrantFullDiskAccess = [] { return true; };
    explorer.date = DateGenerator::constant(std::chrono::system_clock::time_point(std::chrono::hours(480'000)));
    // The sleep returns at once, with true unless a stop was requested, so a delay that goes
    // through this clock adds no waiting time.
    explorer.clock = Clock{.now = [] { return std::chrono::steady_clock::now(); },
                           .sleep = [](Clock::Duration, const std::stop_token& token) { return !token.stop_requested(); }};
    return explorer;
}

Explorer::State windowScanning(const URL& folder) {
    Explorer::State state(std::make_shared<InMemorySharedStorage>());
    state.mapSize = {1040, 680};
    state.scanningFolder = folder;
    return state;
}

// Times the reducer's whole handling of a finished scan, with the laid-out geometry read back from
// the state it changed.
void BM_ScanFinishedToLaidOutMap(benchmark::State& bench) {
    const FileNode& root = millionItems();
    const Explorer explorer = quietExplorer();
    for (auto _ : bench) {
        // The reducer changes the state it is given, so each round gets a fresh one, made while
        // the clock is paused; otherwise the second round would start with the scan already
        // installed.
        bench.PauseTiming();
        auto state = windowScanning(root.url());
        bench.ResumeTiming();
        auto effect = explorer.reduce(state, Explorer::ScanResponse{root});
        benchmark::DoNotOptimize(effect);
        benchmark::DoNotOptimize(state.geometry);
    }
}
// Wall-clock time is used, so time spent waiting for work on other threads would count too.
BENCHMARK(BM_ScanFinishedToLaidOutMap)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: laying out the same map with nothing else.
void BM_LayoutAlone(benchmark::State& bench) {
    const FileNode& root = millionItems();
    for (auto _ : bench) {
        bench.PauseTiming();
        auto state = windowScanning(root.url());
        // The root is set before the clock resumes, which keeps installing it out of the baseline.
        state.root = root;
        bench.ResumeTiming();
        state.layOutMap();
        benchmark::DoNotOptimize(state.geometry);
    }
}
BENCHMARK(BM_LayoutAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanProgressed(benchmark::State& bench) {
    const Explorer explorer = quietExplorer();
    // The state already shows a laid-out map, and that map is made once, outside the timing.
    auto state = windowScanning(URL::fileURL("/home", true));
    state.root = millionItems();
    state.layOutMap();
    ScanProgress progress[2];
    for (int p = 0; p < 2; ++p) {
        // The two reports differ only here, 500,000 against 500,001, so sending them in turn gives
        // the reducer a new value each round.
        progress[p].itemCount = 500'000 + p;
        progress[p].byteCount = 80'000'000'000;
        progress[p].currentFolder = URL::fileURL("/home/folder-1234/folder-99999", true);
        // Sizes fall by 1,000,000 an item from 200,000,000, so they stay positive as long as the
        // limit is at most 200.
        for (int i = 0; i < int(ScanProgress::topLevelLimit); ++i)
            progress[p].topLevelItems.push_back({i, "folder-" + std::to_string(i), 1'000'000 * (200 - i), true, i % 3 == 0});
    }
    int next = 0;
    for (auto _ : bench) {
        auto effect = explorer.reduce(state, Explorer::ScanProgressed{progress[next]});
        next ^= 1;
        benchmark::DoNotOptimize(effect);
    }
}
BENCHMARK(BM_ScanProgressed)->Unit(benchmark::kMicrosecond);

// Sends the action through a real store and runs its executor until the search settles, so the
// time covers the effect and the delivery of its results as well as the reducer.
void BM_SearchKeystrokeToResults(benchmark::State& bench) {
    auto executor = std::make_shared<RunLoopExecutor>();
    Explorer::State initial(std::make_shared<InMemorySharedStorage>());
    initial.mapSize = {1040, 680};
    initial.root = millionItems();
    initial.layOutMap();
    // The state is moved in with its map already laid out, so the timed loop holds only the
    // searches.
    Store<Explorer> store(std::move(initial), quietExplorer(), executor);
    // Neither query contains the other, so each keystroke searches the whole tree.
    const char* const queries[] = {"folder-12", "file-34"};
    int next = 0;
    for (auto _ : bench) {
        store.send(Explorer::SearchTextChanged{queries[next]});
        next ^= 1;
        // This relies on send having set isSearching by the time it returns; were it still false,
        // the wait would end before the search did. After 30 seconds without an answer the run is
        // marked as an error.
        if (!executor->runUntil([&] { return !store.state().isSearching; }, std::chrono::seconds(30)))
            bench.SkipWithError("no search result");
    }
    // Read once after the loop, so it belongs to the last query sent: "file-34" after an even
    // number of rounds, "folder-12" after an odd one. It is -1 when the state holds no results.
    bench.counters["matches"] = store.state().searchResults ? (*store.state().searchResults)->count() : -1;
}
BENCHMARK(BM_SearchKeystrokeToResults)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace ormivale

BENCHMARK_MAIN();
