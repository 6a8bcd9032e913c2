// The explorer window's per-update work: the status bar's model for one state change on a
// tree of a million items (a locked selection deep in the tree, a known volume, a search
// result), set beside one walk of that tree, which the model must never make; and the scan
// preview's cells and painting for one progress report of 200 top-level items.
#include "QtBenchmarks.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Window/ScanPreview.hpp"
#include "AppFeature/Window/StatusBarModel.hpp"
#include "Architecture/Shared/SharedStorage.hpp"
#include "bench/OrmivaleCore/GeneratedTrees.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace ormivale {
namespace {

const FileNode& millionItems() {
    static const auto tree = bench::makeGeneratedTree(1'000'000, 7);
    static const FileNode root = tree->root();
    return root;
}

Explorer::State shownState() {
    Explorer::State state(std::make_shared<InMemorySharedStorage>(), millionItems(), Size{1040, 620});
    // The deepest first-child path: the item a person hovers after zooming far in.
    IndexPath path;
    for (FileNode node = millionItems(); !node.children().empty(); node = node.children()[0]) path.push_back(0);
    state.select(path);
    Volume volume;
    volume.url = URL::fileURL("/", true);
    volume.name = "System";
    volume.totalCapacity = 500'000'000'000;
    volume.availableCapacity = 120'000'000'000;
    state.volumes = {volume};
    state.scannedVolumeURL = volume.url;
    return state;
}

void BM_StatusBarModelPerStateChange(benchmark::State& run) {
    const Explorer::State state = shownState();
    const FontStatusTextMeasurer measurer(QApplication::font());
    for (auto _ : run) {
        auto model = statusBarModel(state, 1040, measurer);
        benchmark::DoNotOptimize(model);
    }
}

// The baseline the model stays clear of: one walk of every item of the tree.
void BM_OneWalkOfTheTree(benchmark::State& run) {
    const FileNode& root = millionItems();
    for (auto _ : run) {
        int64_t items = 0;
        std::vector<FileNode> pending{root};
        while (!pending.empty()) {
            const FileNode node = pending.back();
            pending.pop_back();
            ++items;
            for (const FileNode child : node.children()) pending.push_back(child);
        }
        benchmark::DoNotOptimize(items);
    }
}

ScanProgress progressOf(int round) {
    ScanProgress progress;
    progress.itemCount = 10'000 + round;
    progress.byteCount = 5'000'000'000 + round;
    for (int index = 0; index < int(ScanProgress::topLevelLimit); ++index)
        progress.topLevelItems.push_back({index, "Folder " + std::to_string(index),
                                          int64_t(1'000'000) * (400 - index) + round * (index % 7), true, index % 3 == 0});
    progress.otherTopLevelByteCount = 2'000'000'000;
    return progress;
}

void BM_ScanPreviewCellsPerProgress(benchmark::State& run) {
    const ScanProgress progress = progressOf(1);
    for (auto _ : run) {
        auto cells = previewCells(progress, Rect(0, 0, 1040, 600));
        benchmark::DoNotOptimize(cells);
    }
}

void BM_ScanPreviewCellsAndPaintPerProgress(benchmark::State& run) {
    ScanPreview preview;
    preview.setReducesMotion(true);
    preview.resize(1040, 600);
    QImage image(1040, 600, QImage::Format_ARGB32_Premultiplied);
    int round = 0;
    const ScanProgress first = progressOf(0);
    const ScanProgress second = progressOf(1);
    for (auto _ : run) {
        preview.setProgress(++round % 2 ? first : second);
        QPainter painter(&image);
        preview.paintCells(painter);
    }
}

BENCHMARK(BM_StatusBarModelPerStateChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneWalkOfTheTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanPreviewCellsPerProgress)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanPreviewCellsAndPaintPerProgress)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace ormivale

int main(int argc, char** argv) { return ormivale::runQtBenchmarks<QApplication>(argc, argv); }
