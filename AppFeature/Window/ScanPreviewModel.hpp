#pragma once

#include "AppFeature/Text/TextLocale.hpp"
#include "OrmivaleCore/Geometry/Rect.hpp"
#include "OrmivaleCore/Scanning/ScanProgress.hpp"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ormivale {

// One rectangle of the live picture of a running scan: a top-level item counted so far, or all
// the other bytes counted.
struct ScanPreviewCell {
    struct ID {
        bool isEverythingElse = false;
        int64_t item = 0; // the item's position in the scanned folder's listing
        bool operator==(const ID&) const = default;
        static ID everythingElse() { return {true, 0}; }
        static ID of(int64_t index) { return {false, index}; }
    };
    ID id;
    std::string name;
    int64_t byteCount = 0;
    bool isFinished = false;
    Rect frame;
    bool operator==(const ScanPreviewCell&) const = default;
};

// The cells laid out in `bounds`, in the progress's order with everything else last; items too
// small to see are left out.
std::vector<ScanPreviewCell> previewCells(const ScanProgress& progress, const Rect& bounds);

// A cell's label, when the cell is large enough for one: the first of each line's texts that fits.
struct ScanPreviewLabel {
    std::vector<QString> names; // tried in order
    std::vector<QString> sizes;
    bool operator==(const ScanPreviewLabel&) const = default;
};
std::optional<ScanPreviewLabel> previewLabel(const ScanPreviewCell& cell, const TextLocale& locale = {});
// The inset that leaves a hairline between neighbours, less between tiny ones.
double previewCellInset(const Rect& frame);
// How strongly a cell is filled with the accent colour.
double previewCellOpacity(bool isFinished, bool isDark);
// What assistive technology reads: the first three items with their sizes.
QString previewAccessibilityValue(const ScanProgress& progress, const TextLocale& locale = {});

} // namespace ormivale
