/*
 * Pins the map's colours and the change steps that select some of them. Design values given as
 * lightness, chroma and hue are converted to sRGB, written as hex text and compared with the
 * designed text, both directly and through the palette, so a failure shows which side moved.
 * Further tests cover the edges of gamut mapping and of the transfer curve, equality and hashing,
 * and the byte bounds and raw values of ChangeStep.
 */
#include "AppFeature/Drawing/ChangeStep.hpp"
#include "AppFeature/Drawing/MapColor.hpp"
#include "AppFeature/Drawing/MapPalette.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace ormivale {
namespace {

// Takes components from 0 to 1 and rounds to the nearest byte: 0.5 * 255 = 127.5 becomes 128,
// written 80. The buffer fits exactly one '#', six digits and the closing zero, so components must
// stay in range to give two digits each.
std::string hex(double red, double green, double blue) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", int(std::lround(red * 255)), int(std::lround(green * 255)),
                  int(std::lround(blue * 255)));
    return text;
}

// Goes through linearSRGB, which brings the colour into the gamut, and then through the transfer
// curve, so the text is what a screen would be given.
std::string hex(const OKLCH& colour) {
    const auto encoded = colour.linearSRGB().encoded();
    return hex(encoded.red, encoded.green, encoded.blue);
}

std::string hex(const QColor& colour) { return hex(colour.redF(), colour.greenF(), colour.blueF()); }

// One row of a design table. The three numbers describe the light appearance; the dark one is
// derived from them by lowering the lightness, while both hex texts are written out.
struct Design {
    const char* name;
    double lightness;
    double chroma;
    double hue;
    const char* light;
    const char* dark;
};

// Rows and colours are paired by position, so a table must list its colours in the palette's
// order. The first two checks convert the design numbers themselves, the last two ask the palette;
// if only the last two fail, the palette has moved away from the design. With a drop of 0.03,
// "apps" has lightness 0.640 in light and 0.610 in dark.
void expectDesigns(const std::vector<Design>& designs, const auto& colours, double darkLightnessDrop) {
    // A fatal check, because the loop would otherwise index past the end of a shorter palette.
    ASSERT_EQ(colours.size(), designs.size());
    for (size_t index = 0; index < designs.size(); ++index) {
        const Design& design = designs[index];
        SCOPED_TRACE(design.name);
        EXPECT_EQ(hex(OKLCH{design.lightness, design.chroma, design.hue}), design.light);
        EXPECT_EQ(hex(OKLCH{design.lightness - darkLightnessDrop, design.chroma, design.hue}), design.dark);
        EXPECT_EQ(hex(colours[index].resolved(Appearance::light)), design.light);
        EXPECT_EQ(hex(colours[index].resolved(Appearance::dark)), design.dark);
    }
}

// Cells are coloured by using a kind's raw value as an index into this palette, so reordering its
// entries would recolour the map even though no single colour changed.
TEST(MapColorTest, KindColoursMatchTheirDesignedSRGBValues) {
    expectDesigns(
        {
            {"apps", 0.640, 0.102, 253, "#5E8FC9", "#5586BF"},
            {"video", 0.810, 0.067, 292, "#C1BAE9", "#B8B0DF"},
            {"images", 0.721, 0.141, 36, "#EF8264", "#E5785B"},
            {"audio", 0.794, 0.129, 85, "#E2B54F", "#D8AB45"},
            {"documents", 0.866, 0.155, 121, "#C4E265", "#BBD85B"},
            {"archives", 0.875, 0.080, 215, "#97E4F7", "#8DDAED"},
            {"diskImages", 0.659, 0.129, 352, "#CD6E9A", "#C36591"},
            {"code", 0.702, 0.124, 154, "#59B57B", "#4FAC72"},
            {"system", 0.653, 0.109, 81, "#B28839", "#A97F2E"},
            {"caches", 0.695, 0.173, 307, "#B97CEF", "#B072E5"},
            {"other", 0.719, 0.016, 193, "#99A8A7", "#909E9E"},
        },
        MapPalette::kindColors(), 0.03);
}

