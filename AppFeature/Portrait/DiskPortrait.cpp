/*
 * Holds the fixed measurements of the three portrait shapes and their names. The canvas size is
 * read from the same row as the other metrics, so the two cannot disagree.
 */
#include "AppFeature/Portrait/DiskPortrait.hpp"

namespace ormivale {

const DiskPortrait::Metrics& DiskPortrait::metrics(Format format) {
    // Values follow the field order of `Metrics`, so reordering its fields silently changes every
    // row.
    static constexpr Metrics wide{1200, 630, 48, 22, 48, 17, 19, 44, 1};
    static constexpr Metrics tall{1080, 1350, 64, 30, 80, 24, 26, 56, 2};
    static constexpr Metrics story{1080, 1920, 72, 36, 100, 28, 32, 72, 2};
    switch (format) {
    case Format::wide: return wide;
    case Format::tall: return tall;
    case Format::story: return story;
    }
    // Reached only by a value outside the enum.
    return wide;
}

QSizeF DiskPortrait::canvasSize(Format format) {
    const Metrics& m = metrics(format);
    return {m.width, m.height};
}

const char* formatName(DiskPortrait::Format format) {
    switch (format) {
    case DiskPortrait::Format::wide: return "Wide";
    case DiskPortrait::Format::tall: return "Tall";
    case DiskPortrait::Format::story: return "Story";
    }
    return "Wide";
}

} // namespace ormivale
