// The disk portrait: PNG of each shape from a large tree, cold (shares, layout and map made
// anew) and with its parts kept, against encoding a blank image of the same size (the floor any
// PNG export pays); and the sheet's preview redrawn at its scale from kept parts.
#include "QtBenchmarks.hpp"
#include "AppFeature/Portrait/DiskPortraitRenderer.hpp"
#include "AppFeature/Portrait/DiskPortraitSheet.hpp"
#include "GeneratedMapTree.hpp"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace ormivale {
namespace {

const FileNode& tree() {
    static const FileNode root = bench::makeTree(100'000);
    return root;
}

DiskPortraitImage imageOf(DiskPortrait::Format format) {
    PortraitSubject subject{tree(), "What this folder is made of", "Mar 5, 2024", std::nullopt, PortraitSubject::Scope::folder};
    return {subject, format, Appearance::dark, false};
}

DiskPortrait::Format formatOf(const benchmark::State& state) {
    return DiskPortrait::allFormats[static_cast<size_t>(state.range(0))];
}

// The process's peak resident memory: run one benchmark alone to read it for that one.
double peakMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1e3;
}

void BM_PortraitPNGCold(benchmark::State& state) {
    const auto image = imageOf(formatOf(state));
    size_t bytes = 0;
    for (auto _ : state) {
        DiskPortraitRenderer renderer;
        const auto png = renderer.png(image);
        bytes = png ? size_t(png->size()) : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pngMB"] = double(bytes) / 1e6;
    state.counters["peakMB"] = peakMB();
}

void BM_PortraitPNGKeptParts(benchmark::State& state) {
    const auto image = imageOf(formatOf(state));
    DiskPortraitRenderer renderer;
    renderer.png(image);
    for (auto _ : state) benchmark::DoNotOptimize(renderer.png(image));
}

void BM_BlankPNGOfTheSameSize(benchmark::State& state) {
    const QSizeF canvas = DiskPortrait::canvasSize(formatOf(state)) * DiskPortrait::pngScale;
    QImage blank(canvas.toSize(), QImage::Format_RGB32);
    blank.fill(QColor(0x262C38));
    for (auto _ : state) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        blank.save(&buffer, "PNG");
        benchmark::DoNotOptimize(data);
    }
}

void BM_PreviewRepaintKeptParts(benchmark::State& state) {
    const auto format = formatOf(state);
    const auto image = imageOf(format);
    DiskPortraitRenderer renderer;
    renderer.render(image, DiskPortraitSheet::previewScale(format));
    for (auto _ : state) benchmark::DoNotOptimize(renderer.render(image, DiskPortraitSheet::previewScale(format)));
}

// 0 wide, 1 tall, 2 story.
BENCHMARK(BM_PortraitPNGCold)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PortraitPNGKeptParts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlankPNGOfTheSameSize)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewRepaintKeptParts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ormivale

int main(int argc, char** argv) { return ormivale::runQtBenchmarks<QGuiApplication>(argc, argv); }
