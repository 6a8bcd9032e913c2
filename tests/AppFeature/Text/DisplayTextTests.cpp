/*
 * Pins down how a name, given as raw bytes or as a QString, becomes text fit to show, and how text
 * is split into the characters a person counts. The display tests run tables of input and expected
 * text through displayText; actionText makes the same replacements and doubles ampersands as well.
 * Whether control characters show as pictures or as escapes hangs on a switch that outlives a
 * single call, so the test that turns it off turns it on again.
 */
#include "AppFeature/Text/DisplayText.hpp"
#include "AppFeature/Text/Graphemes.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

TEST(DisplayTextTest, NeutralisesWhatCouldHideOrReorderText) {
    // The NUL case passes its length because a view made from a plain literal would end at the
    // NUL. Some literals are split in two because a hex escape swallows every hex digit after it:
    // "\xAE" followed directly by "fdp" would read on into the f and the d.
    const struct {
        std::string_view bytes;
        QString shown;
    } cases[] = {
        {"report.pdf", QStringLiteral("report.pdf")},
        {"two\nlines", QString::fromUtf8("two\u240Alines")},
        {"tab\there", QString::fromUtf8("tab\u2409here")},
        {std::string_view("nul\0x", 5), QString::fromUtf8("nul\u2400x")},
        {"del\x7F", QString::fromUtf8("del\u2421")},
        {"\xC2\x85next", QString::fromUtf8("\uFFFDnext")},                      // C1 next line
        {"invoice\xE2\x80\xAE" "fdp.exe", QString::fromUtf8("invoice\uFFFDfdp.exe")}, // right-to-left override
        {"a\xE2\x81\xA6" "b\xE2\x81\xA9", QString::fromUtf8("a\uFFFDb\uFFFD")},      // isolates
        {"line\xE2\x80\xA8" "break", QString::fromUtf8("line\uFFFDbreak")},
        {"bad\xFF", QString::fromUtf8("bad\uFFFD")},
        {"<b>bold</b> & co", QStringLiteral("<b>bold</b> & co")},
        {"caf\x65\xCC\x81", QString::fromUtf8("cafe\u0301")}, // combining accents stay
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD")}, // right-to-left letters stay
    };
    for (const auto& example : cases) {
        EXPECT_EQ(displayText(example.bytes), example.shown) << example.bytes;
    }
}

// Qt takes a single ampersand in an action's text as the mark of its key and shows a doubled one
// as one. Both steps apply to the same text: "a\n&b" gets the picture for the newline and the
// second ampersand.
TEST(DisplayTextTest, ActionTextsDoubleAmpersands) {
    EXPECT_EQ(actionText(std::string_view("Tom & Jerry&")), QStringLiteral("Tom && Jerry&&"));
    EXPECT_EQ(actionText(QStringLiteral("a\n&b")), QString::fromUtf8("a\u240A&&b"));
}

// Where no installed font has the control pictures they would be drawn as empty boxes, one like
// the other: each control character then shows as an escape a person can read.
TEST(DisplayTextTest, ControlCharactersShowAsEscapesWhereNoFontDrawsTheirPictures) {
    const struct {
        std::string_view bytes;
        QString shown;
    } cases[] = {
        {"two\nlines", QStringLiteral("two\\nlines")},
        {"tab\there\r", QStringLiteral("tab\\there\\r")},
        {std::string_view("nul\0x", 5), QStringLiteral("nul\\x00x")},
        {"\x1B[31mred", QStringLiteral("\\x1B[31mred")},
        {"del\x7F", QStringLiteral("del\\x7F")},
        {"\xE2\x90\x8A", QStringLiteral("\\n")}, // a picture in the name itself would be a box too
        {"\xC2\x85next", QString::fromUtf8("\uFFFDnext")},
        {"report.pdf", QStringLiteral("report.pdf")},
    };
    // The expectations up to the switch back do not stop the test when they fail, so the pictures
    // are restored even then and later tests still see them.
    setControlPicturesDrawable(false);
    for (const auto& example : cases) {
        // The bytes and the QString made from them must show alike; the size is passed on so that
        // the NUL case keeps its last letter.
        EXPECT_EQ(displayText(example.bytes), example.shown) << example.bytes;
        EXPECT_EQ(displayText(QString::fromUtf8(example.bytes.data(), qsizetype(example.bytes.size()))), example.shown)
            << example.bytes;
    }
    EXPECT_EQ(actionText(QStringLiteral("a\n&b")), QStringLiteral("a\\n&&b"));
    setControlPicturesDrawable(true);
    EXPECT_EQ(displayText(std::string_view("two\nlines")), QString::fromUtf8("two\u240Alines"));
}

// Code units would give other numbers: the family is three emoji held together by two joiners,
// eight UTF-16 units, yet counts as one, and the "!" makes two. Four regional indicators pair up
// into two flags.
TEST(GraphemesTest, CountsWhatAPersonCountsAsCharacters) {
    const struct {
        QString text;
        qsizetype count;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {QString::fromUtf8("e\u0301te\u0301"), 3},
        {QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467!"), 2},
        {QString::fromUtf8("\U0001F44D\U0001F3FD"), 1},
        {QString::fromUtf8("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"), 2},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(Graphemes(example.text).count(), example.count) << example.text.toStdString();
    }
    // Positions count graphemes, not code units: the accent is unit 1 of this text, but mid(1, 1)
    // gives the x.
    const Graphemes accented(QString::fromUtf8("e\u0301x"));
    EXPECT_EQ(accented.at(0), QString::fromUtf8("e\u0301"));
    EXPECT_EQ(accented.mid(1, 1), QStringLiteral("x"));
}

} // namespace
} // namespace ormivale
