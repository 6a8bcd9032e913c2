#pragma once

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Drawing/MapDrawing.hpp"

#include <QColor>
#include <QImage>
#include <QSize>

#include <optional>

namespace ormivale {

// The explorer's treemap picture: the zoomed folder's layout, stretched to the view, with the
// search's dimming, the comparison's colours, labels and the stripes over smaller items. The
// drawing borrows the state's layout, results and changes; keep the state alive while using it.
MapDrawing mapCanvasDrawing(const Explorer::State& state);

// The map picture kept as one image of the view's size in device pixels. Painting it again is
// costly (every cell and label), so it is redrawn only when something it shows changes: the
// tree, the layout or its scale, the search results, the comparison, the view's size or pixel
// ratio, the appearance or the accent colour. Hover, selection and zoom frames draw over it.
class MapCanvas {
public:
    MapCanvas();
    ~MapCanvas();
    MapCanvas(const MapCanvas&) = delete;
    MapCanvas& operator=(const MapCanvas&) = delete;

    // The picture for `state` in a view of `size` logical pixels, opaque over `background`, so
    // that a frame copies it rather than blends it.
    const QImage& image(const Explorer::State& state, QSize size, qreal devicePixelRatio, Appearance appearance,
                        const QColor& accent, const QColor& background);
    // How many times the picture was drawn; tells a test or a benchmark that a frame reused it.
    int renderCount() const { return renderCount_; }
    // Forgets the picture, so the next request draws it again.
    void clear();

private:
    struct Key;
    std::unique_ptr<Key> key_;
    QImage image_;
    int renderCount_ = 0;
};

} // namespace ormivale
