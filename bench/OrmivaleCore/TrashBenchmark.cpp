// Moving one small file to the Trash, warm (the Trash folders exist), against a plain rename of
// the same kind of file on the same volume in the same run: the rename is the floor, the rest is
// the info file the Trash needs. The target is under 1 ms per item.

#include "OrmivaleCore/Trash/Trash.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace ormivale;

std::string benchmarkFolder(const char* name) {
    const char* base = std::getenv("ORMIVALE_BENCH_FOLDER");
    const std::string folder = std::string(base && *base ? base : "/tmp") + "/" + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/items");
    return folder;
}

std::string makeFile(const std::string& folder, int64_t index) {
    const std::string path = folder + "/items/file-" + std::to_string(index) + ".txt";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, "contents\n", 9);
        ::close(fd);
    }
    return path;
}

void moveOneFileToTrash(benchmark::State& state) {
    const std::string folder = benchmarkFolder("ormivale-bench-trash");
    const Trash trash(Trash::Where{folder + "/data", ::geteuid()});
    // Warm: the Trash exists before the first timed move.
    if (!trash.moveToTrash(makeFile(folder, -1))) state.SkipWithError("the Trash could not be made");
    int64_t index = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = makeFile(folder, index++);
        state.ResumeTiming();
        if (!trash.moveToTrash(path)) state.SkipWithError("a move failed");
    }
    std::filesystem::remove_all(folder);
}

void renameOneFile(benchmark::State& state) {
    const std::string folder = benchmarkFolder("ormivale-bench-rename");
    std::filesystem::create_directories(folder + "/moved");
    int64_t index = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = makeFile(folder, index);
        const std::string target = folder + "/moved/file-" + std::to_string(index++) + ".txt";
        state.ResumeTiming();
        if (std::rename(path.c_str(), target.c_str()) != 0) state.SkipWithError("a rename failed");
    }
    std::filesystem::remove_all(folder);
}

BENCHMARK(moveOneFileToTrash)->Unit(benchmark::kMicrosecond)->Iterations(2000)->Repetitions(5);
BENCHMARK(renameOneFile)->Unit(benchmark::kMicrosecond)->Iterations(2000)->Repetitions(5);

} // namespace

BENCHMARK_MAIN();
