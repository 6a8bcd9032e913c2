// Drawing real layouts: a tree of many files laid out as the map lays it out, then the scene
// built from the layout's walks and painted into an offscreen 1040 × 680 image.
#include "AppFeature/Map/MapDrawing.hpp"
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

const char* const extensions[] = {".mov", ".jpg", ".mp3", ".pdf", ".zip", ".dmg", ".cpp", ".plist", ".cache", ".bin"};

FileNode folder(const std::string& name, std::vector<FileNode> children) {
    FileNode::Description description;
    description.name = name;
    description.url = URL::fileURL("/b/" + name, true);
    description.isDirectory = true;
    description.children = std::move(children);
    return FileNode(description);
}

// About `fileCount` files in three levels of folders, sizes within about one order of magnitude, so that nearly every file gets a cell.
FileNode makeTree(int fileCount) {
    std::mt19937 random(11);
    std::lognormal_distribution<double> size(12, 0.6);
    const int outer = 40;
    const int inner = 25;
    const int perFolder = std::max(1, fileCount / (outer * inner));
    int made = 0;
    std::vector<FileNode> outers;
    for (int o = 0; o < outer; ++o) {
        std::vector<FileNode> inners;
        for (int i = 0; i < inner; ++i) {
            std::vector<FileNode> files;
            for (int f = 0; f < perFolder; ++f, ++made) {
                const std::string name = "file " + std::to_string(made) + extensions[made % 10];
                files.emplace_back(name, URL::fileURL("/b/" + name, false), false, int64_t(size(random)) + 1, false, false,
                                   false, std::nullopt, std::nullopt, std::vector<FileNode>{});
            }
            inners.push_back(folder("folder " + std::to_string(i), std::move(files)));
        }
        outers.push_back(folder("outer " + std::to_string(o), std::move(inners)));
    }
    return folder("b", std::move(outers));
}

void drawTree(benchmark::State& state, const TreemapStyle& style, bool searching) {
    const FileNode root = makeTree(int(state.range(0)));
    const TreemapGeometry geometry(root, Rect(0, 0, 1040, 680), std::nullopt, style, 0);
    const auto set = ItemSet::matching(root, [](const FileNode& node) { return node.name().ends_with(".pdf"); });
    int cells = 0;
    geometry.forEachCell(root, [&](const TreemapCell&, const Rect&) { ++cells; });
    QImage image(1040, 680, QImage::Format_ARGB32_Premultiplied);
    const MapDrawing drawing{root, &geometry, {1, 1}, searching ? &*set : nullptr, {}, nullptr, true, true};
    for (auto _ : state) {
        QPainter painter(&image);
        drawing.paint(painter, Appearance::light, QColor(10, 100, 230));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["cells"] = cells;
}

void BM_DrawTreePlain(benchmark::State& state) { drawTree(state, TreemapStyle::plain, false); }
void BM_DrawTreeReadable(benchmark::State& state) { drawTree(state, TreemapStyle::readable, false); }
void BM_DrawTreeReadableWithSearch(benchmark::State& state) { drawTree(state, TreemapStyle::readable, true); }

BENCHMARK(BM_DrawTreePlain)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawTreeReadable)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawTreeReadableWithSearch)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ormivale

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
