/*
 * Turns scan progress into what the live picture shows: cells with frames, their labels and fills,
 * and a spoken summary. previewCells() lays the items out by size yet returns them in the order of
 * the progress; the other functions each work from one cell or from the progress, and nothing here
 * keeps state.
 */
#include "AppFeature/Window/ScanPreviewModel.hpp"

#include "AppFeature/Text/DisplayText.hpp"
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"
#include "OrmivaleCore/Treemap/TreemapLayout.hpp"

#include <QStringList>

#include <algorithm>
#include <numeric>

namespace ormivale {

std::vector<ScanPreviewCell> previewCells(const ScanProgress& progress, const Rect& bounds) {
    std::vector<ScanPreviewCell> cells;
    cells.reserve(progress.topLevelItems.size() + 1);
    for (const auto& item : progress.topLevelItems)
        cells.push_back({ScanPreviewCell::ID::of(item.index), item.name, item.byteCount, item.isFinished, Rect{}});
    // The remaining bytes count as unfinished for the whole scan, so this cell keeps the lighter
    // fill and the "so far" text.
    if (progress.otherTopLevelByteCount > 0)
        cells.push_back({ScanPreviewCell::ID::everythingElse(), "Everything else", progress.otherTopLevelByteCount,
                         false, Rect{}});
    if (bounds.width() <= 0 || bounds.height() <= 0) return {};

    std::vector<size_t> order(cells.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // The layout gets its values largest first, through positions rather than moved cells. Byte
    // counts 10, 30, 20 give the order 1, 2, 0, so the first frame goes to cell 1. Equal counts
    // keep their order and do not swap places between updates.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return cells[a].byteCount > cells[b].byteCount; });
    std::vector<double> values;
    values.reserve(order.size());
    for (const size_t position : order) values.push_back(double(std::max<int64_t>(0, cells[position].byteCount)));
    const std::vector<Rect> frames = TreemapLayout::squarify(values, bounds);
    for (size_t index = 0; index < order.size() && index < frames.size(); ++index) cells[order[index]].frame = frames[index];

    std::erase_if(cells, [](const ScanPreviewCell& cell) { return !TreemapLayout::isVisible(cell.frame); });
    return cells;
}

std::optional<ScanPreviewLabel> previewLabel(const ScanPreviewCell& cell, const TextLocale& locale) {
    if (cell.frame.width() < 64 || cell.frame.height() < 32) return std::nullopt;
    ScanPreviewLabel label;
    if (cell.id.isEverythingElse) label.names = {QStringLiteral("Everything else"), QStringLiteral("The rest")};
    else label.names = {displayText(cell.name)};
    const QString size = QString::fromStdString(FileSizeFormatStyle{false, locale.locale}.format(cell.byteCount));
    // A narrow cell drops "so far" before the size itself has to be cut.
    if (cell.isFinished) label.sizes = {size};
    else label.sizes = {size + QStringLiteral(" so far"), size};
    return label;
}

// The inset reaches its limit of 0.5 when the shorter side is 4; a side of 2 gets 0.25.
double previewCellInset(const Rect& frame) { return std::min(std::min(frame.width(), frame.height()) * 0.125, 0.5); }

double previewCellOpacity(bool isFinished, bool isDark) {
    if (isFinished) return isDark ? 0.28 : 0.55;
    return isDark ? 0.14 : 0.2;
}

QString previewAccessibilityValue(const ScanProgress& progress, const TextLocale& locale) {
    QStringList texts;
    // Takes the first three in the order of the progress, without sorting; with no items the text
    // is empty.
    for (size_t index = 0; index < progress.topLevelItems.size() && index < 3; ++index) {
        const auto& item = progress.topLevelItems[index];
        QString text = displayText(item.name) + QStringLiteral(", ") +
                       QString::fromStdString(FileSizeFormatStyle{false, locale.locale}.format(item.byteCount));
        if (!item.isFinished) text += QStringLiteral(" so far");
        texts.push_back(text);
    }
    return texts.join(QStringLiteral("; "));
}

} // namespace ormivale
