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
    // One brush for the whole batch: setting a brush per rectangle costs more than filling it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRects(rects.data(), int(rects.size()));
}

void strokeAll(QPainter& painter, const std::vector<QLineF>& lines, const QColor& color, double width) {
    if (lines.empty()) return;
    painter.setPen(QPen(QBrush(color), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawLines(lines.data(), int(lines.size()));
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
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QBrush(QColor::fromRgbF(0, 0, 0, 0.5F)), 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawRects(scene.outlines.data(), int(scene.outlines.size()));
        painter.setPen(QPen(QBrush(accent), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawRects(scene.outlines.data(), int(scene.outlines.size()));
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
