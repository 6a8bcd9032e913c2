#pragma once

#include "OrmivaleCore/Geometry/Rect.hpp"

#include <optional>

namespace ormivale {

// How a treemap separates folders and gathers small items. `readable` is the map's style;
// `plain` draws bare areas.
struct TreemapStyle {
    // Inset of a folder's contents from its frame; on top the header band replaces it.
    double folderBorder = 0;
    // Height of a folder's header band; 0 means folders have no header.
    double headerHeight = 0;
    // A folder frame gets a header only when it is at least this wide and this high.
    Size minimumHeaderSize;
    // A child whose share of its folder's contents area is below this joins the smaller-items
    // cell; 0 switches grouping off.
    double minimumCellArea = 0;
    // A child whose shorter side comes out below this joins the smaller-items cell too; 0
    // switches this test off.
    double minimumCellSide = 0;

    static const TreemapStyle readable;
    static const TreemapStyle plain;

    // The header band of a folder frame, when the style and the frame's size give it one.
    std::optional<Rect> headerFrame(const Rect& frame) const;
    // Where a folder's children go: inside the border and below the header; the zero rectangle
    // when nothing is left.
    Rect contentsFrame(const Rect& frame) const;

    bool operator==(const TreemapStyle&) const = default;
};

inline const TreemapStyle TreemapStyle::readable{1, 16, {80, 46}, 36, 2};
inline const TreemapStyle TreemapStyle::plain{0, 0, {0, 0}, 0, 0};

} // namespace ormivale
