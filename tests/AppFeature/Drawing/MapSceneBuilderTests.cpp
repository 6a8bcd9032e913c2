/*
 * Checks how MapSceneBuilder turns map items into a MapScene, the rectangles, lines and placed
 * texts to be drawn. A typical test sets Options, adds folders before the cells inside them, reads
 * from addCell whether bands or a label are wanted, and calls finish to take the scene. Input
 * rectangles are in layout units, while the limits for bands, labels and outlines apply after
 * Options::scale. The last tests cover KindBand, which divides a rectangle among file kinds, and
 * MapPatterns, which makes diagonal lines, on their own.
 */
#include "AppFeature/Drawing/ChangeStep.hpp"
#include "AppFeature/Drawing/KindBands.hpp"
#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Drawing/MapPatterns.hpp"
#include "AppFeature/Drawing/MapSceneBuilder.hpp"
#include "AppFeature/Support/FixedAdvanceMeasurer.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ormivale {
namespace {

using testing::FixedAdvanceMeasurer;
using Shape = MapSceneBuilder::CellShape;

const FixedAdvanceMeasurer builderMeasurer;

// The default scale makes layout units equal to view points, so a test passes another one where
// the conversion matters.
MapSceneBuilder::Options builderOptions(bool hasChanges = false, QSizeF scale = {1, 1}) {
    MapSceneBuilder::Options result;
    result.bounds = QRectF(0, 0, 400, 300);
    result.scale = scale;
    result.hasChanges = hasChanges;
    result.showsLabels = true;
    result.marksSmallerItems = true;
    return result;
}

// Dimmed fills are filed by colour and background, so a total over the buckets reveals a stray
// fill in one that a test does not inspect.
size_t dimmedFills(const MapScene& scene) {
    size_t count = 0;
    for (const auto& bucket : scene.dimmedFills) count += bucket.size();
    return count;
}

TEST(MapSceneBuilderTest, CellInsetAndDividerRing) {
    // The inset is 0.5, but a cell 3 wide gets an eighth of its width, 0.375, and so keeps 2.25 of
    // fill. From a width of 4 a dimmed cell also gets a ring; a highlighted one does not.
    const struct {
        QRectF cell;
        bool isHighlighted;
        QRectF inner;
        bool hasRing;
    } cases[] = {
        {{0, 0, 3, 10}, false, {0.375, 0.375, 2.25, 9.25}, false},
        {{0, 0, 4, 10}, false, {0.5, 0.5, 3, 9}, true},
        {{0, 0, 4, 10}, true, {0.5, 0.5, 3, 9}, false},
        {{10, 20, 100, 50}, false, {10.5, 20.5, 99, 49}, true},
    };
    for (const auto& example : cases) {
        MapSceneBuilder builder(builderOptions(), builderMeasurer);
        const auto needs = builder.addCell(example.cell, Shape::file, rawValue(FileKind::audio), example.isHighlighted);
        EXPECT_EQ(needs.isDimmed, !example.isHighlighted);
        // finish is called on an rvalue: the builder gives up its scene and is not used
        // afterwards.
        const MapScene scene = std::move(builder).finish();
        // Highlighted fills are indexed by colour alone, dimmed ones also by the tint beneath
        // them. Index 0 means no folder lies below, as none was added here.
        const auto& bucket = example.isHighlighted ? scene.fills[rawValue(FileKind::audio)]
                                                   : scene.dimmedFills[MapScene::dimmedIndex(rawValue(FileKind::audio), 0)];
        ASSERT_EQ(bucket.size(), 1U);
        EXPECT_EQ(bucket[0], example.inner);
        EXPECT_EQ(dimmedFills(scene), example.isHighlighted ? 0U : 1U);
        EXPECT_EQ(scene.rings.size(), example.hasRing ? 1U : 0U);
        EXPECT_TRUE(scene.outlines.empty());
    }
}

TEST(MapSceneBuilderTest, ComparisonColoursDimsUnchangedAndHatchesNewItems) {
    MapSceneBuilder builder(builderOptions(true), builderMeasurer);
    const QRectF unchanged(0, 0, 50, 50);
    const QRectF grown(50, 0, 50, 50);
    const QRectF added(100, 0, 50, 50);
    const QRectF addedPushedBack(150, 0, 50, 50);
    const QRectF folder(200, 0, 50, 50);
    // In a comparison the colour index is a ChangeStep instead of a FileKind. An unchanged item is
    // dimmed even when the last argument is true, and false dims even an added one.
    EXPECT_TRUE(builder.addCell(unchanged, Shape::file, rawValue(ChangeStep::unchanged), true).isDimmed);
    EXPECT_FALSE(builder.addCell(grown, Shape::file, rawValue(ChangeStep::grewByAMegabyte), true).isDimmed);
    EXPECT_FALSE(builder.addCell(added, Shape::file, rawValue(ChangeStep::added), true).isDimmed);
    EXPECT_TRUE(builder.addCell(addedPushedBack, Shape::file, rawValue(ChangeStep::added), false).isDimmed);
    // A folder drawn as a cell takes its change colour rather than kind bands.
    EXPECT_FALSE(builder.addCell(folder, Shape::folder, rawValue(ChangeStep::shrankByAMegabyte), true).kindBands);
    const MapScene scene = std::move(builder).finish();

    EXPECT_EQ(scene.colours, MapScene::Colours::changes);
    ASSERT_EQ(scene.fills.size(), changeStepCount);
    EXPECT_EQ(scene.dimmedFills[MapScene::dimmedIndex(rawValue(ChangeStep::unchanged), 0)],
              std::vector{unchanged.adjusted(.5, .5, -.5, -.5)});
    EXPECT_EQ(scene.fills[rawValue(ChangeStep::grewByAMegabyte)].size(), 1U);
    EXPECT_EQ(scene.fills[rawValue(ChangeStep::added)].size(), 1U);
    EXPECT_EQ(scene.dimmedFills[MapScene::dimmedIndex(rawValue(ChangeStep::added), 0)].size(), 1U);
    EXPECT_EQ(scene.fills[rawValue(ChangeStep::shrankByAMegabyte)].size(), 1U);
    // Rings keep the full cell rectangle, not the inner one, in the order the dimmed cells were
    // added.
    EXPECT_EQ(scene.rings, (std::vector{unchanged, addedPushedBack}));
    // Every hatching piece lies inside its cell's inner rectangle.
    ASSERT_FALSE(scene.hatching[0].empty());
    ASSERT_FALSE(scene.hatching[1].empty());
    // Index 0 holds the hatching of undimmed new cells and index 1 that of dimmed ones, so the two
    // can be drawn differently.
    for (const QLineF& line : scene.hatching[0]) {
        EXPECT_TRUE(added.adjusted(.5, .5, -.5, -.5).contains(line.p1()) && added.adjusted(.5, .5, -.5, -.5).contains(line.p2()));
    }
    for (const QLineF& line : scene.hatching[1]) {
        EXPECT_TRUE(addedPushedBack.adjusted(.5, .5, -.5, -.5).contains(line.p1()));
    }
}

TEST(MapSceneBuilderTest, WithoutSearchOrComparisonNothingIsDimmed) {
    MapSceneBuilder builder(builderOptions(), builderMeasurer);
    for (int kind = 0; kind < int(fileKindCount); ++kind) {
        EXPECT_FALSE(builder.addCell({kind * 20.0, 0, 20, 20}, Shape::file, kind, true).isDimmed);
    }
    // With marksSmallerItems on, this cell must yield the stripes checked below.
    builder.addCell({0, 100, 20, 20}, Shape::smallerItems, rawValue(FileKind::other), true);
    const MapScene scene = std::move(builder).finish();
    EXPECT_EQ(dimmedFills(scene), 0U);
    EXPECT_TRUE(scene.rings.empty());
    EXPECT_TRUE(scene.outlines.empty());
    EXPECT_TRUE(scene.hatching[0].empty() && scene.hatching[1].empty());
    EXPECT_FALSE(scene.stripes.empty());
}

TEST(MapSceneBuilderTest, KindBandsAndLabelsDependOnViewSize) {
    // Sizes are compared after scaling: 12 × 24 at (2, 1) becomes 24 × 24 and just gets bands, and
    // 40 × 19 at (1, 2) becomes 40 × 38 and just gets a label. A smaller-items cell gets neither,
    // even at 100 × 100.
    const struct {
        QSizeF scale;
        QRectF cell;
        Shape shape;
        bool kindBands;
        bool label;
    } cases[] = {
        {{1, 1}, {0, 0, 24, 24}, Shape::folder, true, false},
        {{1, 1}, {0, 0, 23.9, 30}, Shape::folder, false, false},
        {{2, 1}, {0, 0, 12, 24}, Shape::folder, true, false},
        {{1, 1}, {0, 0, 24, 24}, Shape::file, false, false},
        {{1, 1}, {0, 0, 40, 38}, Shape::file, false, true},
        {{1, 1}, {0, 0, 39.9, 38}, Shape::file, false, false},
        {{1, 2}, {0, 0, 40, 19}, Shape::folder, true, true},
        {{1, 1}, {0, 0, 100, 100}, Shape::smallerItems, false, false},
    };
    for (const auto& example : cases) {
        MapSceneBuilder builder(builderOptions(false, example.scale), builderMeasurer);
        const auto needs = builder.addCell(example.cell, example.shape, 0, true);
        EXPECT_EQ(needs.kindBands, example.kindBands) << example.cell.width() << " × " << example.cell.height();
        EXPECT_EQ(needs.label, example.label) << example.cell.width() << " × " << example.cell.height();
        const MapScene scene = std::move(builder).finish();
        // A folder with bands leaves its fill to them.
        EXPECT_EQ(scene.fills[0].size(), example.kindBands ? 0U : 1U);
    }

    auto withoutLabels = builderOptions();
    withoutLabels.showsLabels = false;
    MapSceneBuilder quiet(withoutLabels, builderMeasurer);
    EXPECT_FALSE(quiet.addCell({0, 0, 100, 100}, Shape::file, 0, true).label);
}

TEST(MapSceneBuilderTest, KindBandsFillTheFolderCellsInnerRectangle) {
    MapSceneBuilder builder(builderOptions(), builderMeasurer);
    KindBytes bytes{};
    bytes[rawValue(FileKind::images)] = 600;
    bytes[rawValue(FileKind::video)] = 400;
    // The inner rectangle is 100 × 40, so 600 and 400 of 1000 bytes take 60 and 40 of its width,
    // the second from 0.5 + 60. The last argument dims the bands, which is why they are looked up
    // in dimmedFills.
    builder.addKindBands({0, 0, 101, 41}, bytes, true);
    const MapScene scene = std::move(builder).finish();
    EXPECT_EQ(scene.dimmedFills[MapScene::dimmedIndex(rawValue(FileKind::images), 0)], std::vector{QRectF(0.5, 0.5, 60, 40)});
    EXPECT_EQ(scene.dimmedFills[MapScene::dimmedIndex(rawValue(FileKind::video), 0)], std::vector{QRectF(60.5, 0.5, 40, 40)});
}

TEST(MapSceneBuilderTest, MatchOutlines) {
    // A plain match needs 8 points on both sides and is inset by 1.5, so 8 becomes 5. A hidden
    // folder is outlined at all the sizes here; its inset falls to 0.5 at 2 points and to 0 at
    // half a point, so the rectangle does not turn inside out.
    const struct {
        QRectF frame;
        bool isHiddenFolder;
        std::optional<QRectF> outline;
    } cases[] = {
        {{10, 10, 8, 8}, false, QRectF(11.5, 11.5, 5, 5)},
        {{10, 10, 7.9, 20}, false, std::nullopt},
        {{10, 10, 100, 7.9}, false, std::nullopt},
        {{10, 10, 2, 2}, true, QRectF(10.5, 10.5, 1, 1)},
        {{10, 10, 0.5, 3}, true, QRectF(10, 10, 0.5, 3)},
        {{10, 10, 50, 60}, true, QRectF(11.5, 11.5, 47, 57)},
    };
    for (const auto& example : cases) {
        MapSceneBuilder builder(builderOptions(), builderMeasurer);
        if (example.isHiddenFolder) builder.addHiddenMatchFolder(example.frame);
        else builder.addMatch(example.frame);
        const MapScene scene = std::move(builder).finish();
        EXPECT_EQ(scene.outlines, example.outline ? std::vector{*example.outline} : std::vector<QRectF>{});
    }

    // Outlines are in view coordinates: 4 layout units at scale 2 are 8 points.
    MapSceneBuilder scaled(builderOptions(false, {2, 2}), builderMeasurer);
    // Scaled, this is the 8 × 8 frame of the first row above. A limit applied to layout units
    // would reject it.
    scaled.addMatch({5, 5, 4, 4});
    EXPECT_EQ(std::move(scaled).finish().outlines, std::vector{QRectF(11.5, 11.5, 5, 5)});
}

TEST(MapSceneBuilderTest, FolderTintsByDepth) {
    MapSceneBuilder builder(builderOptions(), builderMeasurer);
    // A width of 10 × depth shows which folder landed where. There are four tints, and depths from
    // 4 on share the last, hence the widths 39, 49 and 59 in tints[3].
    for (int depth = 1; depth <= 6; ++depth) builder.addFolder({0, 0, 10.0 * depth, 10}, depth);
    const MapScene scene = std::move(builder).finish();
    EXPECT_EQ(scene.tints[0], std::vector{QRectF(0.5, 0.5, 9, 9)});
    EXPECT_EQ(scene.tints[1].size(), 1U);
    EXPECT_EQ(scene.tints[2].size(), 1U);
    EXPECT_EQ(scene.tints[3], (std::vector{QRectF(0.5, 0.5, 39, 9), QRectF(0.5, 0.5, 49, 9), QRectF(0.5, 0.5, 59, 9)}));
}

TEST(MapSceneBuilderTest, DimmedCellsKnowTheTintBeneathThem) {
    MapSceneBuilder builder(builderOptions(), builderMeasurer);
    // Folders in pre-order: a depth-1 folder holding a depth-2 one holding a depth-6 one, then
    // a second depth-1 folder.
    builder.addFolder({0, 0, 100, 100}, 1);
    builder.addFolder({10, 10, 40, 40}, 2);
    builder.addFolder({12, 12, 10, 10}, 6);
    builder.addFolder({100, 0, 100, 100}, 1);
    // The background is 0 for the edge, otherwise the depth of the innermost folder around the
    // cell, capped at 4. The cell at (30, 30) is outside the depth-6 folder, which ends at 22, but
    // inside the depth-2 one, which ends at 50. Cells follow the same order as their folders.
    const struct {
        QRectF cell;
        size_t background;
    } cells[] = {
        {{13, 13, 8, 8}, 4},   // inside the depth-6 folder: the last tint
        {{30, 30, 10, 10}, 2}, // back in the depth-2 folder
        {{60, 60, 30, 30}, 1},
        {{110, 10, 80, 80}, 1}, // the second depth-1 folder
        {{200, 0, 50, 50}, 0},  // a file beside the folders lies on the edge
    };
    for (const auto& example : cells) builder.addCell(example.cell, Shape::file, 0, false);
    const MapScene scene = std::move(builder).finish();
    for (const auto& example : cells) {
        const auto& bucket = scene.dimmedFills[MapScene::dimmedIndex(0, example.background)];
        EXPECT_NE(std::find(bucket.begin(), bucket.end(), MapSceneBuilder::innerRect(example.cell)), bucket.end())
            << example.cell.x();
    }
    // All five cells were found above, so a total of five means none was filed twice.
    EXPECT_EQ(dimmedFills(scene), 5U);
}

TEST(MapSceneBuilderTest, CellsThatAreNotDimmedStillMoveTheWalkOverFolders) {
    MapSceneBuilder builder(builderOptions(), builderMeasurer);
    // Two sibling folders; the first holds only highlighted cells, the second a folder of depth 2.
    builder.addFolder({0, 0, 100, 100}, 1);
    builder.addFolder({100, 0, 100, 100}, 1);
    builder.addFolder({110, 10, 80, 80}, 2);
    builder.addCell({10, 10, 80, 80}, Shape::file, 0, true);
    const QRectF dimmed(120, 20, 60, 60);
    // This cell lies in the second sibling and in its child from 110 to 190, so its background has
    // to be 2, although the cell before it lay in another folder and needed no tint.
    builder.addCell(dimmed, Shape::file, 0, false);
    const MapScene scene = std::move(builder).finish();
    EXPECT_EQ(scene.dimmedFills[MapScene::dimmedIndex(0, 2)], std::vector{MapSceneBuilder::innerRect(dimmed)});
}

TEST(MapSceneBuilderTest, LabelsInViewCoordinatesHeadersFirst) {
    MapSceneBuilder builder(builderOptions(false, {2, 2}), builderMeasurer);
    builder.addFolder({0, 0, 100, 60}, 1);
    // The builder takes the folder chain and words the header itself. At scale 2 the row is 16
    // points high, so the name's baseline is its middle, 8, plus (9 − 3) / 2.
    builder.addHeaderLabel({0, 0, 100, 8}, {QStringLiteral("Users"), QStringLiteral("me")}, QStringLiteral("2 GB"));
    const auto needs = builder.addCell({0, 8, 50, 50}, Shape::file, 0, false);
    ASSERT_TRUE(needs.label);
    // Passing on isDimmed from addCell keeps the text colour suited to the fill; the 0.85 black
    // below is the dimmed name colour.
    builder.addCellLabel({0, 8, 50, 50}, QStringLiteral("notes.txt"), QStringLiteral("1 KB"), needs.isDimmed);
    const MapScene scene = std::move(builder).finish();
    ASSERT_EQ(scene.labels.size(), 4U);
    EXPECT_EQ(scene.labels[0].text, QString::fromUtf8("Users › me"));
    EXPECT_EQ(scene.labels[0].baseline, QPointF(7, 8 + 3));
    EXPECT_EQ(scene.labels[1].text, QStringLiteral("2 GB"));
    EXPECT_EQ(scene.labels[2].text, QStringLiteral("notes.txt"));
    // The cell's top, 8, is scaled to 16, but the margin and ascent are added unscaled, so text
    // keeps its size when the layout is scaled.
    EXPECT_EQ(scene.labels[2].baseline, QPointF(7, 16 + 7 + 9));
    EXPECT_EQ(scene.labels[2].color, QColor::fromRgbF(0, 0, 0, 0.85F));

    auto withoutLabels = builderOptions();
    withoutLabels.showsLabels = false;
    MapSceneBuilder quiet(withoutLabels, builderMeasurer);
    quiet.addHeaderLabel({0, 0, 100, 16}, {QStringLiteral("Users")}, QStringLiteral("2 GB"));
    EXPECT_TRUE(std::move(quiet).finish().labels.empty());
}

TEST(MapSceneBuilderTest, FreeSpaceOutlineAndTexts) {
    // Amount: 12 a character, 22 high; caption 6 a character, 12 high.
    const struct {
        QRectF frame;
        // This is both the radius and the inset of the outline. It drops to 3 at 20 × 12, where
        // 6.5 on each side would take 13 from a height of 12.
        double corner;
        std::vector<QString> texts;
    } cases[] = {
        {{0, 0, 100, 70}, 6.5, {QStringLiteral("5 GB"), QStringLiteral("available")}},
        {{0, 0, 83, 63}, 6.5, {QStringLiteral("5 GB"), QStringLiteral("available")}},
        {{0, 0, 110, 62.9}, 6.5, {QStringLiteral("5 GB available")}},
        {{0, 0, 105, 33}, 6.5, {QStringLiteral("5 GB available")}},
        {{0, 0, 104.9, 50}, 6.5, {}},
        {{0, 0, 120, 32.9}, 6.5, {}},
        {{0, 0, 20, 12}, 3, {}},
    };
    // Two lines form a block 54 wide and 34 high, which fits 83 × 63 with 29 to spare each way. At
    // a height of 62.9 the texts join into one line, 14 × 6 = 84 wide and 12 high, which needs 105
    // × 33. Short of that, the outline and fill remain without text.
    for (const auto& example : cases) {
        auto withoutLabels = builderOptions();
        // Texts are still expected with labels off: the free-space amount does not depend on
        // showsLabels.
        withoutLabels.showsLabels = false;
        MapSceneBuilder builder(withoutLabels, builderMeasurer);
        builder.setFreeSpace(example.frame, QStringLiteral("5 GB"));
        const MapScene scene = std::move(builder).finish();
        ASSERT_TRUE(scene.freeSpace);
        EXPECT_EQ(scene.freeSpace->cornerRadius, example.corner);
        EXPECT_EQ(scene.freeSpace->outline,
                  example.frame.adjusted(example.corner, example.corner, -example.corner, -example.corner));
        EXPECT_EQ(scene.freeSpace->fill, example.frame.adjusted(.5, .5, -.5, -.5));
        std::vector<QString> texts;
        for (const auto& text : scene.freeSpace->texts) texts.push_back(text.text);
        EXPECT_EQ(texts, example.texts) << example.frame.width() << " × " << example.frame.height();
    }

    MapSceneBuilder builder(builderOptions(), builderMeasurer);
    builder.setFreeSpace({0, 0, 100, 70}, QStringLiteral("5 GB"));
    const auto texts = std::move(builder).finish().freeSpace->texts;
    // Centred as a block of 22 + 12 around the frame's middle.
    ASSERT_EQ(texts.size(), 2U);
    // The block starts at 35 − 17 = 18. The amount is 48 wide with an ascent of 17, so it begins
    // 24 left of the centre with its baseline at 35; the caption, 54 wide, has its baseline at 18
    // + 22 + 9 = 49.
    EXPECT_EQ(texts[0].baseline, QPointF(50 - 24, 35 - 17 + 17));
    EXPECT_EQ(texts[1].baseline, QPointF(50 - 27, 35 - 17 + 22 + 9));
    EXPECT_EQ(texts[0].color, MapPalette::secondaryText(Appearance::light));
}

TEST(KindBandTest, BandsAlongTheLongerSide) {
    // KindBytes is indexed by kind, so the order of the entries is lost, kinds not listed stay 0
    // and a repeated kind would overwrite the earlier count.
    const auto bytesOf = [](std::initializer_list<std::pair<FileKind, int64_t>> entries) {
        KindBytes bytes{};
        for (const auto& [kind, count] : entries) bytes[rawValue(kind)] = count;
        return bytes;
    };
    // Larger kinds come first, and the tie puts apps before code. One audio byte in 1001 would get
    // about 0.1 of 100 units, so it is left out and the others share the whole side: 60 and 40,
    // not 59.94 and 39.96. The 20 × 40 rectangle is split downwards, 3 of 4 bytes taking 30. No
    // bytes give no bands.
    const struct {
        KindBytes bytes;
        QRectF rect;
        std::vector<KindBand> bands;
    } cases[] = {
        {bytesOf({{FileKind::images, 600}, {FileKind::video, 400}}),
         {0, 0, 100, 40},
         {{FileKind::images, {0, 0, 60, 40}}, {FileKind::video, {60, 0, 40, 40}}}},
        {bytesOf({{FileKind::images, 600}, {FileKind::video, 400}, {FileKind::audio, 1}}),
         {0, 0, 100, 40},
         {{FileKind::images, {0, 0, 60, 40}}, {FileKind::video, {60, 0, 40, 40}}}},
        {bytesOf({{FileKind::code, 5}, {FileKind::apps, 5}}),
         {0, 0, 30, 30},
         {{FileKind::apps, {0, 0, 15, 30}}, {FileKind::code, {15, 0, 15, 30}}}},
        {bytesOf({{FileKind::caches, 3}, {FileKind::other, 1}}),
         {10, 10, 20, 40},
         {{FileKind::caches, {10, 10, 20, 30}}, {FileKind::other, {10, 40, 20, 10}}}},
        {bytesOf({}), {0, 0, 100, 40}, {}},
    };
    for (const auto& example : cases) EXPECT_EQ(KindBand::bands(example.bytes, example.rect), example.bands);
}

std::vector<double> starts(const std::vector<QLineF>& lines) {
    std::vector<double> result;
    for (const auto& line : lines) result.push_back(line.x1());
    return result;
}

TEST(MapPatternsTest, WholePatterns) {
    const QRectF square(0, 0, 10, 10);
    // Starts begin one height before the left edge, at 0 − 10, so that slanting lines also cover
    // the corner, and then step by 4 or 6. The next ones are left out: 10 would only touch the far
    // corner, and 14 would miss the square.
    EXPECT_EQ(starts(MapPatterns::diagonals(square)), (std::vector<double>{-10, -6, -2, 2, 6}));
    EXPECT_EQ(starts(MapPatterns::newItemHatching(square)), (std::vector<double>{-10, -4, 2, 8}));
    // With y growing downwards, diagonals rise to the right and new-item hatching falls.
    EXPECT_EQ(MapPatterns::diagonals(square)[0], QLineF(-10, 10, 0, 0));
    EXPECT_EQ(MapPatterns::newItemHatching(square)[0], QLineF(-10, 0, 0, 10));
}

TEST(MapPatternsTest, PiecesInsideACellLieOnThePatternsLines) {
    const QRectF across(3, 5, 200, 100);
    const QRectF cells[] = {{3, 5, 200, 100}, {40.5, 60.5, 9, 7}, {100, 10, 2, 2}, {150.25, 80.75, 0.5, 20}};
    for (const bool rising : {true, false}) {
        const auto whole = rising ? MapPatterns::diagonals(across) : MapPatterns::newItemHatching(across);
        for (const QRectF& cell : cells) {
            std::vector<QLineF> pieces;
            // The first rectangle fixes where the pattern's lines run; the second only clips them.
            if (rising) MapPatterns::appendDiagonals(across, cell, pieces);
            else MapPatterns::appendNewItemHatching(across, cell, pieces);
            // Each whole line that crosses the cell's inside gives exactly one piece.
            size_t crossing = 0;
            for (const QLineF& line : whole) {
                // Along a rising line x + y is constant, along a falling one x − y, so one number
                // identifies a line. low and high are its values at the cell's two extreme
                // corners. For the 2 × 2 cell at (100, 10), rising lines must lie between 110 and
                // 114, and just the one at 112 does.
                const double constant = rising ? line.x1() + line.y1() : line.x1() - line.y1();
                const double low = rising ? cell.left() + cell.top() : cell.left() - cell.bottom();
                const double high = rising ? cell.right() + cell.bottom() : cell.right() - cell.top();
                // A line through a corner alone has no length inside the cell, so the bounds are
                // strict. The pattern's first line is such a case for the first cell, where its
                // constant equals low.
                if (constant > low + 1e-9 && constant < high - 1e-9) ++crossing;
            }
            EXPECT_EQ(pieces.size(), crossing) << rising << " " << cell.x();
            for (const QLineF& piece : pieces) {
                const double constant = rising ? piece.x1() + piece.y1() : piece.x1() - piece.y1();
                EXPECT_NEAR(rising ? piece.x2() + piece.y2() : piece.x2() - piece.y2(), constant, 1e-9);
                // Pieces must lie a whole number of spacings from the pattern's first line, so
                // those in neighbouring cells continue each other and do not start afresh at each
                // cell's edge.
                const double offset = (constant - (rising ? across.left() + across.top() : across.left() - across.bottom())) /
                                      (rising ? MapPatterns::diagonalSpacing : MapPatterns::hatchingSpacing);
                EXPECT_NEAR(offset, std::round(offset), 1e-9);
                for (const QPointF point : {piece.p1(), piece.p2()}) {
                    EXPECT_GE(point.x(), cell.left() - 1e-9);
                    EXPECT_LE(point.x(), cell.right() + 1e-9);
                    EXPECT_GE(point.y(), cell.top() - 1e-9);
                    EXPECT_LE(point.y(), cell.bottom() + 1e-9);
                }
            }
        }
    }
}

} // namespace
} // namespace ormivale
