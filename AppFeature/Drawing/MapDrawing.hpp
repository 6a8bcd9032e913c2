#pragma once

#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Drawing/MapScene.hpp"
#include "AppFeature/Drawing/MapTextMeasurer.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"

#include <QColor>
#include <QSizeF>

#include <optional>
#include <vector>

class QPainter;

namespace ormivale {

class ItemSet;
class ScanChanges;
class TreemapGeometry;

// One drawing of a laid-out treemap: the zoomed folder of the map, or a portrait's folder.
// Built anew whenever what it shows changes; it keeps nothing between paints. The geometry,
// search results and comparison are borrowed for the duration of a paint.
struct MapDrawing {
    std::optional<FileNode> node;              // the folder the layout was made from
    const TreemapGeometry* geometry = nullptr; // its layout, in layout coordinates
    QSizeF scale{1, 1};                        // layout to view coordinates
    const ItemSet* highlightedItems = nullptr; // search results; none dims nothing
    std::vector<int> zoomPath;                 // `node`'s index path from the set's root
    const ScanChanges* changes = nullptr;      // colours cells by change instead of kind
    bool showsLabels = false;
    bool marksSmallerItems = false;

    // What the drawing paints; empty without a node or a geometry.
    MapScene scene(Appearance appearance, const MapTextMeasurer& measurer) const;

    // Builds the scene with the real fonts and paints it.
    void paint(QPainter& painter, Appearance appearance, const QColor& accent) const;
};

} // namespace ormivale
