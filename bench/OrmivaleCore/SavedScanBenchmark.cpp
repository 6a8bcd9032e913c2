// Writing and reading a saved scan of 5,000,000 items, and the structural check a read runs.
// Each benchmark reports MB/s of the file and its peak memory against the tree's own bytes
// plus SQLite's page cache ("memoryRatio", 1.0 means nothing beyond them). Plain writes and
// reads of a file of the same size in the same run are the baseline.
//
// `SavedScanBenchmark save FOLDER FILE` scans a folder and saves the scan; `SavedScanBenchmark
// read FILE` reads a saved scan whole, as opening it does: bench/saved-scan-ratio.py times both
// against peer tools' exports and imports of the same folder. `SavedScanBenchmark save-ratio
// FOLDER FILE ROUNDS` scans a folder once, then saves it over FILE and writes the same bytes the
// plain way, alternately, and prints each round's times, then checks that the saves wrote the
// bytes of a save through SQLite's own file layer: bench/save-ratio.py.

#include "OrmivaleCore/FileTree/FileKindColumn.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/SavedScans/FileRecordsValidation.hpp"
#include "OrmivaleCore/SavedScans/SavedScan.hpp"
#include "OrmivaleCore/Scanning/FileScanner.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ormivale;

constexpr uint32_t folderCount = 2'000;
constexpr uint32_t filesPerFolder = 2'499;
constexpr uint32_t itemCount = 1 + folderCount + folderCount * filesPerFolder; // 5,000,001
// SQLite's default page cache of a connection: 2,000 KiB.
constexpr double sqliteCacheBytes = 2000.0 * 1024;

struct Sample {
    SavedScanFile::Facts facts;
    FileRecords records;
    std::vector<uint8_t> kindValues;
    std::optional<FileNode> root;

    // The columns a tree holds: the records and the kind bytes.
    double treeBytes() const { return static_cast<double>(records.byteCount() + kindValues.capacity()); }
    SavedScan scan() const { return SavedScan(*root, facts.date, std::nullopt, facts.scanTime); }
};

// A root of 2,000 folders of 2,499 files each, names of 14 to 15 bytes.
const Sample& sample() {
    static const Sample sample = [] {
        Sample s;
        s.facts.rootURL = URL::fileURL("/home/user/data", true);
        s.facts.date = std::chrono::system_clock::now();
        s.facts.scanTime = SavedScanFile::Seconds(12.5);
        FileRecords& r = s.records;
        r.nameBytes.reserve(size_t{itemCount} * 15);
        for (auto* column : {&r.nameEnds, &r.parents, &r.order, &r.folderRows, &r.creationTimes, &r.modificationTimes}) {
            column->reserve(itemCount);
        }
        r.sizes.reserve(itemCount);
        r.kinds.reserve(itemCount);
        const auto append = [&](const std::string& name, int64_t size, uint32_t parent, FileRecordKind kind,
                                uint32_t folderRow) {
            r.nameBytes.insert(r.nameBytes.end(), name.begin(), name.end());
            r.nameEnds.push_back(static_cast<uint32_t>(r.nameBytes.size()));
            r.sizes.push_back(size);
            r.parents.push_back(parent);
            r.order.push_back(static_cast<uint32_t>(r.order.size()));
            r.kinds.push_back(kind);
            r.folderRows.push_back(folderRow);
            r.creationTimes.push_back(1'600'000'000);
            r.modificationTimes.push_back(1'650'000'000);
        };
        int64_t folderSize = 0;
        for (uint32_t j = 0; j < filesPerFolder; ++j) folderSize += int64_t{filesPerFolder - j} * 4096;
        append("data", folderSize * folderCount, FileRecords::none, FileRecordKind::folder, 0);
        r.folders.push_back({1, folderCount, itemCount - 1, 0});
        char name[32];
        for (uint32_t f = 0; f < folderCount; ++f) {
            std::snprintf(name, sizeof name, "folder-%04u", f);
            append(name, folderSize, 0, FileRecordKind::folder, f + 1);
            r.folders.push_back({1 + folderCount + f * filesPerFolder, filesPerFolder, filesPerFolder, 0});
        }
        for (uint32_t f = 0; f < folderCount; ++f) {
            for (uint32_t j = 0; j < filesPerFolder; ++j) {
                std::snprintf(name, sizeof name, "file-%05u.dat", j);
                append(name, int64_t{filesPerFolder - j} * 4096, f + 1, FileRecordKind::file, FileRecords::none);
            }
        }
        if (!isWellFormed(r) || !hasSafeNames(r)) std::abort();
        const auto tree = FileTree::make(r, s.facts.rootURL, s.facts.date, std::nullopt);
        s.kindValues.assign(tree->kinds().values.begin(), tree->kinds().values.end());
        s.root = tree->root();
        return s;
    }();
    return sample;
}

std::string benchmarkPath(const char* name) {
    const char* base = std::getenv("ORMIVALE_BENCH_FOLDER");
    return std::string(base && *base ? base : "/tmp") + "/" + name;
}

long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::string(field).size(), nullptr, 10);
    }
    return 0;
}

