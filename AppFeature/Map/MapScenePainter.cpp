#include "AppFeature/Map/MapScenePainter.hpp"

#include "AppFeature/Map/FontMapTextMeasurer.hpp"
#include "AppFeature/Map/MapPalette.hpp"

#include <QPainter>
#include <QPainterPath>

#include <span>

namespace ormivale {

namespace {

void fillAll(QPainter& painter, const std::vector<QRectF>& rects, const QColor& color) {
    if (rects.empty()) return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The raster engine hands a batch of more than about a hundred spans to its thread pool, and
    // waking the pool for every batch of small cells costs more than blending them here. So
    // small cells go in batches below that, and only a tall rectangle, worth the pool, goes alone.
    const double scaleY = std::abs(painter.transform().m22());
    constexpr double spanLimit = 90;
    size_t first = 0;
    double spans = 0;
    for (size_t index = 0; index < rects.size(); ++index) {
        const double rectSpans = 3 * (rects[index].height() * scaleY + 2);
        if (index > first && spans + rectSpans > spanLimit) {
            painter.drawRects(rects.data() + first, int(index - first));
            first = index;
            spans = 0;
        }
        spans += rectSpans;
    }
    painter.drawRects(rects.data() + first, int(rects.size() - first));
}

void strokeAll(QPainter& painter, const std::vector<QLineF>& lines, const QColor& color, double width) {
    if (lines.empty()) return;
    painter.setPen(QPen(QBrush(color), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawLines(lines.data(), int(lines.size()));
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
    painter.fillRect(scene.bounds, MapPalette::folderEdge().resolved(appearance));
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
    if (scene.freeSpace) painter.fillRect(scene.freeSpace->fill, MapPalette::freeSpace().resolved(appearance));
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
