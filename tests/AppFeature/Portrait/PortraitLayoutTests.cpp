/*
 * Pins the geometry and the texts of the portrait in its three shapes. Each test passes a subject
 * through layOut, which works out the shares unless the test brings its own, and then reads
 * rectangles, rows and texts from the finished layout. Widths come from the fixed-advance
 * measurer, so font sizes and line breaks can be worked out by hand and do not depend on installed
 * fonts.
 */
#include "AppFeature/Portrait/PortraitLayout.hpp"
#include "tests/AppFeature/Portrait/PortraitFixtures.hpp"
#include "AppFeature/Support/EnglishLocale.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using Format = DiskPortrait::Format;
using Role = PortraitLayout::Role;

using testing::english;
const testing::FixedAdvancePortraitMeasurer portraitMeasurer;

// Earlier totals enter the shares only when changes are asked for and an earlier scan exists.
// showsChanges is still passed on as given, so the layout itself has to cope with a request that
// has nothing to compare with.
PortraitLayout layOut(const PortraitSubject& subject, Format format, bool showsChanges,
                      std::optional<std::vector<KindShare>> shares = std::nullopt) {
    const bool showsEarlier = showsChanges && subject.earlier;
    const auto computed = shares.value_or(KindShare::shares(
        subject.root.kindTotals(), showsEarlier ? std::optional(subject.earlier->totals) : std::nullopt));
    return PortraitLayout::make(subject, format, showsChanges, computed, portraitMeasurer, english);
}

// The heading, list and signature areas are not collected; SizesOfEachShape compares their edges
// separately.
std::vector<QRectF> everythingDrawn(const PortraitLayout& layout) {
    std::vector<QRectF> rects{layout.map, layout.mark};
    for (const auto& text : layout.texts) rects.push_back(text.frame);
    for (const auto& patch : layout.patches) rects.push_back(patch.frame);
    return rects;
}

// In Tall and Story the map is as wide as the canvas less two margins: 1080 - 2 * 64 = 952 and
// 1080 - 2 * 72 = 936. In Wide its width equals the height between the margins, 630 - 2 * 48 =
// 534. Story keeps 250 free at the top and bottom, far more than its side margin of 72.
TEST(PortraitLayout, SizesOfEachShape) {
    const PortraitSubject subject = testing::portraitFixtureSubject(false);
    const struct {
        Format format;
        QSizeF canvas;
        double margin;
        double top, bottom; // of everything but the background
        double mapX, mapWidth, mapCornerRadius;
        int columns;
    } cases[] = {
        {Format::wide, {1200, 630}, 48, 48, 582, 48, 534, 16, 1},
        {Format::tall, {1080, 1350}, 64, 64, 1286, 64, 952, 23.04, 2},
        {Format::story, {1080, 1920}, 72, 250, 1670, 72, 936, 25.92, 2},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(formatName(example.format));
        const PortraitLayout layout = layOut(subject, example.format, false);
        EXPECT_EQ(layout.canvas, example.canvas);
        EXPECT_DOUBLE_EQ(layout.map.x(), example.mapX);
        EXPECT_DOUBLE_EQ(layout.map.width(), example.mapWidth);
        EXPECT_DOUBLE_EQ(layout.mapCornerRadius, example.mapCornerRadius);
        EXPECT_EQ(layout.columns, example.columns);
        EXPECT_FALSE(layout.isDense);
        for (const QRectF& rect : everythingDrawn(layout)) {
            EXPECT_GE(rect.top(), example.top - 1e-9);
            EXPECT_LE(rect.bottom(), example.bottom + 1e-9);
            EXPECT_GE(rect.left(), example.margin - 1e-9);
            EXPECT_LE(rect.right(), example.canvas.width() - example.margin + 1e-9);
        }
        EXPECT_DOUBLE_EQ(layout.signature.bottom(), example.bottom);
        EXPECT_DOUBLE_EQ(layout.heading.top(), example.top);
        if (example.format != Format::wide) {
            // The map takes the height between the heading and the list.
            EXPECT_DOUBLE_EQ(layout.map.top(), layout.heading.bottom() + example.margin / 2);
            EXPECT_DOUBLE_EQ(layout.map.bottom(), layout.list.top() - example.margin / 2);
            EXPECT_DOUBLE_EQ(layout.list.bottom(), layout.signature.top() - example.margin / 2);
        }
    }
}