// The rows run from the largest shrinking to the largest growth, with new items last, matching the
// raw values 0 to 7 of ChangeStep. With chroma 0 the unchanged colour has three equal channels in
// both appearances.
TEST(MapColorTest, ChangeColoursMatchTheirDesignedSRGBValues) {
    expectDesigns(
        {
            {"shrankByAGigabyteOrMore", 0.653, 0.171, 296, "#9B76EB", "#926CE1"},
            {"shrankBy100Megabytes", 0.765, 0.114, 296, "#B9A3F3", "#B09AE9"},
            {"shrankByAMegabyte", 0.878, 0.057, 296, "#DAD0F9", "#D0C6EF"},
            {"unchanged", 0.990, 0, 0, "#FCFCFC", "#F2F2F2"},
            {"grewByAMegabyte", 0.897, 0.050, 49, "#FAD4C1", "#F0CAB7"},
            {"grewBy100Megabytes", 0.803, 0.100, 49, "#F4AB85", "#EAA27C"},
            {"grewByAGigabyteOrMore", 0.710, 0.150, 49, "#EB8143", "#E07839"},
            {"new", 0.691, 0.057, 166, "#7AA794", "#719E8A"},
        },
        MapPalette::changeColors(), 0.03);
}

// Index 0 is a folder of depth 1. Deeper folders get darker in the light appearance (0.925 down to
// 0.793) and lighter in the dark one (0.24 up to 0.36), so nesting stays visible in both.
TEST(MapColorTest, FolderTintsMatchTheirDesignedSRGBValues) {
    const struct {
        double light;
        double dark;
        const char* lightHex;
        const char* darkHex;
    } tints[] = {
        {0.925, 0.24, "#D1EDEA", "#192120"},
        {0.881, 0.28, "#C3DFDB", "#222B2A"},
        {0.837, 0.32, "#B5D0CD", "#2C3534"},
        {0.793, 0.36, "#A7C2BF", "#363F3E"},
    };
    ASSERT_EQ(MapPalette::folderTints().size(), 4U);
    for (size_t depth = 0; depth < 4; ++depth) {
        SCOPED_TRACE(depth + 1);
        // Both appearances share the hue, but the dark one has less chroma, so it can't be derived
        // with a lightness drop as the other palettes are.
        const MapColor expected{{tints[depth].light, 0.03, 188}, {tints[depth].dark, 0.012, 188}};
        EXPECT_EQ(MapPalette::folderTints()[depth], expected);
        EXPECT_EQ(hex(MapPalette::folderTintColors()[depth].resolved(Appearance::light)), tints[depth].lightHex);
        EXPECT_EQ(hex(MapPalette::folderTintColors()[depth].resolved(Appearance::dark)), tints[depth].darkHex);
    }
}

TEST(MapColorTest, FixedGraysResolvePerAppearance) {
    EXPECT_EQ(hex(MapPalette::folderEdge().resolved(Appearance::light)), "#C9CCD1");
    EXPECT_EQ(hex(MapPalette::folderEdge().resolved(Appearance::dark)), "#111111");
    EXPECT_EQ(hex(MapPalette::freeSpace().resolved(Appearance::light)), "#FFFFFF");
    EXPECT_EQ(hex(MapPalette::freeSpace().resolved(Appearance::dark)), "#1E1E1E");
    EXPECT_EQ(MapPalette::dimmedDivider(), MapPalette::folderEdge());
}

// High contrast raises the opacity by 0.15 in both appearances: 0.65 to 0.8 for black text, 0.7 to
// 0.85 for white.
TEST(MapColorTest, SecondaryTextPerAppearanceAndContrast) {
    using Contrast = MapPalette::Contrast;
    const struct {
        Appearance appearance;
        Contrast contrast;
        QColor expected;
    } cases[] = {
        {Appearance::light, Contrast::standard, QColor::fromRgbF(0, 0, 0, 0.65F)},
        {Appearance::dark, Contrast::standard, QColor::fromRgbF(1, 1, 1, 0.7F)},
        {Appearance::light, Contrast::high, QColor::fromRgbF(0, 0, 0, 0.8F)},
        {Appearance::dark, Contrast::high, QColor::fromRgbF(1, 1, 1, 0.85F)},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(MapPalette::secondaryText(example.appearance, example.contrast), example.expected);
    }
}

