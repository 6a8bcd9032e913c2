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
    Rect contents = frame.insetBy(folderBorder, folderBorder);
    if (hasHeader(*this, frame)) {
        const double top = frame.minY() + headerHeight;
        contents = Rect(contents.minX(), top, contents.width(), (frame.maxY() - folderBorder) - top);
    }
    if (contents.isNull() || !(contents.width() > 0) || !(contents.height() > 0) || contents.size.height <= 0) {
        return Rect();
    }
    return contents;
}

} // namespace ormivale