// The map ends at 48 + 534 = 582, another 48 of space puts the text column at 630, and 1200 - 48 -
// 630 leaves it 522 wide. The list begins half a margin below the heading and need only end above
// the signature, because the square map cannot take up spare height.
TEST(PortraitLayout, WideKeepsTheMapSquareAndTheTextColumnBesideIt) {
    const PortraitLayout layout = layOut(testing::portraitFixtureSubject(), Format::wide, true);
    EXPECT_EQ(layout.map, QRectF(48, 48, 534, 534));
    EXPECT_DOUBLE_EQ(layout.heading.left(), 630);
    EXPECT_DOUBLE_EQ(layout.heading.width(), 522);
    EXPECT_DOUBLE_EQ(layout.list.top(), layout.heading.bottom() + 24);
    EXPECT_LE(layout.list.bottom(), layout.signature.top());
}

// Two columns put the larger half first, so nine rows split into 5 and 4, while changes in Tall
// need a single column. Wide has one column and turns dense at nine rows. The caption depends on
// changes being shown, not on there being rows; the percent on the chip needs at least one share.
TEST(PortraitLayout, ListColumnsDensityAndChangeMarks) {
    const PortraitSubject withEarlier = testing::portraitFixtureSubject(true);
    const PortraitSubject withoutEarlier = testing::portraitFixtureSubject(false);
    const struct {
        const char* name;
        // Held by reference, so the subjects have to be declared before the table and outlive it.
        const PortraitSubject& subject;
        Format format;
        bool showsChanges;
        std::vector<KindShare> shares;
        std::vector<int> rowColumns;
        bool isDense;
        bool hasCaption;
    } cases[] = {
        {"three shares in two columns", withoutEarlier, Format::tall, false, testing::manyShares(3), {0, 0, 1}, false, false},
        {"one share in two columns", withoutEarlier, Format::story, false, testing::manyShares(1), {0}, false, false},
        {"no shares", withoutEarlier, Format::tall, false, {}, {}, false, false},
        {"no shares with changes keeps the caption", withEarlier, Format::tall, true, {}, {}, false, true},
        {"eight shares in Wide", withoutEarlier, Format::wide, false, testing::manyShares(8), std::vector<int>(8, 0), false, false},
        {"nine shares in Wide", withoutEarlier, Format::wide, false, testing::manyShares(9), std::vector<int>(9, 0), true, false},
        {"nine shares in Tall", withoutEarlier, Format::tall, false, testing::manyShares(9), {0, 0, 0, 0, 0, 1, 1, 1, 1}, false, false},
        {"changes in Tall take one column", withEarlier, Format::tall, true, testing::manyShares(3), {0, 0, 0}, false, true},
        {"changes asked for without an earlier scan", withoutEarlier, Format::tall, true, testing::manyShares(3), {0, 0, 1}, false, false},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        const PortraitLayout layout = layOut(example.subject, example.format, example.showsChanges, example.shares);
        EXPECT_EQ(layout.rowColumns, example.rowColumns);
        EXPECT_EQ(layout.isDense, example.isDense);
        EXPECT_EQ(layout.firstText(Role::listCaption) != nullptr, example.hasCaption);
        // Once changes are shown, each row gets a mark, even for these shares, which carry no
        // change of their own.
        EXPECT_EQ(layout.textsOf(Role::changeMark).size(), example.hasCaption ? example.shares.size() : 0U);
        EXPECT_EQ(layout.textsOf(Role::rowName).size(), example.shares.size());
        EXPECT_EQ(layout.firstText(Role::chipPercent) != nullptr, !example.shares.empty());
        // Dense rows are 0.88 of the normal size and their gap is 0.28 of that, so the gap falls
        // from 0.5 to about 0.25 of a normal row.
        const double rowSize = DiskPortrait::metrics(example.format).row * (example.isDense ? 0.88 : 1);
        for (size_t i = 1; i < layout.rows.size(); ++i) {
            // The gap is checked between neighbours in one column; the last row of one column and
            // the first of the next are not stacked.
            if (layout.rowColumns[i] != layout.rowColumns[i - 1]) continue;
            EXPECT_NEAR(layout.rows[i].top() - layout.rows[i - 1].bottom(), (example.isDense ? 0.28 : 0.5) * rowSize, 1e-9);
        }
    }
}