TEST(MapColorTest, GamutMappingAndTransferCurveEdges) {
    // A gray passes unchanged.
    const LinearSRGB gray = OKLCH{0.5, 0, 123}.linearSRGB();
    // With chroma 0 the hue has no effect, so the result must equal the colour built without a hue
    // exactly, not just closely.
    EXPECT_EQ(gray, (OKLab{0.5, 0, 0}.linearSRGB()));
    EXPECT_NEAR(gray.red, gray.blue, 1e-9);

    // Hue 0 and 360 are the same colour.
    const LinearSRGB zero = OKLCH{0.7, 0.1, 0}.linearSRGB();
    const LinearSRGB full = OKLCH{0.7, 0.1, 360}.linearSRGB();
    // A full turn in radians is not exact in floating point, hence a tolerance instead of
    // equality.
    EXPECT_NEAR(zero.red, full.red, 1e-12);
    EXPECT_NEAR(zero.green, full.green, 1e-12);
    EXPECT_NEAR(zero.blue, full.blue, 1e-12);

    // Lightness past white or below black fails at every chroma: the search ends at gray and clamps.
    EXPECT_EQ(OKLCH(1.1, 0.1, 40).linearSRGB(), (LinearSRGB{1, 1, 1}));
    EXPECT_EQ(OKLCH(-0.1, 0.1, 40).linearSRGB(), (LinearSRGB{0, 0, 0}));

    // A vivid colour outside the gamut keeps lightness and hue; its chroma is just below the edge.
    const OKLCH vivid{0.7, 0.4, 150};
    const LinearSRGB mapped = vivid.linearSRGB();
    for (const double channel : {mapped.red, mapped.green, mapped.blue}) {
        EXPECT_GE(channel, 0);
        EXPECT_LE(channel, 1);
    }
    // Finds the edge of the gamut independently by halving. Chroma 0 is a gray inside the gamut
    // and 0.4 lies outside, and each step keeps low inside and high outside. After 24 steps they
    // are 0.4 / 2^24 apart, about 2.4e-8.
    double low = 0;
    double high = vivid.chroma;
    for (int step = 0; step < 24; ++step) {
        const double middle = (low + high) / 2;
        (OKLCH{vivid.lightness, middle, vivid.hue}.oklab().linearSRGB().isInGamut() ? low : high) = middle;
    }
    EXPECT_LT(low, vivid.chroma);
    EXPECT_TRUE((OKLCH{vivid.lightness, low, vivid.hue}.oklab().linearSRGB().isInGamut()));
    // The added amount is twice the remaining gap, so this chroma lies beyond high and must be
    // outside.
    EXPECT_FALSE((OKLCH{vivid.lightness, low + vivid.chroma / (1 << 23), vivid.hue}.oklab().linearSRGB().isInGamut()));

    // Within the tolerance a channel is not clamped, but encoding clamps it.
    const LinearSRGB barelyOut{-0.00005, 0.5, 1.00005};
    // These two checks bracket the tolerance: 0.00005 outside the range is accepted, 0.00011 is
    // not.
    EXPECT_TRUE(barelyOut.isInGamut());
    EXPECT_FALSE((LinearSRGB{-0.00011, 0.5, 0.5}.isInGamut()));
    EXPECT_EQ(barelyOut.encoded().red, 0);
    EXPECT_NEAR(barelyOut.encoded().blue, 1, 1e-12);

    // The two branches of the transfer curve meet at their published thresholds.
    EXPECT_DOUBLE_EQ((LinearSRGB{0.0031308, 0, 0}.encoded().red), 12.92 * 0.0031308);
    // Each threshold itself belongs to the linear branch, so the expected value is a plain product
    // or quotient by 12.92.
    EXPECT_DOUBLE_EQ(LinearSRGB::fromEncoded(0.04045, 0, 0).red, 0.04045 / 12.92);
    // The published curve's two branches meet only to about 1e-7.
    for (const double component : {0.0, 0.01, 0.04045, 0.2, 0.5, 0.99, 1.0}) {
        // 0.04045 is the hard case: it decodes to about 0.003130805, just above 0.0031308, so it
        // goes out by the linear branch and comes back by the power branch.
        EXPECT_NEAR(LinearSRGB::fromEncoded(component, component, component).encoded().green, component, 1e-7);
    }
}

