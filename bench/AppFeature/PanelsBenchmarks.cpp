// The panels around the map over a tree of about 10,000 files: what a hover of the map costs
// them (the legend and the largest-files list must not be built again: their rebuild counts are
// reported), and one repaint of the largest-files list with 50 rows showing, beside the same
// rows in Qt's own list widget as the peer.
#include "QtBenchmarks.hpp"
#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Panels/ExplorerMenuBar.hpp"
#include "AppFeature/Panels/LargestItemsView.hpp"
#include "AppFeature/Panels/MapLegend.hpp"
#include "AppFeature/Panels/SinceLastTimeBar.hpp"
#include "GeneratedMapTree.hpp"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>

#include <benchmark/benchmark.h>

#include <map>

namespace ormivale {
namespace {

using bench::makeTree;

// Shows and fills the list before any view exists. All three benchmarks start from this state, so
// the list and its peer get their rows from equal input.
Explorer::State listedState() {
    Explorer::State state(std::make_shared<InMemorySharedStorage>(), makeTree(10'000), Size{1040, 640});
    state.isShowingLargestItems.set(true);
    state.listLargestItems();
    return state;
}

void BM_MapHoverThroughThePanels(benchmark::State& state) {
    // The store comes first so that it is destroyed last: the view stores handed to the panels
    // capture its address.
    BenchStore store(listedState());
    MapLegend legend(store.viewStore());
    LargestItemsView list(store.viewStore());
    SinceLastTimeBar strip(store.viewStore());
    QMainWindow window;
    ExplorerMenuBar menus(
        *window.menuBar(), store.viewStore(),
        [&store] { return std::optional(ExplorerFocusedValue::of(store.viewStore(), &store)); }, {});
    // Taken after construction, so the first builds do not count and a reported difference of 0
    // means that no hover caused a rebuild.
    const int legendBuilds = legend.rebuildCount();
    const int listBuilds = list.rebuildCount();
    int64_t hovers = 0;
    for (auto _ : state) {
        // The pointer moves one pixel right and seven down per pass, wrapping at the map's edges:
        // pass 100 is at (100, 60), since 700 % 640 is 60.
        const double x = double(hovers % 1040);
        const double y = double((hovers * 7) % 640);
        store.state.pointer = Point{x, y};
        // State is written directly, not through reduce, so the time holds this path lookup and
        // the observers that changed() runs before it returns.
        store.state.itemPath = store.state.pathAt(store.state.pointer);
        store.changed();
        ++hovers;
    }
    state.counters["hovers"] = double(hovers);
    state.counters["legendRebuilds"] = legend.rebuildCount() - legendBuilds;
    state.counters["listRebuilds"] = list.rebuildCount() - listBuilds;
}

constexpr int rowsShown = 50;

void BM_LargestListRepaint50Rows(benchmark::State& state) {
    BenchStore store(listedState());
    LargestItemsView view(store.viewStore());
    view.resize(300, 60);
    // The distance between two row tops includes any gap between rows. It needs at least two rows
    // in the model.
    const int rowHeight = view.rowRect(1).top() - view.rowRect(0).top();
    view.resize(300, rowHeight * rowsShown + 80);
    view.show();
    // Handles the events pending after show(), so the size read for the frame below is the settled
    // one.
    QApplication::processEvents();
    QWidget* rows = view.list();
    QImage frame(rows->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Paints at once into the image; update() would only schedule a repaint.
        rows->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["rows"] = double(view.model().rows.size());
    // Worked out from the sizes, not counted while painting: whole rows that fit, capped by the
    // rows there are. With rows 40 high, a height of 2039 gives 50.
    state.counters["rowsPainted"] = double(std::min<int>(int(view.model().rows.size()), rows->height() / rowHeight));
}

// The peer: the same names and sizes in a plain QListWidget of two-line items.
void BM_QListWidgetRepaint50Rows(benchmark::State& state) {
    BenchStore store(listedState());
    // Never shown or painted here; it only supplies the row texts.
    LargestItemsView view(store.viewStore());
    QListWidget list;
    for (const auto& row : view.model().rows) {
        // front() on an empty list is undefined, so such a row gets an empty second line and stays
        // two lines high.
        const QString location = row.locationCandidates.empty() ? QString() : row.locationCandidates.front();
        list.addItem(row.name + QStringLiteral("    ") + row.sizeText + u'\n' + location);
    }
    list.resize(300, 60);
    const int rowHeight = list.visualItemRect(list.item(1)).top() - list.visualItemRect(list.item(0)).top();
    list.resize(300, rowHeight * rowsShown + 4);
    list.show();
    QApplication::processEvents();
    // Items are painted on the viewport, so rendering it leaves out the list's frame and scroll
    // bars.
    QWidget* rows = list.viewport();
    QImage frame(rows->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        rows->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["rows"] = double(list.count());
}

// With a fixed 1000 passes, each run follows the same path and x stays below 1040.
BENCHMARK(BM_MapHoverThroughThePanels)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargestListRepaint50Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QListWidgetRepaint50Rows)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ormivale

int main(int argc, char** argv) { return ormivale::runQtBenchmarks<QApplication>(argc, argv); }