// Resets the peak resident size so that the next reading covers only what follows.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double fileBytes(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<double>(info.st_size) : 0;
}

void writeSavedScanOf5MItems(benchmark::State& state) {
    const Sample& s = sample();
    const std::string path = benchmarkPath("ormivale-bench-write.ormivale");
    double peakRatio = 0;
    for (auto _ : state) {
        resetPeakMemory();
        const long before = statusKiB("VmRSS:");
        auto written = s.scan().write(URL::fileURL(path));
        const long peak = statusKiB("VmHWM:");
        if (!written) state.SkipWithError(written.error().description().c_str());
        // The tree was resident already; what the write adds must stay within SQLite's cache.
        peakRatio = std::max(peakRatio, ((peak - before) * 1024.0 + s.treeBytes()) / (s.treeBytes() + sqliteCacheBytes));
    }
    const double bytes = fileBytes(path);
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["fileMB"] = bytes / 1e6;
    state.counters["memoryRatio"] = peakRatio;
    state.SetItemsProcessed(int64_t{itemCount} * state.iterations());
}
BENCHMARK(writeSavedScanOf5MItems)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void readSavedScanOf5MItems(benchmark::State& state) {
    const Sample& s = sample();
    const std::string path = benchmarkPath("ormivale-bench-read.ormivale");
    if (!s.scan().write(URL::fileURL(path))) std::abort();
    double peakRatio = 0;
    for (auto _ : state) {
        resetPeakMemory();
        const long before = statusKiB("VmRSS:");
        {
            auto read = SavedScan::read(URL::fileURL(path));
            const long peak = statusKiB("VmHWM:");
            if (!read || read->root().itemCount() + 1 != itemCount) state.SkipWithError("the read failed");
            peakRatio = std::max(peakRatio, (peak - before) * 1024.0 / (s.treeBytes() + sqliteCacheBytes));
            benchmark::DoNotOptimize(read);
        }
    }
    const double bytes = fileBytes(path);
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["fileMB"] = bytes / 1e6;
    state.counters["memoryRatio"] = peakRatio;
    state.SetItemsProcessed(int64_t{itemCount} * state.iterations());
    unlink(path.c_str());
}
BENCHMARK(readSavedScanOf5MItems)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void validateRecordsOf5MItems(benchmark::State& state) {
    const Sample& s = sample();
    for (auto _ : state) {
        const bool sound = isWellFormed(s.records) && hasSafeNames(s.records);
        if (!sound) state.SkipWithError("not well formed");
        benchmark::DoNotOptimize(sound);
    }
    state.SetItemsProcessed(int64_t{itemCount} * state.iterations());
}
BENCHMARK(validateRecordsOf5MItems)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baselines: the same number of bytes written with write() and fsync, and read back with read().
size_t savedScanFileSize() {
    static const size_t size = [] {
        const std::string scan = benchmarkPath("ormivale-bench-size.ormivale");
        if (!sample().scan().write(URL::fileURL(scan))) std::abort();
        const auto bytes = static_cast<size_t>(fileBytes(scan));
        unlink(scan.c_str());
        return bytes;
    }();
    return size;
}

void writePlainFile(const std::string& path, const std::vector<char>& bytes) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (size_t offset = 0; offset < bytes.size();) {
        const ssize_t written = write(file, bytes.data() + offset, std::min<size_t>(bytes.size() - offset, 1 << 20));
        if (written <= 0) std::abort();
        offset += static_cast<size_t>(written);
    }
    fsync(file);
    close(file);
}

