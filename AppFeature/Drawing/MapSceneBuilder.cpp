/*
 * Sorts the map's folders, cells, matches and free space into the lists of a MapScene, in layout
 * coordinates for fills and patterns and in view coordinates for outlines and texts. Folders must
 * all be added before the first cell, since the background under a dimmed cell is found by walking
 * the folder list in step with the cells. addCell returns what else the cell needs, and the caller
 * answers with addKindBands or addCellLabel before the next cell. finish hands the scene over and
 * ends the builder's use.
 */
#include "AppFeature/Drawing/MapSceneBuilder.hpp"

#include "AppFeature/Drawing/ChangeStep.hpp"
#include "AppFeature/Drawing/MapLabel.hpp"
#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Drawing/MapPatterns.hpp"

#include <QCoreApplication>

#include <algorithm>

namespace ormivale {

namespace {

constexpr double kindBandMinimumSide = 24; // view points
// Applies to single matching cells only; folders with hidden matches are outlined at any size.
constexpr double matchMinimumSide = 8;     // view points
constexpr double cellInset = 0.5;

} // namespace

// The options are copied, but the measurer is kept by reference and must outlive the builder. The
// fill lists get their full size here, so later code can index them directly.
MapSceneBuilder::MapSceneBuilder(const Options& options, const MapTextMeasurer& measurer)
    : options_(options), measurer_(measurer), colourCount_(options.hasChanges ? changeStepCount : fileKindCount) {
    scene_.colours = options.hasChanges ? MapScene::Colours::changes : MapScene::Colours::kinds;
    scene_.bounds = options.bounds;
    scene_.scale = options.scale;
    scene_.fills.resize(colourCount_);
    scene_.dimmedFills.resize(colourCount_ * MapScene::backgroundCount);
}

QRectF MapSceneBuilder::toView(const QRectF& rect) const {
    return {rect.x() * options_.scale.width(), rect.y() * options_.scale.height(), rect.width() * options_.scale.width(),
            rect.height() * options_.scale.height()};
}

QRectF MapSceneBuilder::innerRect(const QRectF& cell) {
    // An eighth of the shorter side, at most 0.5, so a small cell is not eaten up by its gap: a
    // cell 2 by 10 loses 0.25 on each side. The full 0.5 is reached at a side of 4.
    const double inset = std::min(std::min(cell.width(), cell.height()) * 0.125, cellInset);
    return cell.adjusted(inset, inset, -inset, -inset);
}

void MapSceneBuilder::addFolder(const QRectF& frame, int depth) {
    // Depth 6 gives tint 4, stored in list 3; tint 0 is left free to mean the folder edge.
    const size_t tint = size_t(std::clamp(depth, 1, int(scene_.tints.size())));
    scene_.tints[tint - 1].push_back(frame.adjusted(0.5, 0.5, -0.5, -0.5));
    // Keeps the frame without the inset, because backgroundOf tests cells against the folder's
    // full area.
    folders_.push_back({frame, tint});
}

// Folders and cells both come in pre-order, and a treemap's frames nest: every folder is an
// ancestor of the first cell after it, and cells are visited inside their folders. So a stack
// of the folders around the current cell follows the walk without any tree, as long as it is
// told of every cell, dimmed or not: a folder passed by unseen would stop it there.
size_t MapSceneBuilder::backgroundOf(const QRectF& cell) {
    // The centre is tested because neighbouring frames share edges, and a point on an edge counts
    // as contained.
    const QPointF centre = cell.center();
    while (!enclosing_.empty() && !enclosing_.back().frame.contains(centre)) enclosing_.pop_back();
    // nextFolder_ only moves forward. Asking again for the same cell changes nothing, but asking
    // for an earlier one may fail, as folders already popped do not come back.
    while (nextFolder_ < folders_.size() && folders_[nextFolder_].frame.contains(centre)) {
        enclosing_.push_back(folders_[nextFolder_++]);
    }
    return enclosing_.empty() ? 0 : enclosing_.back().tint;
}

void MapSceneBuilder::addHeaderLabel(const QRectF& header, const std::vector<QString>& chainNames, const QString& size) {
    if (!options_.showsLabels) return;
    const MapLabel label{MapLabel::headerNames(chainNames), size, header, true, false};
    // Placed in view coordinates, so the text is fitted to the size on screen.
    for (PlacedText& text : label.placed(toView(header), options_.appearance, measurer_)) {
        scene_.labels.push_back(std::move(text));
    }
}

MapSceneBuilder::CellNeeds MapSceneBuilder::addCell(const QRectF& frame, CellShape shape, int colourIndex,
                                                    bool isHighlighted) {
    // With a comparison, unchanged cells are dimmed even when highlighted, so that the changes
    // stand out.
    const bool recedes = options_.hasChanges && colourIndex == rawValue(ChangeStep::unchanged);
    const bool isDimmed = !isHighlighted || recedes;
    const size_t colour = size_t(std::clamp(colourIndex, 0, int(colourCount_) - 1));
    // The same rule as innerRect, worked out here because the ring test below needs the inset
    // itself.
    const double inset = std::min(std::min(frame.width(), frame.height()) * 0.125, cellInset);
    const QRectF inner = frame.adjusted(inset, inset, -inset, -inset);
    const double viewWidth = frame.width() * options_.scale.width();
    const double viewHeight = frame.height() * options_.scale.height();

    CellNeeds needs;
    needs.isDimmed = isDimmed;
    const size_t background = backgroundOf(frame);
    needs.kindBands = shape == CellShape::folder && !options_.hasChanges && viewWidth >= kindBandMinimumSide &&
                      viewHeight >= kindBandMinimumSide;
    // A cell that needs kind bands gets no fill here; addKindBands supplies it, so the caller must
    // act on the flag.
    if (!needs.kindBands) {
        if (isDimmed) scene_.dimmedFills[MapScene::dimmedIndex(colour, background)].push_back(inner);
        else scene_.fills[colour].push_back(inner);
    }
    // Only cells with both sides at least 4 have the full gap for a ring. The exact comparison
    // works because std::min returns cellInset itself once it is the smaller value.
    if (inset == cellInset && isDimmed) scene_.rings.push_back(frame);
    if (shape == CellShape::smallerItems && options_.marksSmallerItems) {
        // Laid across the map's bounds, not the cell, to keep the stripes of separate cells in
        // step.
        MapPatterns::appendDiagonals(options_.bounds, inner, scene_.stripes);
    }
    if (options_.hasChanges && colourIndex == rawValue(ChangeStep::added)) {
        MapPatterns::appendNewItemHatching(options_.bounds, inner, scene_.hatching[isDimmed ? 1 : 0]);
    }
    needs.label = options_.showsLabels && shape != CellShape::smallerItems && viewWidth >= MapLabel::minimumCellWidth &&
                  viewHeight >= MapLabel::minimumCellHeight;
    return needs;
}

// Pass the isDimmed that addCell returned. The lists are indexed by kind here, which fits only a
// builder without a comparison; addCell never asks for bands otherwise.
void MapSceneBuilder::addKindBands(const QRectF& frame, const KindBytes& bytes, bool isDimmed) {
    const size_t background = isDimmed ? backgroundOf(frame) : 0;
    for (const KindBand& band : KindBand::bands(bytes, innerRect(frame))) {
        if (isDimmed) scene_.dimmedFills[MapScene::dimmedIndex(rawValue(band.kind), background)].push_back(band.rect);
        else scene_.fills[rawValue(band.kind)].push_back(band.rect);
    }
}

void MapSceneBuilder::addCellLabel(const QRectF& frame, const QString& name, const QString& size, bool isDimmed) {
    const MapLabel label{{name}, size, frame, false, isDimmed};
    for (PlacedText& text : label.placed(toView(frame), options_.appearance, measurer_)) {
        scene_.labels.push_back(std::move(text));
    }
}

void MapSceneBuilder::addOutline(const QRectF& view) {
    // Leaves at least 1 point between the edges where the frame has it: a shorter side of 3 is
    // inset by 1, one of 10 by the full 1.5. That is half the painter's 3-wide halo, which then
    // stays inside the frame.
    const double inset = std::clamp((std::min(view.width(), view.height()) - 1) * 0.5, 0.0, 1.5);
    scene_.outlines.push_back(view.adjusted(inset, inset, -inset, -inset));
}

void MapSceneBuilder::addMatch(const QRectF& frame) {
    const QRectF view = toView(frame);
    if (view.width() >= matchMinimumSide && view.height() >= matchMinimumSide) addOutline(view);
}

void MapSceneBuilder::addHiddenMatchFolder(const QRectF& frame) { addOutline(toView(frame)); }

void MapSceneBuilder::setFreeSpace(const QRectF& frame, const QString& size) {
    MapScene::FreeSpace freeSpace;
    freeSpace.fill = frame.adjusted(0.5, 0.5, -0.5, -0.5);
    const QRectF view = toView(frame);
    // Serves as both inset and corner radius: a quarter of the shorter side, capped at 6.5 from a
    // side of 26 upwards.
    const double corner = std::min(std::min(view.width(), view.height()) * 0.25, 6.5);
    const QRectF outline = view.adjusted(corner, corner, -corner, -corner);
    freeSpace.outline = outline;
    freeSpace.cornerRadius = corner;

    const QColor color = MapPalette::secondaryText(options_.appearance);
    const QString caption = QCoreApplication::translate("MapDrawing", "available");
    const double amountWidth = measurer_.width(size, MapFont::freeSpaceAmount);
    const double captionWidth = measurer_.width(caption, MapFont::freeSpaceCaption);
    const double amountHeight = measurer_.height(MapFont::freeSpaceAmount);
    const double captionHeight = measurer_.height(MapFont::freeSpaceCaption);
    const QPointF centre = view.center();
    // Two lines need 8 points of room on each side: texts 90 and 60 wide need an outline at least
    // 106 wide.
    if (std::max(amountWidth, captionWidth) <= outline.width() - 16 &&
        outline.height() >= amountHeight + captionHeight + 16) {
        // Centres both lines as one block. Texts are placed by baseline, hence the added ascent.
        const double top = centre.y() - (amountHeight + captionHeight) / 2;
        freeSpace.texts = {
            {size, MapFont::freeSpaceAmount,
             QPointF(centre.x() - amountWidth / 2, top + measurer_.ascent(MapFont::freeSpaceAmount)), color},
            {caption, MapFont::freeSpaceCaption,
             QPointF(centre.x() - captionWidth / 2, top + amountHeight + measurer_.ascent(MapFont::freeSpaceCaption)),
             color},
        };
    } else {
        const QString line = QCoreApplication::translate("MapDrawing", "%1 available").arg(size);
        const double lineWidth = measurer_.width(line, MapFont::freeSpaceCaption);
        // One line makes do with 4 points at each end; if even that does not fit, the area keeps
        // its fill and outline without text.
        if (lineWidth <= outline.width() - 8 && outline.height() >= 20) {
            freeSpace.texts = {{line, MapFont::freeSpaceCaption,
                                QPointF(centre.x() - lineWidth / 2,
                                        centre.y() - captionHeight / 2 + measurer_.ascent(MapFont::freeSpaceCaption)),
                                color}};
        }
    }
    scene_.freeSpace = std::move(freeSpace);
}

// Callable only on an rvalue, as in std::move(builder).finish(), because the scene is moved out.
MapScene MapSceneBuilder::finish() && { return std::move(scene_); }

} // namespace ormivale
