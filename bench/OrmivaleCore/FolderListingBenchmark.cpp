// Listing a warm folder of 20,000 files, against `ls -f -s` and `du -s` on the same folder in the
// same run. bench/folder-listing-ratio.sh prints the ratios.

#include "OrmivaleCore/Scanning/FolderListing.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to the spawned tools so that they run in the same environment as the benchmark.
extern char** environ;

namespace {

constexpr int fileCount = 20'000;

// The folder lives as long as the program; ORMIVALE_BENCH_FOLDER chooses where it is made.
const std::string& benchmarkFolder() {
    // The initializer runs on the first call and later calls get the same path, so all three
    // benchmarks read one and the same folder.
    static const std::string path = [] {
        const char* base = std::getenv("ORMIVALE_BENCH_FOLDER");
        // A variable that is set but empty counts as unset and falls back to /tmp.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/ormivale-listing-XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so it needs the string's own
        // buffer, and pattern is the real path from here on.
        if (!mkdtemp(pattern.data())) std::abort();
        for (int index = 0; index < fileCount; ++index) {
            const std::string name = pattern + "/file-" + std::to_string(index) + ".dat";
            const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            // Stops the program on a failed or short write, since a partly filled folder would
            // distort all the comparisons.
            if (file < 0 || write(file, "0123456789", 10) != 10) std::abort();
            close(file);
        }
        std::atexit([] {
            const std::string command = "rm -rf '" + path + "'";
            if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", path.c_str());
        });
        return pattern;
    }();
    return path;
}

void runQuietly(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    // The pointers lead into the strings of the by-value parameter, which must stay unchanged
    // until the spawn has returned.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    // The argument array has to end with a null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Discards standard output, so printing 20,000 names doesn't reach the terminal. Standard
    // error is left alone and the tools' messages stay visible.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waiting makes a timed pass cover the child's whole run, and it reaps the process.
    waitpid(child, &status, 0);
}

void listFolderOf20000Files(benchmark::State& state) {
    const std::string& folder = benchmarkFolder();
    ormivale::listFolder(folder); // warm the caches
    for (auto _ : state) {
        auto listing = ormivale::listFolder(folder);
        // The exact count catches a listing that dropped files or added entries such as "." and
        // "..".
        if (!listing || listing->items.size() != fileCount) state.SkipWithError("listing failed");
        benchmark::DoNotOptimize(listing);
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}
BENCHMARK(listFolderOf20000Files)->Unit(benchmark::kMillisecond)->UseRealTime();

void lsFSOf20000Files(benchmark::State& state) {
    const std::string& folder = benchmarkFolder();
    // An untimed first run warms the caches, as in the listFolder benchmark. Here -f turns sorting
    // off, while -s makes ls look up the blocks of each file.
    runQuietly({"ls", "-f", "-s", folder});
    for (auto _ : state) runQuietly({"ls", "-f", "-s", folder});
    state.SetItemsProcessed(state.iterations() * fileCount);
}
// Wall-clock time is needed because the work happens in a child process, whose CPU time isn't
// counted as this one's.
BENCHMARK(lsFSOf20000Files)->Unit(benchmark::kMillisecond)->UseRealTime();

void duOf20000Files(benchmark::State& state) {
    const std::string& folder = benchmarkFolder();
    runQuietly({"du", "-s", folder});
    // Starting the process is part of each pass, for du as for ls, whereas listFolder runs inside
    // the benchmark.
    for (auto _ : state) runQuietly({"du", "-s", folder});
    state.SetItemsProcessed(state.iterations() * fileCount);
}
BENCHMARK(duOf20000Files)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
