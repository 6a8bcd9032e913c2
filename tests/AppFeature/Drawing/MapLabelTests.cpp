/*
 * Checks how a map label finds text that fits and where it puts that text. Names are shortened as
 * plain strings, then fitted to a width as a FittedLine, and finally placed by MapLabel as a name
 * and a size, in a cell or in a header row. Many table rows sit on either side of a limit, such as
 * 48 and 47.9. FixedAdvanceMeasurer gives characters a constant width, so expected widths and
 * baselines can be worked out by hand.
 */
#include "AppFeature/Drawing/FittedLine.hpp"
#include "AppFeature/Drawing/MapLabel.hpp"
#include "AppFeature/Drawing/NameShortening.hpp"
#include "AppFeature/Support/FixedAdvanceMeasurer.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::FixedAdvanceMeasurer;

QString u(const char* text) { return QString::fromUtf8(text); }

// Three emoji with joiners between them: eight UTF-16 units that count as one character. Like
// accentedE below, it exposes code that counts or cuts by QChar.
const QString familyEmoji = u("\U0001F468\u200D\U0001F469\u200D\U0001F467");
const QString accentedE = u("e\u0301");

TEST(NameShorteningTest, WithoutExtension) {
    // An extension is dropped when it has one to twelve characters, no space, and a name before
    // its dot. A second dot, as in "archive.tar.gz", gives nullopt, meaning there is no shorter
    // form to try.
    const struct {
        QString name;
        std::optional<QString> expected;
    } cases[] = {
        {u("report.pdf"), u("report")},
        {u("archive.tar.gz"), std::nullopt},
        {u(".profile"), std::nullopt},
        {u("notes."), std::nullopt},
        {u("My File.old copy"), std::nullopt},
        {u("name.abcdefghijkl"), u("name")},
        {u("name.abcdefghijklm"), std::nullopt},
        {u("plain"), std::nullopt},
        // Twelve characters of 24 UTF-16 units still count as twelve.
        {u("photo.") + accentedE.repeated(12), u("photo")},
        {u("photo.") + accentedE.repeated(13), std::nullopt},
        {u("family.") + familyEmoji, u("family")},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(withoutExtension(example.name), example.expected) << example.name.toStdString();
    }
}

TEST(NameShorteningTest, ShortenedInTheMiddle) {
    // The kept characters are split between both ends, the head taking the odd one: 7 gives "abcd"
    // and "ghi". Separators left at a cut are then trimmed, so "ab-_cdefgh" keeps "ab-" and "fgh"
    // but shows "ab", and visibleCount is 5. The ellipsis is not counted.
    const struct {
        QString name;
        int keeping;
        QString text;
        int visible;
    } cases[] = {
        {u("abcdefghij"), 6, u("abc…hij"), 6},
        {u("ab-_cdefgh"), 6, u("ab…fgh"), 5},
        {u("abcdefghi"), 7, u("abcd…ghi"), 7},
        {u("abc. .xyz"), 6, u("abc…xyz"), 6},
        {u("😀😀😀😀😀😀😀😀😀😀"), 6, u("😀😀😀…😀😀😀"), 6},
        {familyEmoji.repeated(10), 6, familyEmoji.repeated(3) + u("…") + familyEmoji.repeated(3), 6},
        // A decomposed accent stays on its letter: the tail starts with the whole "é".
        {accentedE.repeated(10), 6, accentedE.repeated(3) + u("…") + accentedE.repeated(3), 6},
    };
    for (const auto& example : cases) {
        const ShortenedText shortened = shortenedInTheMiddle(example.name, example.keeping);
        EXPECT_EQ(shortened.text, example.text) << example.name.toStdString();
        EXPECT_EQ(shortened.visibleCount, example.visible) << example.name.toStdString();
    }
}