// Expected numbers follow from the fixture tree. Documents, for example, hold 96,000 of 951,000
// bytes, or 10 percent, and held the same bytes earlier, so their row is spoken as about the same.
TEST(PortraitLayout, ListTextsAndSpokenRows) {
    const PortraitSubject subject = testing::portraitFixtureSubject(true);
    const PortraitLayout changes = layOut(subject, Format::tall, true);
    ASSERT_NE(changes.firstText(Role::listCaption), nullptr);
    EXPECT_EQ(changes.firstText(Role::listCaption)->text, QStringLiteral("Share of the folder \u00B7 Change since Feb 4"));
    std::vector<QString> marks;
    for (const auto* text : changes.textsOf(Role::changeMark)) marks.push_back(text->text);
    // Video doubled (+110%), code is new, the rest unchanged.
    EXPECT_EQ(marks.front(), QStringLiteral("grew 110%"));
    EXPECT_NE(std::find(marks.begin(), marks.end(), QStringLiteral("new")), marks.end());
    EXPECT_NE(std::find(marks.begin(), marks.end(), QStringLiteral("same")), marks.end());
    EXPECT_EQ(changes.spokenRows.front(), QStringLiteral("Video, 44 percent of the folder, grew 110 percent since the last scan"));
    EXPECT_NE(std::find(changes.spokenRows.begin(), changes.spokenRows.end(),
                        QStringLiteral("Documents, 10 percent of the folder, about the same as the last scan")),
              changes.spokenRows.end());
    EXPECT_EQ(changes.largestKindLabel, QStringLiteral("Mostly Video, 44 percent"));

    // The copy still has its earlier scan, but with showsChanges false the spoken rows say nothing
    // of changes. The scope turns "folder" into "disk" in them.
    PortraitSubject disk = subject;
    disk.scope = PortraitSubject::Scope::startupDisk;
    const PortraitLayout plain = layOut(disk, Format::tall, false);
    EXPECT_EQ(plain.spokenRows.front(), QStringLiteral("Video, 44 percent of the disk"));
    EXPECT_EQ(plain.firstText(Role::chipPercent)->text, QStringLiteral("44%"));
    EXPECT_EQ(plain.firstText(Role::largestKindName)->text, QStringLiteral("Video"));
    EXPECT_EQ(plain.firstText(Role::tagline)->text, QStringLiteral("See what fills your disk"));
    EXPECT_EQ(plain.firstText(Role::productName)->text, QStringLiteral("Ormivale"));
    EXPECT_EQ(plain.firstText(Role::details)->text, QStringLiteral("Mar 5, 2024 \u00B7 12 files and folders"));
}

TEST(PortraitLayout, LongTextsShrinkThenShortenOnOneLine) {
    PortraitSubject subject = testing::portraitFixtureSubject(false);
    // The largest kind's name has 0.6 of the badge's size to fit in; the title 0.7 of its own.
    const std::vector<KindShare> one{{FileKind::diskImages, 100, std::nullopt}};
    subject.title = std::string(80, 'W');
    // The 80 letters measure 880 at size 22 and still 616 at the smallest size, 15.4. Shrinking
    // alone cannot reach the column's 522, so the text also has to be cut and end in an ellipsis.
    const PortraitLayout layout = layOut(subject, Format::wide, false, one);
    const auto* title = layout.firstText(Role::title);
    ASSERT_NE(title, nullptr);
    EXPECT_DOUBLE_EQ(title->font.size, 22 * 0.7);
    EXPECT_TRUE(title->text.endsWith(QStringLiteral("\u2026")));
    EXPECT_LE(portraitMeasurer.width(title->text, title->font), 522);
    EXPECT_EQ(layout.firstText(Role::chipPercent)->text, QStringLiteral("100%"));
    const auto* name = layout.firstText(Role::largestKindName);
    EXPECT_EQ(name->text, QStringLiteral("Disk Images"));
    // Only a range is checked, from 28.8 to 48, along with the full text: the name may shrink to
    // end by 1152, the canvas width less the margin, but must not be cut.
    EXPECT_LE(name->font.size, 48);
    EXPECT_GE(name->font.size, 48 * 0.6);
    EXPECT_LE(name->frame.left() + portraitMeasurer.width(name->text, name->font), 1152 + 1e-9);
}

TEST(PortraitLayout, DetailsWrapOntoTwoLinesAtMost) {
    PortraitSubject subject = testing::portraitFixtureSubject(false);
    // Long words make the break predictable: two with a space are 61 characters and fit on a line,
    // three are 92 and do not. What remains, with the item count that follows the caption, has to
    // share the second line and is shortened.
    subject.caption = std::string(30, 'a') + " " + std::string(30, 'b') + " " + std::string(30, 'c') + " " +
                      std::string(30, 'd');
    const PortraitLayout layout = layOut(subject, Format::wide, false);
    const auto lines = layout.textsOf(Role::details);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0]->text, QString::fromStdString(std::string(30, 'a') + " " + std::string(30, 'b')));
    EXPECT_TRUE(lines[1]->text.endsWith(QStringLiteral("\u2026")));
    EXPECT_DOUBLE_EQ(lines[1]->frame.top(), lines[0]->frame.bottom());
}

} // namespace
} // namespace ormivale
