// The kind column pass, a finished tree's memory, and a one-folder graft into a large tree.
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/FileTree/FileTreeBuilder.hpp"
#include "OrmivaleCore/Scanning/FolderListing.hpp"

#include <benchmark/benchmark.h>
#include <tbb/global_control.h>

#include <cstdio>
#include <deque>
#include <string>

namespace {

using namespace ormivale;

// A folder of 38 files and 2 subfolders; every name is 16 bytes, a few extensions.
FolderListing makeListing(int seed) {
    // Each extension is four bytes with its dot, as is ".dir", which the fixed name length below
    // relies on.
    static const char* const extensions[] = {".png", ".mp4", ".txt", ".dat", ".mp3", ".zip", ".cpp", ".pdf"};
    FolderListing listing;
    for (int index = 0; index < 40; ++index) {
        char name[32];
        const bool isFile = index < 38;
        // One letter, eleven digits and four bytes of extension make 16. Seed 2 and index 3 give
        // number 83 and extension 5, so "n00000000083.zip". Multiplying the seed by 40 keeps the
        // numbers of different listings apart.
        std::snprintf(name, sizeof name, "n%011d%s", seed * 40 + index, isFile ? extensions[(seed + index) % 8] : ".dir");
        const std::string_view bytes(name, 16);
        listing.nameBytes.insert(listing.nameBytes.end(), bytes.begin(), bytes.end());
        FolderListing::Item item;
        item.nameEnd = listing.nameBytes.size();
        item.kind = isFile ? FileRecordKind::file : FileRecordKind::folder;
        // Sizes run from 4,096 to 397,312 bytes in 97 steps, and the seed shifts where a folder
        // starts in that cycle.
        item.allocatedSize = isFile ? 4096 * ((seed + index) % 97 + 1) : 0;
        item.creationTime = 1'700'000'000;
        item.modificationTime = 1'700'000'000;
        listing.items.push_back(item);
    }
    return listing;
}

// A scanned tree of about `rows` rows, filled breadth first as the scanner would.
FileNode buildTree(size_t rows) {
    FileTreeBuilder builder(URL::fileURL("/bench/root", true), 0, 0, std::nullopt);
    builder.withRecords([&](FileRecords& records) {
        // Row 0 is the root the builder was made with, so filling starts there.
        std::deque<uint32_t> folders = {0};
        std::vector<uint32_t> filled;
        int seed = 0;
        while (!folders.empty() && records.count() < rows) {
            const uint32_t folder = folders.front();
            folders.pop_front();
            // A new seed for each folder varies names, extensions and sizes across the tree, so
            // the kind pass doesn't see one listing repeated.
            const FolderListing listing = makeListing(seed++);
            const uint32_t first = *records.appendChildren(listing, folder);
            filled.push_back(folder);
            // The two subfolders are items 38 and 39 of the listing. These offsets must change
            // together with the file count in makeListing.
            folders.push_back(first + 38);
            folders.push_back(first + 39);
        }
        // Parents were recorded before their children, so the reverse order finishes the deepest
        // folders first.
        for (auto folder = filled.rbegin(); folder != filled.rend(); ++folder) records.finish(*folder);
    });
    return builder.build();
}

// Keeps each tree for the rest of the program, so the runs with different thread counts measure
// the same rows and build them once. The returned reference stays valid because the map owns the
// tree and a std::map doesn't move its entries when it grows.
const FileRecords& recordsOfRows(size_t rows) {
    static std::map<size_t, FileNode> trees;
    auto found = trees.find(rows);
    if (found == trees.end()) found = trees.emplace(rows, buildTree(rows)).first;
    return found->second.tree()->records();
}

void kindColumn(benchmark::State& state) {
    const FileRecords& records = recordsOfRows(3'000'000);
    const int threads = static_cast<int>(state.range(0));
    // The limit holds as long as this object lives. It is left empty for 0, and leaving the
    // function lifts it again, so it can't affect a later benchmark.
    std::optional<tbb::global_control> limit;
    if (threads > 0) limit.emplace(tbb::global_control::max_allowed_parallelism, threads);
    for (auto _ : state) {
        FileKindColumn column(records);
        benchmark::DoNotOptimize(column.values.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.count()));
    // The inverted rate is time divided by rows, in seconds: 3,000,001 rows in 6 ms come out as
    // about 2 ns.
    state.counters["nsPerRow"] = benchmark::Counter(static_cast<double>(records.count()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}
// 0: every core; 1: one core.
BENCHMARK(kindColumn)->ArgName("threads")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void treeBytesPerRow(benchmark::State& state) {
    FileNode tree = buildTree(static_cast<size_t>(state.range(0)));
    // The loop times just the byte count call. The memory counters below don't depend on the
    // number of passes, which is why one iteration is registered.
    for (auto _ : state) benchmark::DoNotOptimize(tree.treeByteCount());
    const FileRecords& records = tree.tree()->records();
    const FileKindColumn& kinds = tree.tree()->kinds();
    const double rows = static_cast<double>(records.count());
    // The records' columns, the kind bytes and the stored folder totals (entries of 11 Int64
    // plus their key, counted without the hash table's own overhead).
    const double kindBytes = static_cast<double>(kinds.values.capacity()) +
                             static_cast<double>(kinds.folderTotals.size() * (sizeof(KindTotals) + sizeof(uint32_t)));
    state.counters["rows"] = rows;
    state.counters["recordBytesPerRow"] = static_cast<double>(records.byteCount()) / rows;
    state.counters["treeBytesPerRow"] = (static_cast<double>(records.byteCount()) + kindBytes) / rows;
    state.counters["nameBytesPerRow"] = static_cast<double>(records.nameBytes.size()) / rows;
    // The size of one node object by itself, not divided by the rows.
    state.counters["nodeBytes"] = sizeof(FileNode);
}
BENCHMARK(treeBytesPerRow)->Arg(1'000'000)->Iterations(1);

void oneFolderGraft(benchmark::State& state) {
    // Static, because the function is called again while the iteration count is being settled and
    // building this many rows is slow. The range of the first call fixes the size for all later
    // calls.
    static const FileNode tree = buildTree(static_cast<size_t>(state.range(0)));
    // Read one folder of 40 entries again (a deep one, as a watch reports): other names and sizes.
    const FileRecords& records = tree.tree()->records();
    // Walks back from the last row past files and the folders that were queued but never filled.
    // It ends at the root at the latest, which was given 40 children.
    uint32_t folder = static_cast<uint32_t>(records.count() - 1);
    while (records.kinds[folder] != FileRecordKind::folder || records.folder(folder).childCount != 40) --folder;
    // The reread folder gets the URL it has in the large tree, with its own records whose row 0
    // stands for that folder.
    FileTreeBuilder reread(records.url(folder, tree.tree()->rootURL()), 0, 0, std::nullopt);
    reread.withRecords([](FileRecords& fresh) {
        // Seed 7 numbers the names from 280, far from those of a folder filled late in the build.
        fresh.appendChildren(makeListing(7), 0);
        fresh.finish(0);
    });
    const FileNode contents = reread.build();
    const std::vector grafts = {FileNode::Graft::contents(folder, contents)};
    for (auto _ : state) {
        // Each pass grafts onto the same unchanged tree rather than onto the previous result, so
        // garbage can't build up from pass to pass.
        FileNode grafted = tree.grafting(grafts);
        benchmark::DoNotOptimize(grafted.id());
    }
    state.counters["rows"] = static_cast<double>(records.count());
    // One more graft outside the timed loop: the counter is 1 if the result holds no garbage rows
    // and 0 if some were left behind.
    state.counters["compacted"] = tree.grafting(grafts).treeGarbageCount() == 0;
}
BENCHMARK(oneFolderGraft)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
