// The assistant server's heavy answers on large saved scans: the first list_folder of a
// 1,000,000-item scan (reading the file included) and compare_scans of two such scans. Each
// run starts with an empty cache, as a new conversation does, except the repeated and follow-up
// calls of compare_scans, which ask about one pair again and again; the process's peak memory is
// reported (run one benchmark per process with --benchmark_filter to read each peak alone).
#include "OrmivaleCore/SavedScans/SavedScan.hpp"
#include "OrmivaleMCP/Tools/ScanTools.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

using ormivale::FileNode;
using ormivale::URL;

constexpr int folderCount = 1000;
constexpr int filesPerFolder = 999; // with the folders themselves: 1,000,000 items below the root

// A scan of 1,000 folders of 999 files; `variant` 1 is the same place a while later: every
// 50th file grew, every 100th is gone and every folder gained a file.
FileNode makeTree(int variant) {
    std::vector<FileNode> folders;
    folders.reserve(folderCount);
    for (int f = 0; f < folderCount; ++f) {
        std::vector<FileNode> files;
        files.reserve(filesPerFolder + 1);
        for (int i = 0; i < filesPerFolder; ++i) {
            if (variant == 1 && i % 100 == 7) continue;
            FileNode::Description file;
            file.name = "file " + std::to_string(i) + (i % 3 == 0 ? ".mov" : i % 3 == 1 ? ".txt" : ".jpg");
            file.url = URL::fileURL("/" + file.name, false);
            file.size = 4096 * (1 + (f * 7919 + i * 104729) % 5000) + (variant == 1 && i % 50 == 3 ? 1'000'000 : 0);
            files.emplace_back(file);
        }
        if (variant == 1) {
            FileNode::Description added;
            added.name = "added.bin";
            added.url = URL::fileURL("/added.bin", false);
            added.size = 123'456;
            files.emplace_back(added);
        }
        FileNode::Description folder;
        folder.name = "folder " + std::to_string(f);
        folder.url = URL::fileURL("/" + folder.name, true);
        folder.isDirectory = true;
        folder.children = std::move(files);
        folders.emplace_back(folder);
    }
    FileNode::Description root;
    root.name = "Big";
    root.url = URL::fileURL("/data/Big", true);
    root.isDirectory = true;
    root.children = std::move(folders);
    return FileNode(root);
}

struct Scans {
    std::string folder;
    std::string older, newer;
    Scans() {
        folder = (std::filesystem::temp_directory_path() / ("ormivale-tools-bench-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        older = folder + "/older.ormivale";
        newer = folder + "/newer.ormivale";
        // Written by a child process, so that building the trees does not count in this
        // process's peak memory.
        const pid_t child = fork();
        if (child == 0) {
            const auto now = std::chrono::system_clock::now();
            const bool written = ormivale::SavedScan(makeTree(0), now - std::chrono::hours(24)).write(URL::fileURL(older)) &&
                                 ormivale::SavedScan(makeTree(1), now).write(URL::fileURL(newer));
            _exit(written ? 0 : 1);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "could not write the benchmark scans\n");
            std::exit(1);
        }
    }
    ~Scans() { std::filesystem::remove_all(folder); }
};

const Scans& scans() {
    static const Scans instance;
    return instance;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void run(benchmark::State& state, const char* tool, const nlohmann::json& arguments) {
    for (auto _ : state) {
        ormivale::ScanTools tools([] { return true; }, [] { return std::vector<URL>{}; });
        const auto result = tools.call(tool, arguments);
        if (!result || result->isError) {
            state.SkipWithError(result ? result->text.c_str() : "no such tool");
            return;
        }
        benchmark::DoNotOptimize(result->text.data());
    }
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_FirstListFolder(benchmark::State& state) {
    const auto& files = scans();
    run(state, "list_folder", {{"scan", files.newer}});
}

void BM_CompareScans(benchmark::State& state) {
    const auto& files = scans();
    run(state, "compare_scans", {{"older", files.older}, {"newer", files.newer}});
}

// The comparison alone, both scans already in the cache.
void BM_CompareScansCached(benchmark::State& state) {
    const auto& files = scans();
    ormivale::ScanTools tools([] { return true; }, [] { return std::vector<URL>{}; });
    const nlohmann::json arguments{{"older", files.older}, {"newer", files.newer}};
    tools.call("compare_scans", arguments);
    for (auto _ : state) {
        const auto result = tools.call("compare_scans", arguments);
        benchmark::DoNotOptimize(result->text.data());
    }
    state.counters["peak_MB"] = peakMegabytes();
}

// Follow-up questions about the same pair, each about another folder: the comparison is kept, the
// answer is new.
void BM_CompareScansFollowUp(benchmark::State& state) {
    const auto& files = scans();
    ormivale::ScanTools tools([] { return true; }, [] { return std::vector<URL>{}; });
    tools.call("compare_scans", {{"older", files.older}, {"newer", files.newer}});
    int folder = 0;
    for (auto _ : state) {
        const nlohmann::json arguments{
            {"older", files.older}, {"newer", files.newer}, {"folder", "folder " + std::to_string(folder++ % folderCount)}};
        const auto result = tools.call("compare_scans", arguments);
        benchmark::DoNotOptimize(result->text.data());
    }
    state.counters["comparisons"] = static_cast<double>(tools.comparisonCount());
}

} // namespace

BENCHMARK(BM_FirstListFolder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CompareScans)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CompareScansCached)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CompareScansFollowUp)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
