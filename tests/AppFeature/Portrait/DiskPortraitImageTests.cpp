/*
 * Renders portraits to PNG, decodes them again and probes single pixels, so what is checked is the
 * finished picture and not the drawing calls. Positions come from the layout that the renderer
 * prepares for the same image, scaled up to PNG pixels. Other tests look at the prepared parts
 * alone: an empty folder, a full list of kinds in real fonts, and how long the renderer keeps
 * parts and for which images it shares them.
 */
#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Portrait/DiskPortrait.hpp"
#include "AppFeature/Portrait/DiskPortraitRenderer.hpp"
#include "tests/AppFeature/Portrait/PortraitFixtures.hpp"
#include "tests/AppFeature/Support/QtTestApplication.hpp"
#include "tests/AppFeature/Support/WidgetTesting.hpp"

#include <gtest/gtest.h>

#include <QImage>

namespace ormivale {
namespace {

using testing::near;
using Format = DiskPortrait::Format;

// A missing PNG becomes a null image, whose size matches no expected one, so the size assertions
// fail instead of an empty optional being read.
QImage decoded(const std::optional<QByteArray>& png) {
    if (!png) return {};
    return QImage::fromData(*png, "PNG");
}

// Rounds to the nearest pixel, since scaled layout points can fall between two.
QColor colorAt(const QImage& image, QPointF point) { return image.pixelColor(point.toPoint()); }

TEST(DiskPortraitImage, EachShapeAndAppearanceAsAPersonSeesIt) {
    const PortraitSubject subject = testing::portraitFixtureSubject();
    const struct {
        Format format;
        QSize pixels;
    } shapes[] = {{Format::wide, {2400, 1260}}, {Format::tall, {2160, 2700}}, {Format::story, {2160, 3840}}};
    // One renderer serves all the combinations. Light and dark share prepared parts, so a colour
    // wrongly kept in those parts would show up as a failure in the second appearance.
    DiskPortraitRenderer renderer;
    for (const auto& shape : shapes) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            for (const bool showsChanges : {false, true}) {
                const DiskPortraitImage image{subject, shape.format, appearance, showsChanges};
                const QImage png = decoded(renderer.png(image));
                const QString name = QStringLiteral("portrait-%1-%2%3")
                                         .arg(QString::fromLatin1(formatName(shape.format)).toLower(),
                                              QString::fromLatin1(testing::appearanceName(appearance)),
                                              showsChanges ? QStringLiteral("-changes") : QString());
                // Saved before the assertions, so the picture can be looked at when one of them
                // fails. A name reads like "portrait-wide-dark-changes".
                testing::saveTestImage(png, name);
                SCOPED_TRACE(name.toStdString());
                // The probes below assume this size, so nothing after it makes sense if it is
                // wrong.
                ASSERT_EQ(png.size(), shape.pixels);

                // The background's top colour, in the image's own appearance.
                const bool dark = appearance == Appearance::dark;
                EXPECT_TRUE(near(png.pixelColor(1, 1), QColor(dark ? 0x262C38 : 0xFAFAFB)));
                // The background runs from one colour at the top to another at the bottom. This
                // pixel is next to the last row and not quite at the end colour, hence the
                // tolerance of 3.
                EXPECT_TRUE(near(png.pixelColor(1, png.height() - 2), QColor(dark ? 0x13161D : 0xECEEF2), 3));

                // A reference into the parts the renderer keeps, so it is used up before the next
                // prepare can push them out.
                const PortraitLayout& layout = renderer.prepare(image).layout;
                const auto scaled = [](QPointF p) { return p * DiskPortrait::pngScale; };
                // Every chip and swatch in its kind's colour, as on the map.
                // (At their left edge's middle: the chip's percent covers its centre.)
                for (const auto& patch : layout.patches)
                    EXPECT_TRUE(near(colorAt(png, scaled(QPointF(patch.frame.left() + 4, patch.frame.center().y()))),
                                     MapPalette::kindColors()[rawValue(patch.kind)].resolved(appearance)));
                // The mark: its tile's dark top at the upper edge, the white ring of the ringed cell.
                const QRectF mark = layout.mark;
                EXPECT_TRUE(near(colorAt(png, scaled(mark.topLeft() + QPointF(mark.width() / 2, 1))), QColor(0x4E5767), 6));
                // The ring is thin and its edges are blended, so one fixed pixel could miss it.
                // The loop walks across it in half-pixel steps, and a single nearly white hit is
                // enough.
                bool ringIsWhite = false;
                // One hundredth of the mark's width in PNG pixels, so the ring is found at the
                // same place whatever size the mark has in a shape.
                const double unit = mark.width() / 100 * DiskPortrait::pngScale;
                const QPointF origin = scaled(mark.topLeft());
                for (double x = 51.3 * unit; x <= 53 * unit; x += 0.5)
                    ringIsWhite = ringIsWhite || near(colorAt(png, origin + QPointF(x, 27 * unit)), Qt::white, 30);
                EXPECT_TRUE(ringIsWhite);
                // The map is drawn inside its frame, but not in its rounded corner.
                EXPECT_FALSE(near(colorAt(png, scaled(layout.map.center())), png.pixelColor(1, 1), 10));
                // The corner is compared with a point just outside the frame at nearly the same
                // height, because the background's colour changes from top to bottom.
                EXPECT_TRUE(near(colorAt(png, scaled(layout.map.topLeft() + QPointF(1, 1))),
                                 colorAt(png, scaled(layout.map.topLeft() - QPointF(2, 0))), 4));
            }
        }
    }
}