TEST(FittedLineTest, FitsWholeOrShortensWithinBounds) {
    const FixedAdvanceMeasurer measurer; // 6 units a character
    // Six kept characters and the ellipsis take 7 × 6 = 42, so 42 fits and 41.9 does not. For the
    // 26-character name, 106 has room for 17 characters, 16 kept plus the ellipsis, while the
    // least form needs 13 × 6 = 78. "ab-cdefg-hi" in 42 keeps 4 + 3, then loses the hyphen before
    // "hi".
    const struct {
        QString text;
        double width;
        bool isShortened;
        std::optional<QString> expected;
    } cases[] = {
        {u("abcdefgh"), 48, false, u("abcdefgh")},
        {u("abcdefgh"), 47.9, false, std::nullopt},
        {u("abcdefgh"), 47.9, true, std::nullopt}, // eight characters are never shortened
        {u("abcdefghi"), 42, true, u("abc…ghi")},
        {u("abcdefghi"), 41.9, true, std::nullopt},
        // 26 characters keep at least 12; the longest shortening that fits 106 keeps 16.
        {u("Quarterly Report Final.pdf"), 106, true, u("Quarterl…inal.pdf")},
        {u("Quarterly Report Final.pdf"), 77.9, true, std::nullopt},
        {u("Quarterly Report Final.pdf"), 78, true, u("Quarte…al.pdf")},
        // Separators trimmed at the cut can leave fewer visible characters than the least kept.
        {u("ab-cdefg-hi"), 30, true, std::nullopt},
        {u("ab-cdefg-hi"), 42, true, u("ab-c…hi")},
        // Emoji count as one character each.
        {familyEmoji.repeated(9), 42, true, familyEmoji.repeated(3) + u("…") + familyEmoji.repeated(3)},
    };
    for (const auto& example : cases) {
        const auto line = FittedLine::make(example.text, example.width, example.isShortened, measurer);
        EXPECT_EQ(line ? std::optional(line->text) : std::nullopt, example.expected)
            << example.text.toStdString() << " in " << example.width;
        if (line) {
            EXPECT_LE(line->width, example.width);
            EXPECT_EQ(line->ascent, 9);
            EXPECT_EQ(line->descent, 3);
        }
    }
}

TEST(MapLabelTest, HeaderNames) {
    // Names run from fullest to shortest, the order in which a header tries them. Two folders have
    // no middle to replace by an ellipsis. An empty chain still yields one empty string, not an
    // empty list.
    const struct {
        std::vector<QString> chain;
        std::vector<QString> lines;
    } cases[] = {
        {{u("Users"), u("me"), u("Library"), u("Caches")},
         {u("Users › me › Library › Caches"), u("Users › … › Caches"), u("Users")}},
        {{u("Users"), u("me")}, {u("Users › me"), u("Users")}},
        {{u("Users")}, {u("Users")}},
        {{}, {QString()}},
    };
    for (const auto& example : cases) EXPECT_EQ(MapLabel::headerNames(example.chain), example.lines);
}

std::vector<QString> texts(const std::vector<PlacedText>& placed) {
    std::vector<QString> result;
    for (const auto& text : placed) result.push_back(text.text);
    return result;
}

TEST(MapLabelTest, CellLabelChoosesItsNameLine) {
    const FixedAdvanceMeasurer measurer;
    const MapLabel label{{u("Quarterly Report Final.pdf")}, u("12 MB"), {}, false, false};
    // Margins of 7 take 14 from the width. 150 leaves 136, too little for the full name's 156 but
    // enough for the 132 without its extension. 120 leaves 106, where the full name is shortened,
    // so ".pdf" stays visible.
    const struct {
        double width;
        double height;
        std::vector<QString> lines;
    } cases[] = {
        {200, 40, {u("Quarterly Report Final.pdf"), u("12 MB")}},
        {150, 40, {u("Quarterly Report Final"), u("12 MB")}},
        {120, 40, {u("Quarterl…inal.pdf"), u("12 MB")}},
        {40, 38, {}},      // fits the cell, but no name line fits 26 units
        {39.9, 100, {}},
        {200, 37.9, {}},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(texts(label.placed({10, 20, example.width, example.height}, Appearance::light, measurer)),
                  example.lines)
            << example.width << " × " << example.height;
    }

    // Exactly 40 × 38 view points is enough for a short name: 26 units hold four characters.
    const MapLabel shortName{{u("abcd")}, u("1 KB"), {}, false, false};
    const auto placed = shortName.placed({10, 20, 40, 38}, Appearance::light, measurer);
    ASSERT_EQ(placed.size(), 2U);
    EXPECT_EQ(placed[0].baseline, QPointF(17, 20 + 7 + 9));
    // The second line starts 20 below the cell's top: 7 of margin, 12 of name height and 1
    // between. The size font's ascent is 8.
    EXPECT_EQ(placed[1].baseline, QPointF(17, 20 + 20 + 8));
    EXPECT_EQ(placed[0].font, MapFont::name);
    EXPECT_EQ(placed[1].font, MapFont::size);

    // A size text wider than the cell less its margins hides the whole label.
    const MapLabel wideSize{{u("a")}, u("123456"), {}, false, false};
    // Size text advances 5 units a character, so six digits take 30: more than 40 − 14 = 26, but
    // exactly 44 − 14.
    EXPECT_TRUE(wideSize.placed({0, 0, 40, 40}, Appearance::light, measurer).empty());
    EXPECT_EQ(wideSize.placed({0, 0, 44, 40}, Appearance::light, measurer).size(), 2U);
}

