/*
 * Draws portraits in two stages: `prepare` builds or finds the parts that do not depend on colour,
 * and `paint` adds the scene for the wanted appearance and hands both to the portrait painter.
 * `render` runs this on an image of a given scale, and `png` encodes the result. Prepared parts
 * live in a list ordered by last use, which every drawing reads and reorders.
 */
#include "AppFeature/Portrait/DiskPortraitRenderer.hpp"

#include "AppFeature/Drawing/FontMapTextMeasurer.hpp"
#include "AppFeature/Drawing/MapDrawing.hpp"
#include "AppFeature/Portrait/DiskPortrait.hpp"
#include "AppFeature/Portrait/PortraitPainter.hpp"

#include <QBuffer>
#include <QPainter>

namespace ormivale {

namespace {

// Two images are drawn from the same parts when they show the same tree object the same way;
// the appearance only chooses colours.
bool sameParts(const DiskPortraitImage& a, const DiskPortraitImage& b) {
    // The tree is matched by identity, so an equal tree held in another object gets its own entry.
    return a.format == b.format && a.showsChanges == b.showsChanges && a.subject.root.isIdentical(b.subject.root) &&
           a.subject.title == b.subject.title && a.subject.caption == b.subject.caption &&
           a.subject.earlier == b.subject.earlier && a.subject.scope == b.subject.scope;
}

size_t appearanceIndex(Appearance appearance) { return appearance == Appearance::dark ? 1 : 0; }

} // namespace

// The capacity is at least 1, because `prepare` and `paint` read the front entry after the
// trimming; a capacity of 0 would discard the entry just made.
DiskPortraitRenderer::DiskPortraitRenderer(std::unique_ptr<PortraitTextMeasurer> measurer, TextLocale locale,
                                           size_t capacity)
    : measurer_(measurer ? std::move(measurer) : std::make_unique<FontPortraitTextMeasurer>()),
      locale_(std::move(locale)), capacity_(std::max<size_t>(1, capacity)) {}

DiskPortraitRenderer& DiskPortraitRenderer::shared() {
    static DiskPortraitRenderer renderer;
    return renderer;
}

TreemapStyle DiskPortraitRenderer::mapStyle(QSizeF size) {
    // The fourth value is a fixed share of the map's area, so it grows with the map: 640 × 500
    // gives 1000.
    return TreemapStyle{1, 0, {0, 0}, size.width() * size.height() / 320, 6};
}

// The returned reference lasts until its entry is dropped by a later `prepare` or by `clear`.
const DiskPortraitRenderer::Prepared& DiskPortraitRenderer::prepare(const DiskPortraitImage& image) {
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (!sameParts(entry->key, image)) continue;
        // Splicing relinks the entry without copying it, so references into it stay valid.
        entries_.splice(entries_.begin(), entries_, entry);
        return entries_.front().prepared;
    }
    const PortraitSubject& subject = image.subject;
    const bool showsEarlier = image.showsChanges && subject.earlier;
    Prepared prepared;
    prepared.shares = KindShare::shares(subject.root.kindTotals(),
                                        showsEarlier ? std::optional(subject.earlier->totals) : std::nullopt);
    prepared.layout = PortraitLayout::make(subject, image.format, showsEarlier, prepared.shares, *measurer_, locale_);
    const QSizeF mapSize = prepared.layout.map.size();
    // A layout that leaves no room for the map gets no geometry, and `scene` then returns null.
    if (!mapSize.isEmpty())
        prepared.geometry.emplace(subject.root, Rect(0, 0, mapSize.width(), mapSize.height()), std::nullopt,
                                  mapStyle(mapSize), 0);
    // The new entry goes in front and the trimming takes from the back, so with a capacity of 6 a
    // seventh subject drops the one unused for longest.
    entries_.push_front(Entry{image, std::move(prepared)});
    while (entries_.size() > capacity_) entries_.pop_back();
    return entries_.front().prepared;
}

const MapScene* DiskPortraitRenderer::scene(Prepared& prepared, const DiskPortraitImage& image) {
    if (!prepared.geometry) return nullptr;
    // A reference into the entry, so the scene made below is kept for the next drawing in this
    // appearance.
    auto& scene = prepared.scenes[appearanceIndex(image.appearance)];
    if (!scene) {
        MapDrawing drawing;
        drawing.node = image.subject.root;
        drawing.geometry = &*prepared.geometry;
        const FontMapTextMeasurer measurer;
        scene = drawing.scene(image.appearance, measurer);
    }
    return &*scene;
}

void DiskPortraitRenderer::paint(QPainter& painter, const DiskPortraitImage& image) {
    // `prepare` keeps the entry at the front, where `scene` may fill in a scene.
    prepare(image);
    Prepared& prepared = entries_.front().prepared;
    PortraitPainter::paint(painter, prepared.layout, scene(prepared, image), image.appearance);
}

QImage DiskPortraitRenderer::render(const DiskPortraitImage& image, double scale) {
    // The background covers the whole canvas, so the image needs no alpha channel, and its PNG
    // is smaller and quicker to write without one.
    const QSizeF canvas = DiskPortrait::canvasSize(image.format);
    // The wide canvas of 1200 × 630 at a scale of 2 becomes 2400 × 1260 pixels.
    QImage result(qRound(canvas.width() * scale), qRound(canvas.height() * scale), QImage::Format_RGB32);
    if (result.isNull()) return result;
    // Set before painting, since Qt turns font point sizes into pixels by the device's density.
    // The painter's scale alone then enlarges the text along with everything else.
    result.setDotsPerMeterX(FontPortraitTextMeasurer::dotsPerMeter);
    result.setDotsPerMeterY(FontPortraitTextMeasurer::dotsPerMeter);
    // A new QImage starts with uninitialised pixels.
    result.fill(Qt::black);
    {
        // The inner block ends the painter before the image is returned.
        QPainter painter(&result);
        if (!painter.isActive()) return {};
        painter.scale(scale, scale);
        paint(painter, image);
    }
    return result;
}

std::optional<QByteArray> DiskPortraitRenderer::png(const DiskPortraitImage& image) {
    QImage rendered = render(image, DiskPortrait::pngScale);
    if (rendered.isNull()) return std::nullopt;
    // Marked as drawn at twice the usual density, so viewers show it at its size in points.
    const int density = qRound(FontPortraitTextMeasurer::dotsPerMeter * DiskPortrait::pngScale);
    // Changed only after the drawing is finished; set earlier, it would enlarge text sized in
    // points a second time.
    rendered.setDotsPerMeterX(density);
    rendered.setDotsPerMeterY(density);
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly) || !rendered.save(&buffer, "PNG")) return std::nullopt;
    return data;
}

// Uses the shared renderer, so an image already prepared there is not laid out again.
std::optional<QByteArray> DiskPortrait::png(const DiskPortraitImage& image) {
    return DiskPortraitRenderer::shared().png(image);
}

} // namespace ormivale
