#pragma once

#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Drawing/KindBands.hpp"
#include "AppFeature/Drawing/MapScene.hpp"
#include "AppFeature/Drawing/MapTextMeasurer.hpp"

#include <QString>

#include <optional>
#include <vector>

namespace ormivale {

// Collects one drawing of the map from the layout's walks: folders first, then cells, then
// matches. It asks for the costly facts (kind totals, names, size texts) only for the cells
// that show them.
class MapSceneBuilder {
public:
    struct Options {
        QRectF bounds;      // layout coordinates
        QSizeF scale{1, 1}; // layout to view
        bool hasChanges = false;
        bool showsLabels = false;
        bool marksSmallerItems = false;
        Appearance appearance = Appearance::light;
    };

    enum class CellShape { file, folder, smallerItems };

    struct CellNeeds {
        bool isDimmed = false;
        // Call addKindBands: a folder drawn as one cell, large enough, without a comparison.
        bool kindBands = false;
        // Call addCellLabel: an item cell large enough for a label, while labels show.
        bool label = false;
    };

    MapSceneBuilder(const Options& options, const MapTextMeasurer& measurer);

    bool showsLabels() const { return options_.showsLabels; }

    // A laid-out folder of depth 1 or more. All folders come before the cells, both in pre-order.
    void addFolder(const QRectF& frame, int depth);
    // The header of a folder chain, outermost name first; only while labels show.
    void addHeaderLabel(const QRectF& header, const std::vector<QString>& chainNames, const QString& size);

    // One drawn cell. `colourIndex` is a kind's raw value, or a change step's with a comparison;
    // `isHighlighted` is false for cells a search pushes back (true when nothing is searched).
    CellNeeds addCell(const QRectF& frame, CellShape shape, int colourIndex, bool isHighlighted);
    void addKindBands(const QRectF& frame, const KindBytes& bytes, bool isDimmed);
    void addCellLabel(const QRectF& frame, const QString& name, const QString& size, bool isDimmed);

    // A drawn cell that matches the search, and a folder whose matches are too small to draw.
    void addMatch(const QRectF& frame);
    void addHiddenMatchFolder(const QRectF& frame);

    void setFreeSpace(const QRectF& frame, const QString& size);

    MapScene finish() &&;

    // Cell insets leave a gap of up to 0.5 on each side.
    static QRectF innerRect(const QRectF& cell);

private:
    QRectF toView(const QRectF& rect) const;
    // What lies beneath a cell: the tint of its innermost folder, or the folder edge.
    size_t backgroundOf(const QRectF& cell);
    void addOutline(const QRectF& view);

    Options options_;
    const MapTextMeasurer& measurer_;
    MapScene scene_;
    size_t colourCount_;
    struct FolderFrame {
        QRectF frame;
        size_t tint; // 1 to 4
    };
    std::vector<FolderFrame> folders_;
    size_t nextFolder_ = 0;
    std::vector<FolderFrame> enclosing_;
};

} // namespace ormivale