TEST(MapColorTest, EqualValuesHashEqually) {
    // Zero and negative zero compare equal but differ in their bits, so a hash taken over the raw
    // bits would break hashed containers.
    EXPECT_EQ((OKLCH{0.5, 0.0, 10}), (OKLCH{0.5, -0.0, 10}));
    EXPECT_EQ(std::hash<OKLCH>{}(OKLCH{0.5, 0.0, 10}), std::hash<OKLCH>{}(OKLCH{0.5, -0.0, 10}));
    EXPECT_NE((MapColor{{0.5, 0.1, 10}, {0.4, 0.1, 10}}), (MapColor{{0.5, 0.1, 10}, {0.4, 0.1, 11}}));
}

TEST(ChangeStepTest, BoundsAreDecimalAndInclusiveForShrinking) {
    // Steps change at 1,000,000, 100,000,000 and 1,000,000,000 bytes in both directions, and the
    // bound itself belongs to the larger step. INT64_MIN has no positive counterpart, so taking
    // the absolute value first would overflow on it.
    const struct {
        int64_t bytes;
        ChangeStep step;
    } cases[] = {
        {0, ChangeStep::unchanged},
        {-999'999, ChangeStep::unchanged},
        {999'999, ChangeStep::unchanged},
        {-1'000'000, ChangeStep::shrankByAMegabyte},
        {-99'999'999, ChangeStep::shrankByAMegabyte},
        {-100'000'000, ChangeStep::shrankBy100Megabytes},
        {-999'999'999, ChangeStep::shrankBy100Megabytes},
        {-1'000'000'000, ChangeStep::shrankByAGigabyteOrMore},
        {INT64_MIN, ChangeStep::shrankByAGigabyteOrMore},
        {1'000'000, ChangeStep::grewByAMegabyte},
        {99'999'999, ChangeStep::grewByAMegabyte},
        {100'000'000, ChangeStep::grewBy100Megabytes},
        {999'999'999, ChangeStep::grewBy100Megabytes},
        {1'000'000'000, ChangeStep::grewByAGigabyteOrMore},
        {INT64_MAX, ChangeStep::grewByAGigabyteOrMore},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(changeStepOfResize(example.bytes), example.step) << example.bytes;
    }
}

TEST(ChangeStepTest, NewAndUnknownChanges) {
    EXPECT_EQ(changeStep(ScanChanges::Change::added()), ChangeStep::added);
    // An unknown change is coloured like no change, so missing knowledge never looks like growth
    // or shrinking.
    EXPECT_EQ(changeStep(ScanChanges::Change::unknown()), ChangeStep::unchanged);
    EXPECT_EQ(changeStep(ScanChanges::Change::resized(-1'000'000)), ChangeStep::shrankByAMegabyte);
}

TEST(ChangeStepTest, RawValues) {
    EXPECT_EQ(changeStepFromRawValue(7), ChangeStep::added);
    EXPECT_EQ(changeStepFromRawValue(0), ChangeStep::shrankByAGigabyteOrMore);
    EXPECT_EQ(changeStepFromRawValue(8), std::nullopt);
    EXPECT_EQ(changeStepFromRawValue(-1), std::nullopt);
    // Colours and scene buckets are looked up by raw value, so the list's order and the raw values
    // must agree.
    for (size_t index = 0; index < allChangeSteps.size(); ++index) EXPECT_EQ(rawValue(allChangeSteps[index]), index);
}

} // namespace
} // namespace ormivale