TEST(DiskPortraitImage, TheStoryLeavesItsTopAndBottomBandsToTheBackground) {
    DiskPortraitRenderer renderer;
    const QImage png = decoded(renderer.png({testing::portraitFixtureSubject(), Format::story, Appearance::dark, true}));
    ASSERT_EQ(png.height(), 3840);
    // The rows lie in the top 500 pixels and the bottom 499, with 499 and 3341 at the inner edges.
    for (const int y : {0, 100, 250, 499, 3341, 3600, 3839}) {
        SCOPED_TRACE(y);
        // Each row is compared with its own first pixel, since the background differs between rows
        // but not along one. Every seventh pixel is sampled to keep the test quick.
        const QColor row = png.pixelColor(0, y);
        for (int x = 0; x < png.width(); x += 7) ASSERT_TRUE(near(png.pixelColor(x, y), row, 1)) << "x " << x;
    }
}

TEST(DiskPortraitImage, AnEmptyFolderHasNoLargestKindOrRows) {
    const FileNode empty = testing::makeTree("/data", testing::folder("data", {}));
    const PortraitSubject subject{empty, "What this folder is made of", "", std::nullopt, PortraitSubject::Scope::folder};
    DiskPortraitRenderer renderer;
    const auto& prepared = renderer.prepare({subject, Format::wide, Appearance::light, false});
    EXPECT_TRUE(prepared.shares.empty());
    EXPECT_TRUE(prepared.layout.patches.empty());
    EXPECT_EQ(prepared.layout.firstText(PortraitLayout::Role::chipPercent), nullptr);
    // The title does not depend on there being kinds, so it stays when the chip and the rows are
    // gone.
    EXPECT_NE(prepared.layout.firstText(PortraitLayout::Role::title), nullptr);
    EXPECT_EQ(decoded(renderer.png({subject, Format::wide, Appearance::light, false})).size(), QSize(2400, 1260));
}

TEST(DiskPortraitImage, ElevenKindsWithChangesFitAboveTheSignatureInRealFonts) {
    // Measures with real fonts, so a font with other widths or heights can change the result.
    const FontPortraitTextMeasurer fonts;
    auto shares = testing::manyShares(fileKindCount);
    for (auto& share : shares) share.change = KindShare::Change::grew(1234);
    for (const Format format : DiskPortrait::allFormats) {
        SCOPED_TRACE(formatName(format));
        // Locale and time zone are fixed, so the lengths of dates and numbers do not depend on the
        // machine.
        const PortraitLayout layout =
            PortraitLayout::make(testing::portraitFixtureSubject(true), format, true, shares, fonts, {"en_US", "UTC"});
        EXPECT_LE(layout.list.bottom(), layout.signature.top());
        EXPECT_GE(layout.list.top(), layout.heading.bottom());
        if (format != Format::wide) {
            EXPECT_GT(layout.map.height(), 200);
        }
        // The change marks fit their column without being cut.
        for (const auto* mark : layout.textsOf(PortraitLayout::Role::changeMark))
            EXPECT_EQ(mark->text, QStringLiteral("grew 13\u00D7"));
    }
}

TEST(DiskPortraitImage, PartsAreKeptPerSubjectShapeAndChangesButNotAppearance) {
    const PortraitSubject subject = testing::portraitFixtureSubject();
    // The last argument is how many sets of parts are kept, here two.
    DiskPortraitRenderer renderer(nullptr, {}, 2);
    // The address serves as identity: getting the same one back means the parts were reused and
    // not made again.
    const auto* wide = &renderer.prepare({subject, Format::wide, Appearance::light, true});
    EXPECT_EQ(&renderer.prepare({subject, Format::wide, Appearance::dark, true}), wide);
    EXPECT_EQ(renderer.cachedCount(), 1U);
    renderer.prepare({subject, Format::wide, Appearance::light, false});
    EXPECT_EQ(renderer.cachedCount(), 2U);
    // Asking for the wide parts again also makes them the latest used, so the set without changes
    // is the one to go next.
    EXPECT_EQ(&renderer.prepare({subject, Format::wide, Appearance::light, true}), wide);
    // A third set of parts pushes out the one used longest ago.
    renderer.prepare({subject, Format::tall, Appearance::light, true});
    EXPECT_EQ(renderer.cachedCount(), 2U);
    EXPECT_EQ(&renderer.prepare({subject, Format::wide, Appearance::light, true}), wide);

    // Another scan of the same place is drawn afresh.
    PortraitSubject rescanned = subject;
    rescanned.root = testing::portraitFixtureTree();
    // The wide parts were used just before and are still kept, so their address cannot have been
    // given to the new ones by chance.
    EXPECT_NE(&renderer.prepare({rescanned, Format::wide, Appearance::light, true}), wide);
}

} // namespace
} // namespace ormivale