TEST(MapLabelTest, CellLabelColoursByDimmingAndAppearance) {
    const FixedAdvanceMeasurer measurer;
    // An undimmed cell has the same black text in both appearances; a dimmed one switches to white
    // in dark mode.
    const struct {
        bool isDimmed;
        Appearance appearance;
        QColor name;
        QColor size;
    } cases[] = {
        {false, Appearance::light, QColor::fromRgbF(0, 0, 0, 0.9F), QColor::fromRgbF(0, 0, 0, 0.8F)},
        {false, Appearance::dark, QColor::fromRgbF(0, 0, 0, 0.9F), QColor::fromRgbF(0, 0, 0, 0.8F)},
        {true, Appearance::light, QColor::fromRgbF(0, 0, 0, 0.85F), QColor::fromRgbF(0, 0, 0, 0.62F)},
        {true, Appearance::dark, QColor::fromRgbF(1, 1, 1, 1), QColor::fromRgbF(1, 1, 1, 0.9F)},
    };
    for (const auto& example : cases) {
        const MapLabel label{{u("name")}, u("1 KB"), {}, false, example.isDimmed};
        const auto placed = label.placed({0, 0, 100, 100}, example.appearance, measurer);
        ASSERT_EQ(placed.size(), 2U);
        EXPECT_EQ(placed[0].color, example.name);
        EXPECT_EQ(placed[1].color, example.size);
    }
}

TEST(MapLabelTest, HeaderPutsTheSizeBesideTheBestNameThatFits) {
    const FixedAdvanceMeasurer measurer;
    // Size "9 GB" is 20 units; names are 6 a character; 7 units of margin on each side.
    const MapLabel header{MapLabel::headerNames({u("Users"), u("me"), u("Library"), u("Caches")}), u("9 GB"), {}, true, false};
    const QRectF rowOf120{0, 0, 200, 16};
    // Each sum is margins, name, a gap of 6 and the size. At 213.9 the full path alone would still
    // fit, but a shorter name with the size is preferred. The size is dropped once even "Users"
    // cannot share the row, and five characters are too few to shorten, so below 44 nothing is
    // left.
    const struct {
        double width;
        std::vector<QString> lines;
    } cases[] = {
        {14 + 29 * 6 + 6 + 20, {u("Users › me › Library › Caches"), u("9 GB")}},
        {14 + 29 * 6 + 6 + 19.9, {u("Users › … › Caches"), u("9 GB")}},
        {14 + 5 * 6 + 6 + 20, {u("Users"), u("9 GB")}},
        {14 + 5 * 6 + 6 + 19.9, {u("Users")}},
        {14 + 5 * 6 - 0.1, {}},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(texts(header.placed({0, 0, example.width, 16}, Appearance::light, measurer)), example.lines)
            << example.width;
    }

    // Equal offsets on all four edges move the row without resizing it: 200 × 16 at (10, 100),
    // middle at 108.
    const auto placed = header.placed(rowOf120.adjusted(10, 100, 10, 100), Appearance::dark, measurer);
    ASSERT_EQ(placed.size(), 2U);
    // Centred on the row: the name's baseline by its own ascent and descent, the size by its height.
    EXPECT_EQ(placed[0].baseline, QPointF(17, 108 + (9 - 3) / 2.0));
    // Counting UTF-16 units works as a width here because "›" and "…" take one unit each. Both
    // baselines come to 111.
    EXPECT_EQ(placed[1].baseline, QPointF(17 + placed[0].text.size() * 6 + 6, 108 - 5 + 8));
    EXPECT_EQ(placed[0].color, QColor::fromRgbF(1, 1, 1, 0.85F));
    EXPECT_EQ(placed[1].color, QColor::fromRgbF(1, 1, 1, 0.62F));
}

TEST(MapLabelTest, WholeNamesAddTheNameWithoutExtension) {
    // The outer parentheses keep commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ((MapLabel{{u("report.pdf")}, {}, {}, false, false}.wholeNames()), (std::vector{u("report.pdf"), u("report")}));
    EXPECT_EQ((MapLabel{{u("archive.tar.gz")}, {}, {}, false, false}.wholeNames()), (std::vector{u("archive.tar.gz")}));
    // A header without names is a valid label: it yields an empty list and no fitted name.
    EXPECT_TRUE((MapLabel{{}, {}, {}, true, false}.wholeNames().empty()));
    EXPECT_EQ((MapLabel{{}, {}, {}, true, false}.fittedName(100, FixedAdvanceMeasurer())), std::nullopt);
}

} // namespace
} // namespace ormivale
