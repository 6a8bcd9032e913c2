/*
 * Draws the explorer's treemap into one image and keeps it for the next frames. A request first
 * gathers what the picture depends on into a Key; if that matches the stored Key, the kept image
 * goes back untouched. Otherwise the image is filled, painted through mapCanvasDrawing() and
 * stored with the new Key.
 */
#include "AppFeature/Map/MapCanvas.hpp"

#include <QPainter>

namespace ormivale {

MapDrawing mapCanvasDrawing(const Explorer::State& state) {
    MapDrawing drawing;
    drawing.node = state.zoomedNode();
    drawing.geometry = state.geometry ? &state.geometry->value() : nullptr;
    const Size scale = state.geometryScale();
    drawing.scale = QSizeF(scale.width, scale.height);
    drawing.highlightedItems = state.searchResults ? &state.searchResults->value() : nullptr;
    drawing.zoomPath = state.zoomPath;
    // mapChanges() hands out a copy of the shared handle; the comparison it points to is held by
    // the state itself, so the pointer stays valid as long as the state.
    const auto changes = state.mapChanges();
    drawing.changes = changes ? &changes->value() : nullptr;
    drawing.showsLabels = true;
    drawing.marksSmallerItems = true;
    return drawing;
}

// What the picture shows. Shared values are kept by handle, so an address compared here can
// never be reused by a newer value while the key holds the old one.
struct MapCanvas::Key {
    std::optional<FileNode> root;
    std::optional<SharedConst<TreemapGeometry>> geometry;
    std::optional<SharedConst<ItemSet>> searchResults;
    std::optional<SharedConst<ScanChanges>> changes;
    IndexPath zoomPath;
    Size mapSize;
    QSize size;
    qreal devicePixelRatio = 1;
    Appearance appearance = Appearance::light;
    // Colours are compared as 8-bit RGBA, so a difference finer than that does not cause a redraw.
    QRgb accent = 0;
    QRgb background = 0;

    // The values are given by position, so their order must follow the fields above.
    static Key of(const Explorer::State& state, QSize size, qreal devicePixelRatio, Appearance appearance,
                  const QColor& accent, const QColor& background) {
        return Key{state.root,    state.geometry,   state.searchResults, state.mapChanges(), state.zoomPath, state.mapSize,
                   size,          devicePixelRatio, appearance,          accent.rgba(),      background.rgba()};
    }

    // Shared values match by identity, not content: an equal layout held in a new object still
    // redraws, but no comparison walks through its cells. Two absent values match, and one absent
    // value fails before either is dereferenced.
    bool matches(const Key& other) const {
        const auto sameObject = [](const auto& a, const auto& b) {
            return a.has_value() == b.has_value() && (!a || a->isSameObject(*b));
        };
        const bool sameRoot = root.has_value() == other.root.has_value() && (!root || root->isIdentical(*other.root));
        return sameRoot && sameObject(geometry, other.geometry) && sameObject(searchResults, other.searchResults) &&
               sameObject(changes, other.changes) && zoomPath == other.zoomPath && mapSize == other.mapSize &&
               size == other.size && devicePixelRatio == other.devicePixelRatio && appearance == other.appearance &&
               accent == other.accent && background == other.background;
    }
};

MapCanvas::MapCanvas() = default;
// Defined here because unique_ptr needs the complete Key to destroy it.
MapCanvas::~MapCanvas() = default;

const QImage& MapCanvas::image(const Explorer::State& state, QSize size, qreal devicePixelRatio,
                               Appearance appearance, const QColor& accent, const QColor& background) {
    Key key = Key::of(state, size, devicePixelRatio, appearance, accent, background);
    if (key_ && key_->matches(key)) return image_;
    // Rounded to whole device pixels: 333 × 200 at a ratio of 1.5 is 499.5 × 300, so the image is
    // 500 × 300.
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    if (image_.size() != pixels || image_.isNull()) image_ = QImage(pixels, QImage::Format_RGB32);
    // Set on every redraw, since the ratio can change while the pixel size stays: 200 × 100 at 2
    // and 400 × 200 at 1 share a buffer. It lets the painter work in logical pixels.
    image_.setDevicePixelRatio(devicePixelRatio);
    // A reused buffer still holds the previous picture.
    image_.fill(background);
    // An empty view gives a null image, which no painter can open; its key is stored all the same.
    if (!pixels.isEmpty()) {
        QPainter painter(&image_);
        painter.setRenderHint(QPainter::Antialiasing, false);
        mapCanvasDrawing(state).paint(painter, appearance, accent);
    }
    key_ = std::make_unique<Key>(std::move(key));
    ++renderCount_;
    return image_;
}

void MapCanvas::clear() {
    key_.reset();
    image_ = QImage();
}

} // namespace ormivale
