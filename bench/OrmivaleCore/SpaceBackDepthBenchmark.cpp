// The space-back walk over a chain of folders, at depths 2,000 and 20,000: the time per level
// should stay the same (a ratio near 10 between the two), as it does for `du` over the same
// chains, timed in the same run.

#include "OrmivaleCore/DiskSpace/SpaceWalk.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// A chain of `depth` folders under a fresh temporary folder, each holding one small file.
std::string makeChain(int depth) {
    std::string root = "/tmp/ormivale-depth-XXXXXX";
    if (!mkdtemp(root.data())) return {};
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < depth && fd >= 0; ++level) {
        const int file = openat(fd, "file", O_WRONLY | O_CREAT, 0644);
        if (file >= 0) close(file);
        mkdirat(fd, "d", 0755);
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
    }
    if (fd >= 0) close(fd);
    return root;
}

void removeChain(const std::string& root) {
    // `rm` removes deep trees without recursion limits of our own.
    const std::string command = "rm -rf '" + root + "'";
    if (std::system(command.c_str()) != 0) return;
}

void spaceBackOfAChain(benchmark::State& state) {
    const std::string root = makeChain(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto tally = ormivale::measureSpace(root, ormivale::ProtectedLocations::none(), {}, {}, {});
        benchmark::DoNotOptimize(tally);
    }
    removeChain(root);
}
BENCHMARK(spaceBackOfAChain)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

void duOfAChain(benchmark::State& state) {
    const std::string root = makeChain(static_cast<int>(state.range(0)));
    const std::string command = "du -s '" + root + "' > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
    removeChain(root);
}
BENCHMARK(duOfAChain)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
