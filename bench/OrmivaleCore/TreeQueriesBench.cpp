/*
 * Times the queries that run over a whole file tree: laying out and hit-testing a treemap,
 * searching names, narrowing an earlier search and comparing two scans. The trees are generated in
 * memory, and the two large ones are shared between benchmarks. Each benchmark prepares its inputs
 * before the timed loop, so only the query itself is measured. Result counts are reported beside
 * the times, which lets the name search be checked against its plain baseline.
 */
#include "GeneratedTrees.hpp"

#include "OrmivaleCore/Comparison/ScanChanges.hpp"
#include "OrmivaleCore/Search/ItemSearch.hpp"
#include "OrmivaleCore/Treemap/TreemapGeometry.hpp"

#include <benchmark/benchmark.h>

#include <random>

namespace ormivale {
namespace {

// Built on the first call and kept until the process ends, so a filtered run generates only the
// trees it needs. Callers fetch it before their loop to keep the generation untimed.
const std::shared_ptr<const FileTree>& threeMillionRows() {
    static const auto tree = bench::makeGeneratedTree(3000000, 1);
    return tree;
}

const std::shared_ptr<const FileTree>& tenMillionRows() {
    static const auto tree = bench::makeGeneratedTree(10000000, 2);
    return tree;
}

void TreemapLayoutReadableDepth6(benchmark::State& state) {
    const FileNode root(threeMillionRows(), 0);
    int entries = 0;
    for (auto _ : state) {
        // Built anew in every iteration, so the time covers the whole layout and its release.
        const TreemapGeometry geometry(root, Rect(0, 0, 1040, 680), 6, TreemapStyle::readable);
        entries = geometry.count();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = entries;
}
BENCHMARK(TreemapLayoutReadableDepth6)->Unit(benchmark::kMillisecond);

void TreemapHit(benchmark::State& state) {
    const FileNode root(threeMillionRows(), 0);
    const TreemapGeometry geometry(root, Rect(0, 0, 1040, 680), 6, TreemapStyle::readable);
    // A fixed seed gives the same points on every run, and drawing them ahead keeps the generator
    // out of the timing.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(0, 1040), y(0, 680);
    std::vector<Point> points(1024);
    for (Point& point : points) point = {x(random), y(random)};
    size_t i = 0;
    for (auto _ : state) {
        auto hit = geometry.hit(points[i++ % points.size()]);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(TreemapHit)->Unit(benchmark::kMicrosecond);

void NameSearchASCII(benchmark::State& state) {
    const FileNode root(tenMillionRows(), 0);
    ItemFilter filter;
    // Upper case on purpose: the baseline looks for the lower-case form, so this search has to
    // fold case to find the same names.
    filter.name = NameQuery("FILE-12345");
    int count = 0;
    for (auto _ : state) {
        const auto search = ItemSearch::search(filter, root);
        count = search->items.count();
        benchmark::DoNotOptimize(count);
    }
    state.counters["matches"] = count;
}
BENCHMARK(NameSearchASCII)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline for the name search: one thread looking for the exact bytes in every name, no case
// folding, no accents, nothing marked.
void BaselineExactSubstringScan(benchmark::State& state) {
    const FileRecords& records = tenMillionRows()->records();
    const auto names = records.names();
    int count = 0;
    for (auto _ : state) {
        // Starts over in each pass, so the counter reports the matches of one pass.
        count = 0;
        for (uint32_t id = 0; id < records.count(); ++id) count += names.bytes(id).find("file-12345") != std::string_view::npos;
        benchmark::DoNotOptimize(count);
    }
    state.counters["matches"] = count;
}
BENCHMARK(BaselineExactSubstringScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void NarrowTenThousandMatches(benchmark::State& state) {
    const FileNode root(tenMillionRows(), 0);
    ItemFilter earlier;
    earlier.name = NameQuery("file-999"); // file-999, file-9990…, … file-9990000…: about 10,000 names
    const auto first = ItemSearch::search(earlier, root);
    ItemFilter later;
    // This query contains the earlier one, so its matches all lie within the first result:
    // file-99950 fits both, file-99940 only the earlier.
    later.name = NameQuery("file-9995");
    int count = 0;
    for (auto _ : state) {
        const auto narrowed = ItemSearch::search(later, root, *first);
        count = narrowed->items.count();
        benchmark::DoNotOptimize(count);
    }
    state.counters["earlierMatches"] = first->items.count();
    state.counters["earlierUnsure"] = static_cast<double>(first->unsure.size());
    state.counters["matches"] = count;
}
BENCHMARK(NarrowTenThousandMatches)->Unit(benchmark::kMillisecond);

void ScanChangesOfTwoScans(benchmark::State& state) {
    const auto older = bench::makeGeneratedTree(3000000, 3);
    const auto newer = bench::makeGeneratedTree(3000000, 3, 0.01);
    const FileNode olderRoot(older, 0);
    const FileNode newerRoot(newer, 0);
    size_t heldBytes = 0;
    for (auto _ : state) {
        const ScanChanges changes(olderRoot, newerRoot);
        // An estimate of the memory held: the reserved capacity of the sizes, then a key and two
        // pointers per changed folder and a pointer per bucket. With 8-byte pointers, 1,000
        // folders in 1,031 buckets come to 20,000 + 8,248 bytes.
        heldBytes = changes.previousSizes().capacity() * sizeof(int64_t) +
                    changes.changedFolders().size() * (sizeof(uint32_t) + 2 * sizeof(void*)) +
                    changes.changedFolders().bucket_count() * sizeof(void*);
        benchmark::DoNotOptimize(heldBytes);
    }
    state.counters["heldBytesPerRow"] = static_cast<double>(heldBytes) / static_cast<double>(newer->records().count());
}
BENCHMARK(ScanChangesOfTwoScans)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ormivale

BENCHMARK_MAIN();
