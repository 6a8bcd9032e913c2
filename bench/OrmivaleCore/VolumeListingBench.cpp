// Listing the mounted volumes: the table read, then per volume statvfs, its label and whether
// it can be ejected. The synthetic table holds 50 disk mounts on existing folders, so statvfs
// does real work.
#include "OrmivaleCore/Volumes/MountTable.hpp"
#include "OrmivaleCore/Volumes/VolumeClient.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Writes the table on the first call only; the static keeps the path, so the later call in main
// gets the same name. The process id in that name keeps two runs at once from sharing a file.
std::string syntheticTablePath() {
    static const std::string path = [] {
        const std::string file = "/tmp/ormivale-bench-mountinfo-" + std::to_string(::getpid());
        std::ofstream out(file);
        const char* places[] = {"/usr", "/etc", "/var", "/tmp", "/opt", "/srv", "/home", "/root", "/bin", "/lib"};
        out << "1 0 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n";
        // The root line above has id 1, so these 49 take ids 2 to 50 with the root as their
        // parent. The ten folders are reused in turn: i = 0 and i = 10 both mount on /usr, with
        // ids 2 and 12.
        for (int i = 0; i < 49; ++i) {
            out << (i + 2) << " 1 8:" << (i + 2) << " / " << places[i % 10] << " rw,relatime - ext4 /dev/sdx" << i
                << " rw\n";
        }
        // Leaving the lambda destroys the stream, which flushes and closes the file before a
        // caller can read it.
        return file;
    }();
    return path;
}

void ListFiftyMounts(benchmark::State& state) {
    const std::string path = syntheticTablePath();
    for (auto _ : state) {
        auto volumes = ormivale::VolumeClient::listMountedVolumes(ormivale::MountTable::current(path));
        benchmark::DoNotOptimize(volumes);
    }
    // A constant that has to match the table: one root line plus the 49 of the loop.
    state.counters["volumes"] = 50;
}
BENCHMARK(ListFiftyMounts)->Unit(benchmark::kMillisecond);

void ListThisMachine(benchmark::State& state) {
    for (auto _ : state) {
        auto volumes = ormivale::VolumeClient::listMountedVolumes(ormivale::MountTable::current());
        benchmark::DoNotOptimize(volumes);
    }
}
BENCHMARK(ListThisMachine)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(syntheticTablePath().c_str());
    return 0;
}
