/*
 * Turns a laid-out treemap into a scene and paints it. scene() feeds a MapSceneBuilder step by
 * step: folders with their header labels, then cells, then search marks, then free space. One cell
 * callback serves drawings with and without search results, so both colour and label cells by the
 * same rules. paint() builds the scene with a real-font measurer and hands it to the painter.
 */
#include "AppFeature/Drawing/MapDrawing.hpp"

#include "AppFeature/Drawing/ChangeStep.hpp"
#include "AppFeature/Drawing/FontMapTextMeasurer.hpp"
#include "AppFeature/Drawing/MapSceneBuilder.hpp"
#include "AppFeature/Drawing/MapScenePainter.hpp"
#include "AppFeature/Text/DisplayText.hpp"
#include "OrmivaleCore/Comparison/ScanChanges.hpp"
#include "OrmivaleCore/Search/ItemSet.hpp"
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"
#include "OrmivaleCore/Treemap/TreemapGeometry.hpp"

namespace ormivale {

namespace {

QRectF qRect(const Rect& rect) { return {rect.minX(), rect.minY(), rect.width(), rect.height()}; }

// Starts from zeros, so a kind missing from the map counts as 0 bytes.
KindBytes kindBytes(const std::map<FileKind, int64_t>& totals) {
    KindBytes bytes{};
    for (const auto& [kind, count] : totals) bytes[rawValue(kind)] = count;
    return bytes;
}

QString sizeText(int64_t bytes) { return QString::fromStdString(FileSizeFormatStyle::file().format(bytes)); }

// The step's raw value is the colour index: growth by 150,000,000 bytes gives 5.
int changeIndex(const ScanChanges::Change& change) { return rawValue(changeStep(change)); }

} // namespace

MapScene MapDrawing::scene(Appearance appearance, const MapTextMeasurer& measurer) const {
    if (!node || !geometry) return {};
    MapSceneBuilder::Options options;
    options.bounds = qRect(geometry->bounds());
    options.scale = scale;
    // Must agree with the choice of colour in addCell below, where an index is a change step if
    // there are changes and a file kind otherwise.
    options.hasChanges = changes != nullptr;
    options.showsLabels = showsLabels;
    options.marksSmallerItems = marksSmallerItems;
    options.appearance = appearance;
    MapSceneBuilder builder(options, measurer);

    geometry->forEachFolder(*node, [&](std::span<const FileNode> nodes, const Rect& frame,
                                       const std::optional<Rect>& header, int depth) {
        builder.addFolder(qRect(frame), depth);
        // The span can hold several folders that share one frame and header. Their names are
        // passed on in order and the size is that of the first, so the span must not be empty
        // here.
        if (header && builder.showsLabels()) {
            std::vector<QString> names;
            names.reserve(nodes.size());
            for (const FileNode& folder : nodes) names.push_back(displayText(folder.nameBytes()));
            builder.addHeaderLabel(qRect(*header), names, sizeText(nodes.front().size()));
        }
    });

    const auto addCell = [&](const TreemapCell& cell, const Rect& frame, bool isHighlighted) {
        const QRectF rect = qRect(frame);
        if (const FileNode* item = cell.itemNode()) {
            const int colour = changes ? changeIndex(changes->change(*item)) : rawValue(item->kind());
            const auto shape = item->isDirectory() ? MapSceneBuilder::CellShape::folder : MapSceneBuilder::CellShape::file;
            // The builder answers what the cell still needs, so kind totals, display names and
            // size texts are prepared only for cells that use them.
            const auto needs = builder.addCell(rect, shape, colour, isHighlighted);
            if (needs.kindBands) builder.addKindBands(rect, kindBytes(item->kindTotals()), needs.isDimmed);
            if (needs.label) builder.addCellLabel(rect, displayText(item->nameBytes()), sizeText(item->size()), needs.isDimmed);
        } else if (const auto* group = cell.smallerItemsCell()) {
            // A group of smaller items has no node of its own, so its change is looked up by the
            // folder it is in and the index it starts from. The builder's answer is ignored:
            // groups get neither bands nor a label.
            const int colour = changes ? changeIndex(changes->change(group->in, group->from)) : rawValue(group->kind);
            builder.addCell(rect, MapSceneBuilder::CellShape::smallerItems, colour, isHighlighted);
        }
    };
    if (highlightedItems) {
        // The call adds the cells at once, but the frames it returns are held back until the
        // matches are added, so the marks for hidden matches reach the builder last.
        const std::vector<Rect> hiddenMatches = geometry->forEachCell(
            *node, zoomPath, *highlightedItems,
            [&](const TreemapCell& cell, const Rect& frame, bool isHighlighted) { addCell(cell, frame, isHighlighted); });
        geometry->forEachMatch(*node, zoomPath, *highlightedItems, [&](const Rect& frame) { builder.addMatch(qRect(frame)); });
        for (const Rect& frame : hiddenMatches) builder.addHiddenMatchFolder(qRect(frame));
    } else {
        // Without search results each cell is passed as highlighted, so none is dimmed.
        geometry->forEachCell(*node, [&](const TreemapCell& cell, const Rect& frame) { addCell(cell, frame, true); });
    }
    if (const auto& frame = geometry->freeSpaceFrame()) builder.setFreeSpace(qRect(*frame), sizeText(geometry->freeSpace()));
    // finish() is called on an rvalue, so the builder must not be used after this.
    return std::move(builder).finish();
}

void MapDrawing::paint(QPainter& painter, Appearance appearance, const QColor& accent) const {
    if (!node || !geometry) return;
    // Made anew for each paint, so a changed application font takes effect at the next one.
    const FontMapTextMeasurer measurer;
    MapScenePainter::paint(painter, scene(appearance, measurer), appearance, accent);
}

} // namespace ormivale