void plainWriteOfTheSameBytes(benchmark::State& state) {
    const std::string path = benchmarkPath("ormivale-bench-plain-write");
    const std::vector<char> bytes(savedScanFileSize(), 'x');
    for (auto _ : state) writePlainFile(path, bytes);
    state.SetBytesProcessed(static_cast<int64_t>(bytes.size()) * state.iterations());
    state.counters["fileMB"] = static_cast<double>(bytes.size()) / 1e6;
    unlink(path.c_str());
}
BENCHMARK(plainWriteOfTheSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void plainReadOfTheSameBytes(benchmark::State& state) {
    const std::string path = benchmarkPath("ormivale-bench-plain-read");
    std::vector<char> bytes(savedScanFileSize(), 'x');
    writePlainFile(path, bytes);
    for (auto _ : state) {
        const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        size_t offset = 0;
        while (offset < bytes.size()) {
            const ssize_t read = ::read(file, bytes.data() + offset, bytes.size() - offset);
            if (read <= 0) break;
            offset += static_cast<size_t>(read);
        }
        close(file);
        if (offset != bytes.size()) state.SkipWithError("short read");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes.size()) * state.iterations());
    unlink(path.c_str());
}
BENCHMARK(plainReadOfTheSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int saveScanOf(const char* folder, const char* file) {
    const auto root = FileScanner::measure(URL::fileURL(folder, true), nullptr);
    if (!root) return 1;
    const auto written = SavedScan(root.value(), std::chrono::system_clock::now()).write(URL::fileURL(file));
    if (!written) {
        std::fprintf(stderr, "%s\n", written.error().description().c_str());
        return 1;
    }
    std::printf("items %td\nbytes %.0f\n", root.value().itemCount(), fileBytes(file));
    return 0;
}

// The like-for-like write of a saved scan's bytes: a new file beside the destination written in
// 64 KiB writes, flushed, renamed over the destination, and the folder flushed.
bool writeLikeASave(const std::string& destination, const std::vector<char>& bytes) {
    const std::string staged = destination + ".plain-writing";
    const int file = open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) return false;
    constexpr size_t pieceBytes = 64 * 1024;
    for (size_t offset = 0; offset < bytes.size(); offset += pieceBytes) {
        const size_t count = std::min(pieceBytes, bytes.size() - offset);
        if (pwrite(file, bytes.data() + offset, count, static_cast<off_t>(offset)) != static_cast<ssize_t>(count)) {
            close(file);
            return false;
        }
    }
    const bool flushed = fsync(file) == 0;
    close(file);
    if (!flushed || rename(staged.c_str(), destination.c_str()) != 0) return false;
    const std::string folder = destination.substr(0, std::max<size_t>(destination.find_last_of('/'), 1));
    const int folderDescriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor < 0) return false;
    const bool folderFlushed = fsync(folderDescriptor) == 0;
    close(folderDescriptor);
    return folderFlushed;
}

std::vector<char> fileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Scans the folder once; then, round by round, saves the scan over `file` and writes its bytes
// the plain way over a file of their own beside it, alternating which goes first. Fails when a
// save's bytes differ from the first save's or from a save through SQLite's own file layer.
int saveRatioOf(const char* folder, const std::string& file, int rounds) {
    const auto root = FileScanner::measure(URL::fileURL(folder, true), nullptr);
    if (!root) return 1;
    const SavedScan scan(root.value(), std::chrono::system_clock::now());
    const auto save = [&] { return scan.write(URL::fileURL(file)).hasValue(); };
    if (!save()) return 1;
    const std::vector<char> bytes = fileContents(file);
    const std::string plain = file + ".plain";
    if (!writeLikeASave(plain, bytes)) return 1;
    std::printf("items %td\nbytes %zu\n", root.value().itemCount(), bytes.size());
    // Wall time, and the processor time of this thread, which a busy machine disturbs less: both
    // writes run on the calling thread, and the disk's own work counts in neither.
    struct Times {
        double wallMs = 0;
        double processorMs = 0;
    };
    const auto timed = [](const auto& action) {
        const auto processorNow = [] {
            timespec now{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
        };
        const double processorStart = processorNow();
        const auto start = std::chrono::steady_clock::now();
        if (!action()) std::exit(1);
        return Times{std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                     processorNow() - processorStart};
    };
    const auto writePlain = [&] { return writeLikeASave(plain, bytes); };
    for (int round = 0; round < rounds; ++round) {
        Times saved;
        Times written;
        if (round % 2 == 0) {
            saved = timed(save);
            written = timed(writePlain);
        } else {
            written = timed(writePlain);
            saved = timed(save);
        }
        std::printf("round %d save_ms %.3f plain_ms %.3f save_cpu_ms %.3f plain_cpu_ms %.3f\n", round, saved.wallMs,
                    written.wallMs, saved.processorMs, written.processorMs);
        std::fflush(stdout);
    }
    if (fileContents(file) != bytes) {
        std::fprintf(stderr, "the saves wrote different bytes\n");
        return 1;
    }
    // The saving VFS must leave the bytes SQLite's own file layer writes.
    const std::string throughSQLite = file + ".sqlite-own";
    if (!scan.write(URL::fileURL(throughSQLite), SavedScanFile::FileLayer::sqliteOwn)) return 1;
    const bool sameAsSQLite = fileContents(throughSQLite) == bytes;
    unlink(throughSQLite.c_str());
    unlink(plain.c_str());
    if (!sameAsSQLite) {
        std::fprintf(stderr, "the save wrote other bytes than a save through SQLite's own file layer\n");
        return 1;
    }
    std::printf("same-as-sqlite 1\n");
    return 0;
}

int readScan(const char* file) {
    const auto read = SavedScan::read(URL::fileURL(file));
    if (!read) {
        std::fprintf(stderr, "%s\n", std::string(description(read.error())).c_str());
        return 1;
    }
    std::printf("items %td\n", read->root().itemCount());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "save") == 0) return saveScanOf(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "read") == 0) return readScan(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "save-ratio") == 0) return saveRatioOf(argv[2], argv[3], std::atoi(argv[4]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
