#include "AppFeature/Drawing/MapScenePainter.hpp"

#include "AppFeature/Drawing/FontMapTextMeasurer.hpp"
#include "AppFeature/Drawing/MapPalette.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <span>

namespace ormivale {

namespace {

// The raster engine hands any batch of more than about a hundred spans (three a pixel row for
// an antialiased rectangle) to its thread pool. For the map's many small and middling
// rectangles waking the pool costs far more than the blending, so rectangles go in batches
// below that, and a tall one is cut into bands at whole device rows, where the cut leaves no seam.
constexpr double rowsPerBatch = 28;

void fillAll(QPainter& painter, const std::vector<QRectF>& rects, const QColor& color) {
    if (rects.empty()) return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QTransform device = painter.deviceTransform();
    const double scaleY = device.m22();
    const double offsetY = device.dy();
    // Bands are cut only where device rows grow downwards with y; anything else is drawn whole.
    const bool cutsBands = scaleY > 0 && device.type() <= QTransform::TxScale;
    std::vector<QRectF> batch;
    double rows = 0;
    const auto flush = [&] {
        if (!batch.empty()) painter.drawRects(batch.data(), int(batch.size()));
        batch.clear();
        rows = 0;
    };
    for (const QRectF& rect : rects) {
        const double rectRows = rect.height() * std::abs(scaleY) + 1;
        if (rectRows <= rowsPerBatch || !cutsBands) {
            if (rows + rectRows > rowsPerBatch) flush();
            batch.push_back(rect);
            rows += rectRows;
            continue;
        }
        flush();
        // Bands end on whole device rows: y = (row − offset) ÷ scale.
        double top = rect.top();
        while (top < rect.bottom()) {
            const double deviceTop = top * scaleY + offsetY;
            const double deviceCut = std::floor(deviceTop) + rowsPerBatch - 1;
            double cut = std::min(rect.bottom(), (deviceCut - offsetY) / scaleY);
            if (!(cut > top)) cut = rect.bottom(); // beyond double precision: the rest at once
            const QRectF band(rect.left(), top, rect.width(), cut - top);
            painter.drawRects(&band, 1);
            top = cut;
        }
    }
    flush();
}

void strokeAll(QPainter& painter, const std::vector<QLineF>& lines, const QColor& color, double width) {
    if (lines.empty()) return;
    painter.setPen(QPen(QBrush(color), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    // Batched like the fills; the pieces are never taller than the cells they cross.
    const double scaleY = std::abs(painter.deviceTransform().m22());
    size_t first = 0;
    double rows = 0;
    for (size_t index = 0; index < lines.size(); ++index) {
        const double lineRows = (std::abs(lines[index].dy()) + width) * scaleY + 1;
        if (index > first && rows + lineRows > rowsPerBatch) {
            painter.drawLines(lines.data() + first, int(index - first));
            first = index;
            rows = 0;
        }
        rows += lineRows;
    }
    painter.drawLines(lines.data() + first, int(lines.size() - first));
}

// The outline a miter-joined stroke of `width` centred on the rectangle's edges would cover, as
// four sides (or the whole outset rectangle when the stroke fills it); filled in batches, this
// is far cheaper than stroking thousands of small rectangles one by one.
void appendFrame(std::vector<QRectF>& sides, const QRectF& rect, double width) {
    const double half = width / 2;
    const QRectF outer = rect.adjusted(-half, -half, half, half);
    if (rect.width() <= width || rect.height() <= width) {
        sides.push_back(outer);
        return;
    }
    sides.emplace_back(outer.left(), outer.top(), outer.width(), width);
    sides.emplace_back(outer.left(), outer.bottom() - width, outer.width(), width);
    sides.emplace_back(outer.left(), outer.top() + width, width, outer.height() - 2 * width);
    sides.emplace_back(outer.right() - width, outer.top() + width, width, outer.height() - 2 * width);
}

// `top` at `alpha` over an opaque `bottom`, as the compositor would blend it.
QColor over(const QColor& top, double alpha, const QColor& bottom) {
    const auto mix = [alpha](float upper, float lower) { return float(upper * alpha + lower * (1 - alpha)); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()));
}

void drawTexts(QPainter& painter, std::span<const PlacedText> texts, std::array<std::optional<QFont>, 4>& fonts) {
    std::optional<MapFont> current;
    for (const PlacedText& text : texts) {
        if (current != text.font) {
            auto& font = fonts[size_t(text.font)];
            if (!font) font = FontMapTextMeasurer::font(text.font);
            painter.setFont(*font);
            current = text.font;
        }
        painter.setPen(text.color);
        // Plain text only: a name is never read as markup.
        painter.drawText(text.baseline, text.text);
    }
}

} // namespace

void MapScenePainter::paint(QPainter& painter, const MapScene& scene, Appearance appearance, const QColor& accent) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    painter.save();
    painter.scale(scene.scale.width(), scene.scale.height());
    fillAll(painter, {scene.bounds}, MapPalette::folderEdge().resolved(appearance));
    for (size_t tint = 0; tint < scene.tints.size(); ++tint) {
        fillAll(painter, scene.tints[tint], MapPalette::folderTintColors()[tint].resolved(appearance));
    }
    const std::span<const AppearanceColor> colours =
        scene.colours == MapScene::Colours::changes ? std::span<const AppearanceColor>(MapPalette::changeColors())
                                                    : std::span<const AppearanceColor>(MapPalette::kindColors());
    for (size_t index = 0; index < scene.fills.size(); ++index) {
        fillAll(painter, scene.fills[index], colours[index].resolved(appearance));
    }
    fillAll(painter, scene.rings, MapPalette::dimmedDivider().resolved(appearance));
    std::array<QColor, MapScene::backgroundCount> backgrounds;
    backgrounds[0] = MapPalette::folderEdge().resolved(appearance);
    for (size_t tint = 1; tint < backgrounds.size(); ++tint) {
        backgrounds[tint] = MapPalette::folderTintColors()[tint - 1].resolved(appearance);
    }
    for (size_t index = 0; index < scene.dimmedFills.size(); ++index) {
        if (scene.dimmedFills[index].empty()) continue;
        const QColor& colour = colours[index / MapScene::backgroundCount].resolved(appearance);
        fillAll(painter, scene.dimmedFills[index], over(colour, 0.2, backgrounds[index % MapScene::backgroundCount]));
    }
    strokeAll(painter, scene.stripes, QColor::fromRgbF(0, 0, 0, 0.16F), 1);
    strokeAll(painter, scene.hatching[0], QColor::fromRgbF(1, 1, 1, 0.5F), 1.5);
    strokeAll(painter, scene.hatching[1], QColor::fromRgbF(1, 1, 1, 0.1F), 1.5);
    if (scene.freeSpace) fillAll(painter, {scene.freeSpace->fill}, MapPalette::freeSpace().resolved(appearance));
    painter.restore();

    if (!scene.outlines.empty()) {
        // A dark halo under an accent line.
        std::vector<QRectF> sides;
        sides.reserve(4 * scene.outlines.size());
        for (const QRectF& outline : scene.outlines) appendFrame(sides, outline, 3);
        fillAll(painter, sides, QColor::fromRgbF(0, 0, 0, 0.5F));
        sides.clear();
        for (const QRectF& outline : scene.outlines) appendFrame(sides, outline, 1.5);
        fillAll(painter, sides, accent);
    }

    std::array<std::optional<QFont>, 4> fonts;
    drawTexts(painter, scene.labels, fonts);

    if (scene.freeSpace) {
        QPen dashed(QBrush(MapPalette::secondaryText(appearance)), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        dashed.setMiterLimit(10);
        dashed.setDashPattern({4, 3});
        dashed.setDashOffset(0);
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(scene.freeSpace->outline, scene.freeSpace->cornerRadius, scene.freeSpace->cornerRadius);
        drawTexts(painter, scene.freeSpace->texts, fonts);
    }
    painter.restore();
}

} // namespace ormivale
