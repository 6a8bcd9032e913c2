// Building and painting map scenes of many cells into an offscreen 1040 × 680 image.
#include "QtBenchmarks.hpp"
#include "AppFeature/Drawing/ChangeStep.hpp"
#include "AppFeature/Drawing/FontMapTextMeasurer.hpp"
#include "AppFeature/Drawing/MapSceneBuilder.hpp"
#include "AppFeature/Drawing/MapScenePainter.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace ormivale {
namespace {

// One cell with the values for all modes at once, so a single fixture can serve any of them:
// buildScene takes its colour from either kind or change, and looks at isMatch only when
// searching.
struct Cell {
    QRectF frame;
    MapSceneBuilder::CellShape shape;
    int kind;
    int change;
    bool isMatch;
};

struct Folder {
    QRectF frame;
    QRectF header;
};

struct Fixture {
    std::vector<Folder> folders;
    std::vector<Cell> cells;
};

// A map shaped like a real one: 100 folders, each with one large item taking a third of it and
// many small cells, every tenth of them a group of smaller items.
Fixture makeFixture(int cellCount) {
    Fixture fixture;
    std::mt19937 random(7);
    const int folderColumns = 10;
    const int folderRows = 10;
    const double folderWidth = 1040.0 / folderColumns;
    const double folderHeight = 680.0 / folderRows;
    const int perFolder = cellCount / (folderColumns * folderRows);
    for (int row = 0; row < folderRows; ++row) {
        for (int column = 0; column < folderColumns; ++column) {
            const QRectF frame(column * folderWidth, row * folderHeight, folderWidth, folderHeight);
            fixture.folders.push_back({frame, QRectF(frame.x(), frame.y(), frame.width(), 16)});
            // Keeps the cells below the 16-unit header and one unit inside the folder's other
            // edges.
            const QRectF contents = frame.adjusted(1, 16, -1, -1);
            const QRectF large(contents.x(), contents.y(), contents.width() / 2, contents.height());
            fixture.cells.push_back({large, MapSceneBuilder::CellShape::file, int(random() % 11), int(random() % 8), false});
            const QRectF rest = contents.adjusted(contents.width() / 2, 0, 0, 0);
            const int small = perFolder - 1;
            // Picks the column count that makes the small cells nearly square. With 10,000 cells,
            // 99 small ones share an area of 51 by 51, so the root of 99 rounds up to 10 columns,
            // and 10 rows of cells 5.1 by 5.1 follow. The lower bound of 1 matters when a folder
            // has no small cells, since columns is a divisor below.
            const int columns = std::max(1, int(std::ceil(std::sqrt(small * rest.width() / rest.height()))));
            // Rounds up, so a partly filled last row still gets its height: 499 cells in 23
            // columns need 22 rows.
            const int rows = (small + columns - 1) / columns;
            const double width = rest.width() / columns;
            const double height = rest.height() / rows;
            for (int index = 0; index < small; ++index) {
                const QRectF cell(rest.x() + (index % columns) * width, rest.y() + (index / columns) * height, width, height);
                const auto shape = index % 10 == 9 ? MapSceneBuilder::CellShape::smallerItems : MapSceneBuilder::CellShape::file;
                // Braces evaluate their parts from left to right, so the draws for kind, change
                // and match come in a fixed order and the fixed seed gives the same fixture on
                // every run. About one cell in 50 is a match.
                fixture.cells.push_back({cell, shape, int(random() % 11), int(random() % 8), random() % 50 == 0});
            }
        }
    }
    return fixture;
}

enum class Mode { kinds, search, changes };

// Replays the fixture into a new builder, folders first and then cells. The mode decides the
// colour index, whether cells can fail to match, and whether matches are added on top.
MapScene buildScene(const Fixture& fixture, Mode mode, const MapTextMeasurer& measurer) {
    MapSceneBuilder::Options options;
    options.bounds = QRectF(0, 0, 1040, 680);
    options.hasChanges = mode == Mode::changes;
    options.showsLabels = true;
    options.marksSmallerItems = true;
    MapSceneBuilder builder(options, measurer);
    for (const Folder& folder : fixture.folders) {
        builder.addFolder(folder.frame, 1);
        builder.addHeaderLabel(folder.header, {QStringLiteral("Folder"), QStringLiteral("Inner")}, QStringLiteral("12.3 GB"));
    }
    for (const Cell& cell : fixture.cells) {
        const int colour = mode == Mode::changes ? cell.change : cell.kind;
        // Outside a search each cell is passed as matching. The answer says whether the cell wants
        // a label, so label text is handed over only for those that do, along with the dimming the
        // builder chose.
        const auto needs = builder.addCell(cell.frame, cell.shape, colour, mode != Mode::search || cell.isMatch);
        if (needs.label) {
            builder.addCellLabel(cell.frame, QStringLiteral("Quarterly Report Final.pdf"), QStringLiteral("1.2 GB"),
                                 needs.isDimmed);
        }
        if (mode == Mode::search && cell.isMatch) builder.addMatch(cell.frame);
    }
    // Finishing consumes the builder, which is why it is cast to an rvalue; it must not be used
    // after this.
    return std::move(builder).finish();
}

void paintScene(const MapScene& scene, QImage& image) {
    QPainter painter(&image);
    MapScenePainter::paint(painter, scene, Appearance::light, QColor(10, 100, 230));
    // The painter is ended before the pixels are handed to DoNotOptimize, so the drawing is
    // complete by then and cannot be optimized away.
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
}

// Each round builds a new scene and paints it; the fixture, the measurer and the image are made
// once beforehand, so their cost stays out of the time.
void buildAndPaint(benchmark::State& state, Mode mode) {
    const Fixture fixture = makeFixture(int(state.range(0)));
    const FontMapTextMeasurer measurer;
    QImage image(1040, 680, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) paintScene(buildScene(fixture, mode, measurer), image);
    // Reports the cells really made, since the share per folder is rounded down: 10,000 gives 100
    // in each of 100 folders, and 10,050 would give the same.
    state.counters["cells"] = double(fixture.cells.size());
}

void buildOnly(benchmark::State& state, Mode mode) {
    const Fixture fixture = makeFixture(int(state.range(0)));
    const FontMapTextMeasurer measurer;
    // No painting reads the scene here, so it is passed to DoNotOptimize to keep the build from
    // being dropped.
    for (auto _ : state) benchmark::DoNotOptimize(buildScene(fixture, mode, measurer));
}

void paintOnly(benchmark::State& state, Mode mode) {
    const Fixture fixture = makeFixture(int(state.range(0)));
    const FontMapTextMeasurer measurer;
    // Built once before the loop, so the rounds measure painting alone.
    const MapScene scene = buildScene(fixture, mode, measurer);
    QImage image(1040, 680, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) paintScene(scene, image);
}

void BM_BuildAndPaintByKind(benchmark::State& state) { buildAndPaint(state, Mode::kinds); }
void BM_BuildAndPaintWithSearch(benchmark::State& state) { buildAndPaint(state, Mode::search); }
void BM_BuildAndPaintWithChanges(benchmark::State& state) { buildAndPaint(state, Mode::changes); }
void BM_BuildWithSearch(benchmark::State& state) { buildOnly(state, Mode::search); }
void BM_PaintWithSearch(benchmark::State& state) { paintOnly(state, Mode::search); }

BENCHMARK(BM_BuildAndPaintByKind)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndPaintWithSearch)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAndPaintWithChanges)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildWithSearch)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWithSearch)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ormivale

// Fonts need a QGuiApplication, and since no widget is made here, a QApplication is not required.
int main(int argc, char** argv) { return ormivale::runQtBenchmarks<QGuiApplication>(argc, argv); }
