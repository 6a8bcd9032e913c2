#pragma once

#include <QByteArray>
#include <QSizeF>

#include <array>
#include <optional>

namespace ormivale {

struct DiskPortraitImage;

// The disk portrait: a fixed-size picture of what a scanned place is made of, in one of three
// shapes, drawn with the map's own drawing and encoded as PNG.
struct DiskPortrait {
    enum class Format { wide, tall, story };
    static constexpr std::array<Format, 3> allFormats = {Format::wide, Format::tall, Format::story};

    // Every size of the image is a fixed fraction of these, one row per shape, in points.
    struct Metrics {
        double width = 0;
        double height = 0;
        double margin = 0;
        double title = 0;
        double headline = 0;
        double caption = 0;
        double row = 0;
        double mark = 0;
        int columns = 1;
    };
    static const Metrics& metrics(Format format);
    static QSizeF canvasSize(Format format);

    // Pixels per point of the encoded image.
    static constexpr double pngScale = 2;

    // The PNG of the image at `pngScale`; none when it cannot be drawn or encoded. Main thread.
    static std::optional<QByteArray> png(const DiskPortraitImage& image);
};

// The shape's name on its picker segment ("Wide", "Tall", "Story").
const char* formatName(DiskPortrait::Format format);

} // namespace ormivale
