// Appending rows to file records as the scanner does, and the memory a finished build takes.
#include "OrmivaleCore/FileTree/FileRecords.hpp"
#include "OrmivaleCore/Scanning/FolderListing.hpp"

#include <benchmark/benchmark.h>

#include <deque>
#include <string>

namespace {

using namespace ormivale;

// One listing of `files` files and `folders` folders, names of 16 bytes.
FolderListing makeListing(int files, int folders) {
    FolderListing listing;
    // Files take the low indices and folders the rest, so with 38 and 2 the folders are items 38
    // and 39.
    for (int index = 0; index < files + folders; ++index) {
        // Counting from 1000000000 keeps the number at ten digits, which with the six of "entry-"
        // makes 16 bytes whatever the index.
        std::string name = "entry-" + std::to_string(1000000000 + index);
        listing.nameBytes.insert(listing.nameBytes.end(), name.begin(), name.end());
        FolderListing::Item item;
        // The names lie end to end with no separator, so this offset has to be taken after the
        // insert: item 0 ends at 16, item 1 at 32.
        item.nameEnd = listing.nameBytes.size();
        item.kind = index < files ? FileRecordKind::file : FileRecordKind::folder;
        // Sizes cycle through seven steps: index 0 gives 4,096, index 6 gives 28,672 and index 7
        // is back at 4,096.
        item.allocatedSize = index < files ? 4096 * (index % 7 + 1) : 0;
        item.creationTime = 1'700'000'000;
        item.modificationTime = 1'700'000'000 + static_cast<uint32_t>(index);
        listing.items.push_back(item);
    }
    return listing;
}

// Fills records breadth first to `rows` rows, then finishes every folder bottom-up.
FileRecords build(size_t rows) {
    // One listing serves all the folders, so a build makes its names once and the appending
    // dominates.
    const FolderListing listing = makeListing(38, 2);
    FileRecords records = FileRecords::withRoot("root", 0, FileRecordKind::folder, 0, 0);
    std::deque<uint32_t> folders = {0};
    std::vector<uint32_t> filled;
    // The row count is tested between folders, so the last listing may overshoot: 1,000,000 asked
    // for gives 1 + 25,000 * 40 = 1,000,001. The queue can't run dry, since each folder taken off
    // it puts two back.
    while (!folders.empty() && records.count() < rows) {
        const uint32_t folder = folders.front();
        folders.pop_front();
        // The children take consecutive rows in listing order, so the item at index lands in row
        // first + index. The queueing below depends on that.
        const uint32_t first = *records.appendChildren(listing, folder);
        filled.push_back(folder);
        for (size_t index = 0; index < listing.items.size(); ++index) {
            if (listing.items[index].kind != FileRecordKind::file) folders.push_back(first + static_cast<uint32_t>(index));
        }
    }
    // A folder enters the list before its descendants do, so walking it backwards finishes
    // subfolders before their parents. Folders still queued were given no children and are left
    // out.
    for (auto folder = filled.rbegin(); folder != filled.rend(); ++folder) records.finish(*folder);
    return records;
}

void reportMemory(benchmark::State& state, const FileRecords& records) {
    const double rows = static_cast<double>(records.count());
    const double folderBytes = 16.0 * static_cast<double>(records.folders.size());
    const double nameBytes = static_cast<double>(records.nameBytes.size());
    state.counters["rows"] = rows;
    state.counters["bytesPerRow"] = static_cast<double>(records.byteCount()) / rows;
    state.counters["nameBytesPerRow"] = nameBytes / rows;
    state.counters["foldersPerRow"] = static_cast<double>(records.folders.size()) / rows;
    // The figure with a budget of 34: everything but the name bytes and 16 per folder.
    state.counters["fixedBytesPerRow"] = (static_cast<double>(records.byteCount()) - nameBytes - folderBytes) / rows;
}

void appendRows(benchmark::State& state) {
    const auto rows = static_cast<size_t>(state.range(0));
    // Declared outside the loop so that the last build is still there for the counters. The
    // assignment in the loop also frees the previous build, which is part of the measured time.
    FileRecords records;
    for (auto _ : state) {
        records = build(rows);
        benchmark::DoNotOptimize(records.sizes.data());
    }
    // Uses the rows really made, not the number asked for. Builds of one size are identical, so
    // the last count holds for all passes.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.count()));
    reportMemory(state, records);
    // The tree builder trims the columns when it builds: the figure a finished scan holds.
    records.trimCapacity();
    state.counters["fixedBytesPerRowTrimmed"] =
        (static_cast<double>(records.byteCount()) - static_cast<double>(records.nameBytes.size()) -
         16.0 * static_cast<double>(records.folders.size())) /
        static_cast<double>(records.count());
}
BENCHMARK(appendRows)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void compactedBuild(benchmark::State& state) {
    // Built before the loop, so the time covers the compaction and not the appending.
    const FileRecords source = build(static_cast<size_t>(state.range(0)));
    FileRecords records;
    for (auto _ : state) {
        records = source.compacted();
        benchmark::DoNotOptimize(records.sizes.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.count()));
    reportMemory(state, records);
}
BENCHMARK(compactedBuild)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void copySharingPages(benchmark::State& state) {
    const FileRecords source = build(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // The copy dies at the end of each pass, so releasing it is timed along with making it.
        FileRecords copy = source.copySharingPages();
        benchmark::DoNotOptimize(copy.sizes.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.count()));
}
BENCHMARK(copySharingPages)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
