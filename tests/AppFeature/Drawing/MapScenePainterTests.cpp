/*
 * Builds small map scenes from known rectangles, paints them into an image and compares single
 * pixels with colours worked out from the palette. Options set the bounds and scale, the builder
 * collects the cells, finish turns them into a scene, and the painter draws that over white.
 * Sample points are image pixels, so a scene position has to be multiplied by the scale or pixel
 * ratio before it is looked up. Plain colours are compared with a last argument of 0, blended ones
 * with the default, as the blend is rounded.
 */
#include "AppFeature/Drawing/ChangeStep.hpp"
#include "AppFeature/Drawing/FontMapTextMeasurer.hpp"
#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Drawing/MapSceneBuilder.hpp"
#include "AppFeature/Drawing/MapScenePainter.hpp"
#include "AppFeature/Support/FixedAdvanceMeasurer.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"

#include <QPainter>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::near;
using Shape = MapSceneBuilder::CellShape;

const QColor accent(255, 0, 0);

// The size has to be the scene's bounds times its scale, or the sample points miss their cells:
// bounds of 60 × 30 at scale 2 need an image of 120 × 60. The white fill gives pixels the painter
// leaves alone a known colour.
QImage render(const MapScene& scene, Appearance appearance, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    MapScenePainter::paint(painter, scene, appearance, accent);
    return image;
}

// Gives the colour expected where top is painted with the given opacity on an opaque bottom. Each
// channel is mixed as a fraction and then rounded to 0–255: white at 0.5 over black gives 127.5,
// which lround takes to 128.
QColor over(const QColor& top, double alpha, const QColor& bottom) {
    const auto mix = [&](double a, double b) { return int(std::lround(a * alpha * 255 + b * (1 - alpha) * 255)); };
    return QColor(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()), mix(top.blueF(), bottom.blueF()));
}

QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

MapSceneBuilder::Options painterOptions(QRectF bounds, QSizeF scale, bool hasChanges, Appearance appearance) {
    MapSceneBuilder::Options result;
    result.bounds = bounds;
    result.scale = scale;
    result.hasChanges = hasChanges;
    result.marksSmallerItems = true;
    result.appearance = appearance;
    return result;
}

TEST(MapScenePainterTest, KindsDimmingStripesAndFreeSpace) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        const testing::FixedAdvanceMeasurer measurer;
        MapSceneBuilder builder(painterOptions({0, 0, 60, 30}, {2, 2}, false, appearance), measurer);
        builder.addFolder({0, 0, 30, 30}, 1);
        builder.addCell({1, 1, 14, 14}, Shape::file, rawValue(FileKind::images), true);
        // The last argument decides the dimming when no changes are shown: true paints the cell in
        // its full colour, false blends it at 0.2 with what lies behind.
        builder.addCell({15, 1, 14, 14}, Shape::file, rawValue(FileKind::images), false);
        builder.addCell({1, 15, 28, 14}, Shape::smallerItems, rawValue(FileKind::other), true);
        builder.setFreeSpace({30, 0, 30, 30}, QStringLiteral("1 GB"));
        const QImage image = render(std::move(builder).finish(), appearance, {120, 60});

        const QColor images = MapPalette::kindColors()[rawValue(FileKind::images)].resolved(appearance);
        const QColor other = MapPalette::kindColors()[rawValue(FileKind::other)].resolved(appearance);
        const QColor tint = MapPalette::folderTintColors()[0].resolved(appearance);
        const QColor edge = MapPalette::folderEdge().resolved(appearance);
        // Scene positions are doubled here: pixel (16, 16) is scene point (8, 8), inside the first
        // cell, and (44, 16) is (22, 8), inside the dimmed one.
        EXPECT_TRUE(near(pixel(image, 16, 16), images, 0));
        EXPECT_TRUE(near(pixel(image, 44, 16), over(images, 0.2, tint)));
        // The dimmed cell's ring is one pixel of the divider at scale 2; the gap around the
        // undimmed cell shows the folder's tint.
        EXPECT_TRUE(near(pixel(image, 30, 16), edge, 0));
        // Pixel column 2 is scene x = 1, the left side of the undimmed cell.
        EXPECT_TRUE(near(pixel(image, 2, 16), tint, 0));
        // Outside every folder: the gray edge.
        EXPECT_TRUE(near(pixel(image, 0, 30), edge, 0));
        // On a stripe (x + y = 8k in view pixels) and halfway between two.
        EXPECT_TRUE(near(pixel(image, 20, 43), over(Qt::black, 0.16, other)));
        // Pixel centres count for the stripes. For (20, 43) the sum is 20.5 + 43.5 = 64 = 8 · 8,
        // on a stripe; for (24, 43) it is 68, halfway between 64 and 72.
        EXPECT_TRUE(near(pixel(image, 24, 43), other, 0));
        // Free space, away from its dashed outline and texts.
        EXPECT_TRUE(near(pixel(image, 63, 30), MapPalette::freeSpace().resolved(appearance), 0));
        // Column 60 is scene x = 30, where the folder ends and the free space begins.
        EXPECT_TRUE(near(pixel(image, 60, 30), edge, 0));
    }
}

