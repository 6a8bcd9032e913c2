// Drawing real layouts: a tree of many files laid out as the map lays it out, then the scene
// built from the layout's walks and painted into an offscreen 1040 × 680 image.
#include "QtBenchmarks.hpp"
#include "AppFeature/Drawing/MapDrawing.hpp"
#include "GeneratedMapTree.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Search/ItemSet.hpp"
#include "OrmivaleCore/Treemap/TreemapGeometry.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <random>

namespace ormivale {
namespace {

using bench::makeTree;

// The tree, its layout and the search set are made before the loop, so only painting is timed. The
// set is built in every run but reaches the drawing only when searching is true; otherwise the
// drawing gets a null pointer.
void drawTree(benchmark::State& state, const TreemapStyle& style, bool searching) {
    const FileNode root = makeTree(int(state.range(0)));
    const TreemapGeometry geometry(root, Rect(0, 0, 1040, 680), std::nullopt, style, 0);
    const auto set = ItemSet::matching(root, [](const FileNode& node) { return node.name().ends_with(".pdf"); });
    int cells = 0;
    geometry.forEachCell(root, [&](const TreemapCell&, const Rect&) { ++cells; });
    QImage image(1040, 680, QImage::Format_ARGB32_Premultiplied);
    // The drawing points at the geometry and into the set, so both must stay alive and unchanged
    // until the last pass.
    const MapDrawing drawing{root, &geometry, {1, 1}, searching ? &*set : nullptr, {}, nullptr, true, true};
    for (auto _ : state) {
        QPainter painter(&image);
        drawing.paint(painter, Appearance::light, QColor(10, 100, 230));
        // Ending the painter finishes the pass before the pixels are read. The image is not
        // cleared in between, so each pass paints over the one before.
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["cells"] = cells;
}

void BM_DrawTreePlain(benchmark::State& state) { drawTree(state, TreemapStyle::plain, false); }
void BM_DrawTreeReadable(benchmark::State& state) { drawTree(state, TreemapStyle::readable, false); }
void BM_DrawTreeReadableWithSearch(benchmark::State& state) { drawTree(state, TreemapStyle::readable, true); }

// The argument is the size passed to makeTree; the image stays 1040 × 680, so the larger tree
// shares out the same area.
BENCHMARK(BM_DrawTreePlain)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawTreeReadable)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawTreeReadableWithSearch)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ormivale

int main(int argc, char** argv) { return ormivale::runQtBenchmarks<QGuiApplication>(argc, argv); }
