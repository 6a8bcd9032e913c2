/*
 * Checks the map's fonts against a table of pixel sizes and weights, then measures text with them,
 * comparing results with each other and not with fixed widths, which depend on the installed
 * fonts. The last test covers the choice between light and dark from a palette's window colour.
 */
#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Drawing/FontMapTextMeasurer.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"

#include <QPalette>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

TEST(FontMapTextMeasurerTest, FontsArePixelSizedAndWeighted) {
    const struct {
        MapFont font;
        int pixelSize;
        QFont::Weight weight;
    } cases[] = {
        {MapFont::name, 11, QFont::DemiBold},
        {MapFont::size, 10, QFont::Normal},
        {MapFont::freeSpaceAmount, 22, QFont::DemiBold},
        {MapFont::freeSpaceCaption, 11, QFont::DemiBold},
    };
    for (const auto& example : cases) {
        const QFont font = FontMapTextMeasurer::font(example.font);
        EXPECT_EQ(font.pixelSize(), example.pixelSize);
        EXPECT_EQ(font.weight(), example.weight);
    }
}

TEST(FontMapTextMeasurerTest, MeasuresWithTheRealFonts) {
    const FontMapTextMeasurer measurer;
    const QString name = QStringLiteral("Quarterly Report Final.pdf");
    EXPECT_GT(measurer.width(name, MapFont::name), measurer.width(QStringLiteral("Quarterly"), MapFont::name));
    // The amount font is 22 pixels against 11, so about twice as wide; 1.5 leaves room for
    // different shapes and spacing at the two sizes.
    EXPECT_GT(measurer.width(name, MapFont::freeSpaceAmount), 1.5 * measurer.width(name, MapFont::name));
    EXPECT_GT(measurer.ascent(MapFont::name), 0);
    EXPECT_GT(measurer.descent(MapFont::name), 0);
    EXPECT_GT(measurer.height(MapFont::freeSpaceAmount), measurer.height(MapFont::name));
}

TEST(AppearanceTest, DarkWhenTheWindowIsDark) {
    QPalette palette;
    // Just the window colour changes between the two checks, so it alone must decide the result.
    palette.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    EXPECT_EQ(appearanceOf(palette), Appearance::dark);
    palette.setColor(QPalette::Window, QColor(0xEC, 0xEC, 0xEC));
    EXPECT_EQ(appearanceOf(palette), Appearance::light);
}

} // namespace
} // namespace ormivale