TEST(MapScenePainterTest, ChangesHatchNewItemsAndDimUnchangedOnes) {
    const testing::FixedAdvanceMeasurer measurer;
    const Appearance appearance = Appearance::light;
    MapSceneBuilder builder(painterOptions({0, 0, 40, 20}, {2, 2}, true, appearance), measurer);
    builder.addCell({0, 0, 20, 20}, Shape::file, rawValue(ChangeStep::added), true);
    // Passed true like the added cell, yet expected at 0.2 below: with changes shown, the
    // unchanged step itself dims a cell.
    builder.addCell({20, 0, 20, 20}, Shape::file, rawValue(ChangeStep::unchanged), true);
    const QImage image = render(std::move(builder).finish(), appearance, {80, 40});

    const QColor added = MapPalette::changeColors()[rawValue(ChangeStep::added)].resolved(appearance);
    const QColor unchanged = MapPalette::changeColors()[rawValue(ChangeStep::unchanged)].resolved(appearance);
    const QColor edge = MapPalette::folderEdge().resolved(appearance);
    // On a hatch line (x − y = 12k − 40 in view pixels) and between two.
    EXPECT_TRUE(near(pixel(image, 20, 12), over(Qt::white, 0.5, added)));
    // Again by pixel centres: (20, 12) has the difference 8 = 12 · 4 − 40 and lies on a line,
    // while (26, 12) has 14, halfway between 8 and the next line at 20.
    EXPECT_TRUE(near(pixel(image, 26, 12), added, 0));
    EXPECT_TRUE(near(pixel(image, 60, 20), over(unchanged, 0.2, edge)));
    EXPECT_TRUE(near(pixel(image, 40, 20), edge, 0));
}

TEST(MapScenePainterTest, MatchOutlinesAreAnAccentLineOverADarkHalo) {
    const testing::FixedAdvanceMeasurer measurer;
    MapSceneBuilder builder(painterOptions({0, 0, 40, 40}, {1, 1}, false, Appearance::light), measurer);
    builder.addCell({0, 0, 20, 20}, Shape::file, rawValue(FileKind::code), true);
    builder.addCell({20, 0, 20, 20}, Shape::file, rawValue(FileKind::code), false);
    builder.addMatch({0, 0, 20, 20});
    const QImage image = render(std::move(builder).finish(), Appearance::light, {40, 40});
    const QColor code = MapPalette::kindColors()[rawValue(FileKind::code)].resolved(Appearance::light);
    // The matched cell covers pixels 0 to 19, so columns 1 and 18 and row 1 lie one pixel in from
    // its sides. The middle of the cell keeps its plain colour.
    EXPECT_TRUE(near(pixel(image, 1, 10), accent, 0));
    EXPECT_TRUE(near(pixel(image, 18, 10), accent, 0));
    EXPECT_TRUE(near(pixel(image, 10, 1), accent, 0));
    EXPECT_TRUE(near(pixel(image, 10, 10), code, 0));
    EXPECT_TRUE(near(pixel(image, 30, 10), over(code, 0.2, MapPalette::folderEdge().resolved(Appearance::light))));
}

TEST(MapScenePainterTest, TallCellsShowNoSeamsAtAnyPixelRatio) {
    const testing::FixedAdvanceMeasurer measurer;
    for (const double ratio : {1.0, 2.0}) {
        MapSceneBuilder builder(painterOptions({0, 0, 40, 150}, {1, 1}, false, Appearance::light), measurer);
        // Starts at 0.3 and ends at 149.7, so neither its top nor its bottom falls on a whole
        // pixel at ratio 1 or 2.
        builder.addCell({0, 0.3, 20, 149.4}, Shape::file, rawValue(FileKind::audio), true);
        builder.addCell({20, 0, 20, 150}, Shape::file, rawValue(FileKind::audio), false);
        QImage image(QSize(40, 150) * ratio, QImage::Format_RGB32);
        // Has to be set before the painter is created, which is why the image is built here and
        // not by render. The scene stays at scale 1 and the ratio alone enlarges it.
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        QPainter painter(&image);
        MapScenePainter::paint(painter, std::move(builder).finish(), Appearance::light, accent);
        painter.end();
        const QColor audio = MapPalette::kindColors()[rawValue(FileKind::audio)].resolved(Appearance::light);
        const QColor dimmed = over(audio, 0.2, MapPalette::folderEdge().resolved(Appearance::light));
        // Skips two view pixels at the top and bottom, leaving rows 2 to 147 at ratio 1 and 4 to
        // 295 at ratio 2. In the dimmed column a row painted twice would come out too strong, and
        // a missed row would show the backdrop.
        for (int row = int(2 * ratio); row < int(148 * ratio); ++row) {
            ASSERT_TRUE(near(pixel(image, int(10 * ratio), row), audio, 0)) << "ratio " << ratio << " row " << row;
            ASSERT_TRUE(near(pixel(image, int(30 * ratio), row), dimmed)) << "ratio " << ratio << " row " << row;
        }
    }
}

} // namespace
} // namespace ormivale
