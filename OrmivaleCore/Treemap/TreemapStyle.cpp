/*
 * Divides a folder's frame into a header band and the area left for its children, both decided by
 * one shared size test so that the two always agree.
 */
#include "OrmivaleCore/Treemap/TreemapStyle.hpp"

namespace ormivale {

namespace {
bool hasHeader(const TreemapStyle& style, const Rect& frame) {
    return style.headerHeight > 0 && frame.width() >= style.minimumHeaderSize.width &&
           frame.height() >= style.minimumHeaderSize.height;
}
} // namespace

std::optional<Rect> TreemapStyle::headerFrame(const Rect& frame) const {
    if (!hasHeader(*this, frame)) return std::nullopt;
    return Rect(frame.minX(), frame.minY(), frame.width(), headerHeight);
}

Rect TreemapStyle::contentsFrame(const Rect& frame) const {
    const Rect inset = frame.insetBy(folderBorder, folderBorder);
    if (inset.isNull()) return Rect();
    double top = inset.minY();
    double height = inset.height();
    if (hasHeader(*this, frame)) {
        // The header band takes the place of the top border.
        top = frame.minY() + headerHeight;
        // The bottom border still applies: with `readable`, a 100 by 50 frame at the origin gives
        // top 16 and height 50 - 1 - 16 = 33.
        height = (frame.maxY() - folderBorder) - top;
    }
    if (!(inset.width() > 0) || !(height > 0)) return Rect();
    return Rect(inset.minX(), top, inset.width(), height);
}

} // namespace ormivale
