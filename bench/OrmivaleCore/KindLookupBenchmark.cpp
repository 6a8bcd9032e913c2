// Name kinds are decided for every file of a scan: the cost of one lookup through a warm
// KindLookup, and of a fresh lookup that meets each extension for the first time.

#include "OrmivaleCore/FileKinds/KindLookup.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> extensionsOfOneMillionNames() {
    static const std::vector<std::string> common = {
        "jpg", "png", "txt", "h", "c", "cpp", "json", "js", "py", "o", "so", "mp3", "mp4", "pdf", "zip", "gz",
        "html", "css", "xml", "md", "log", "db", "dat", "lock", "plist", "swift", "rs", "go", "svg", "",
    };
    std::mt19937 random(42);
    std::vector<std::string> names;
    names.reserve(1'000'000);
    for (int index = 0; index < 1'000'000; ++index) {
        // Mostly common extensions, some rare ones and a few too long for a key.
        const unsigned pick = random() % 100;
        if (pick < 90) {
            names.push_back(common[random() % common.size()]);
        } else if (pick < 99) {
            names.push_back("x" + std::to_string(random() % 300));
        } else {
            names.push_back("averyveryverylongextension" + std::to_string(random() % 20));
        }
    }
    return names;
}

void warmLookupPerName(benchmark::State& state) {
    const std::vector<std::string> extensions = extensionsOfOneMillionNames();
    ormivale::KindLookup lookup;
    for (const auto& extension : extensions) lookup.fileKindOfExtension(extension);
    for (auto _ : state) {
        unsigned sum = 0;
        for (const auto& extension : extensions) sum += ormivale::rawValue(lookup.fileKindOfExtension(extension));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(extensions.size()));
}
BENCHMARK(warmLookupPerName)->Unit(benchmark::kMillisecond);

void freshLookupPerName(benchmark::State& state) {
    const std::vector<std::string> extensions = extensionsOfOneMillionNames();
    for (auto _ : state) {
        ormivale::KindLookup lookup;
        unsigned sum = 0;
        for (const auto& extension : extensions) sum += ormivale::rawValue(lookup.fileKindOfExtension(extension));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(extensions.size()));
}
BENCHMARK(freshLookupPerName)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
