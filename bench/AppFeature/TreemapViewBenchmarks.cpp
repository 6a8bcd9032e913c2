// The interactive map's frames at the window's default size over a tree of about 10,000 files:
// a hover that moves the selection outline, and a frame of the zoom animation, both drawn over
// the cached map picture; beside them, the same hover frame when the map is drawn anew, which
// is what every frame would cost without the cache.
#include "QtBenchmarks.hpp"
#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Map/MapCanvas.hpp"
#include "AppFeature/Map/SelectionOverlay.hpp"
#include "AppFeature/Map/TreemapView.hpp"
#include "GeneratedMapTree.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <map>
#include <random>

namespace ormivale {
namespace {

using bench::makeTree;

const QSize windowMap(1040, 640);

// The smallest store a view needs: the state, changed by hand, and its observers.
struct MapBench {
    MapBench()
        : store(Explorer::State(std::make_shared<InMemorySharedStorage>(), makeTree(10'000),
                                Size{double(windowMap.width()), double(windowMap.height())})),
          view(store.viewStore()), frame(windowMap, QImage::Format_ARGB32_Premultiplied) {
        view.resize(windowMap);
        view.setClock([this] { return now; });
        // Items to hover: one per outer folder, down to a file.
        for (int o = 0; o < 40; ++o) paths.push_back(IndexPath{o, 0, 0});
    }
    void hover(size_t i) {
        store.state.itemPath = paths[i % paths.size()];
        store.changed();
    }
    void render() {
        frame.fill(Qt::transparent);
        view.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    BenchStore store;
    TreemapView view;
    QImage frame;
    std::vector<IndexPath> paths;
    std::chrono::steady_clock::time_point now{std::chrono::seconds(10)};
};

void BM_HoverFrameOverCachedMap(benchmark::State& state) {
    MapBench bench;
    bench.render();
    const int renders = bench.view.canvas().renderCount();
    size_t i = 0;
    for (auto _ : state) {
        bench.hover(i++);
        bench.render();
    }
    state.counters["mapRedraws"] = bench.view.canvas().renderCount() - renders;
    state.counters["cacheBytes"] = double(MapCanvas().image(bench.store.state, windowMap, 1, Appearance::light, Qt::blue, Qt::white).sizeInBytes());
    state.counters["viewPixels"] = windowMap.width() * windowMap.height();
}

void BM_HoverFrameDrawingTheMapAnew(benchmark::State& state) {
    MapBench bench;
    size_t i = 0;
    for (auto _ : state) {
        bench.hover(i++);
        QPainter painter(&bench.frame);
        painter.fillRect(bench.frame.rect(), Qt::white);
        mapCanvasDrawing(bench.store.state).paint(painter, Appearance::light, Qt::blue);
        selectionOverlay(bench.store.state).paint(painter, Qt::black, Qt::blue);
        painter.end();
        benchmark::DoNotOptimize(bench.frame.constBits());
    }
}

void BM_ZoomAnimationFrame(benchmark::State& state) {
    MapBench bench;
    bench.store.state.itemPath = IndexPath{3, 0, 0};
    bench.render();
    const int renders = bench.view.canvas().renderCount();
    int64_t count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new zoom every 18 frames keeps the animation running mid-way.
        if (count % 18 == 0) {
            bench.store.state.zoom = MapZoom{Rect(0.2, 0.3, 0.25, 0.2), count / 18 + 1};
            bench.store.changed();
        }
        bench.now += std::chrono::milliseconds(16);
        ++count;
        state.ResumeTiming();
        bench.render();
    }
    state.counters["mapRedraws"] = bench.view.canvas().renderCount() - renders;
}

BENCHMARK(BM_HoverFrameOverCachedMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverFrameDrawingTheMapAnew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomAnimationFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ormivale

int main(int argc, char** argv) { return ormivale::runQtBenchmarks<QApplication>(argc, argv); }
