#pragma once

#include "AppFeature/Text/TextLocale.hpp"
#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Drawing/MapScene.hpp"
#include "AppFeature/Portrait/DiskPortraitImage.hpp"
#include "AppFeature/Portrait/KindShare.hpp"
#include "AppFeature/Portrait/PortraitLayout.hpp"
#include "AppFeature/Portrait/PortraitTextMeasurer.hpp"
#include "OrmivaleCore/Treemap/TreemapGeometry.hpp"

#include <QByteArray>
#include <QImage>

#include <array>
#include <list>
#include <memory>
#include <optional>

class QPainter;

namespace ormivale {

// Draws disk portraits. The costly parts of one (the kind shares, the layout, the map's
// geometry and its scene in each appearance) are kept for the last few subjects, shapes and
// changes flags, so the sheet's preview and its exports redraw without recounting or laying out
// the tree again. Main thread only.
class DiskPortraitRenderer {
public:
    struct Prepared {
        std::vector<KindShare> shares;
        PortraitLayout layout;
        std::optional<TreemapGeometry> geometry;
        std::array<std::optional<MapScene>, 2> scenes; // by appearance, made on first use
    };

    explicit DiskPortraitRenderer(std::unique_ptr<PortraitTextMeasurer> measurer = nullptr, TextLocale locale = {},
                                  size_t capacity = 6);

    // The parts of the image, prepared once per subject, shape and changes flag.
    const Prepared& prepare(const DiskPortraitImage& image);
    // Paints the image in canvas points from the painter's origin.
    void paint(QPainter& painter, const DiskPortraitImage& image);
    // The image at `scale` pixels per point; a null image when it cannot be allocated.
    QImage render(const DiskPortraitImage& image, double scale);
    // The image at twice its size in points, as PNG; none when it cannot be drawn or encoded.
    std::optional<QByteArray> png(const DiskPortraitImage& image);

    size_t cachedCount() const { return entries_.size(); }
    // Forgets every prepared subject, and with them the trees they hold.
    void clear() { entries_.clear(); }

    // The renderer the application's sheet and `DiskPortrait::png` share.
    static DiskPortraitRenderer& shared();

    // The map's style in a portrait of `size`: folder borders, no headers, small items gathered.
    static TreemapStyle mapStyle(QSizeF size);

private:
    struct Entry {
        DiskPortraitImage key; // appearance ignored
        Prepared prepared;
    };
    const MapScene* scene(Prepared& prepared, const DiskPortraitImage& image);

    std::unique_ptr<PortraitTextMeasurer> measurer_;
    TextLocale locale_;
    size_t capacity_;
    std::list<Entry> entries_; // most recent first
};

} // namespace ormivale
