/*
 * Pins down how inline Markdown becomes styled runs, and how those runs turn into plain text and
 * HTML. The first test compares parsed runs with a table, and the others take a parsed text
 * through plainText() and html(). The rule throughout is that whatever isn't a complete marker
 * stays in the text as written.
 */
#include "AppFeature/Help/InlineMarkdown.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"

#include <gtest/gtest.h>

namespace ormivale {

// Lets GoogleTest print a run readably when a comparison fails. It is found by argument-dependent
// lookup, so it must stay in the namespace of StyledText and outside the unnamed one below.
void PrintTo(const StyledText::Run& run, std::ostream* out) {
    *out << '{' << '"' << run.text.toStdString() << '"' << (run.isStrong ? " strong" : "") << (run.isCode ? " code" : "") << '}';
}

namespace {

using StyledRun = StyledText::Run;

TEST(InlineMarkdown, ReadsBoldCodeAndEscapesAndLeavesTheRestAsText) {
    const struct {
        const char* markdown;
        // Each run is its text, then whether it is strong, then whether it is code. Code inside
        // bold has both flags set, as in the third case.
        std::vector<StyledRun> runs;
    } cases[] = {
        {"choose **File > Scan Folder…** (`Ctrl+O`)",
         {{"choose ", false, false}, {"File > Scan Folder…", true, false}, {" (", false, false},
          {"Ctrl+O", false, true}, {")", false, false}}},
        {"press `Ctrl++` to zoom", {{"press ", false, false}, {"Ctrl++", false, true}, {" to zoom", false, false}}},
        {"**bold `code` inside**", {{"bold ", true, false}, {"code", true, true}, {" inside", true, false}}},
        // Unmatched or space-flanked markers are text.
        {"a ** b", {{"a ** b", false, false}}},
        {"**never closed", {{"**never closed", false, false}}},
        {"2 * 3 ** 4", {{"2 * 3 ** 4", false, false}}},
        {"a `lonely tick", {{"a `lonely tick", false, false}}},
        // Escapes make markers literal.
        {R"(\*\*not bold\*\*)", {{"**not bold**", false, false}}},
        {R"(a \` b)", {{"a ` b", false, false}}},
        {R"(keep \d)", {{R"(keep \d)", false, false}}},
        // A longer backtick run holds a shorter one; one space each side is trimmed.
        {"``a ` b``", {{"a ` b", false, true}}},
        {"`` `tick` ``", {{"`tick`", false, true}}},
        // White space stays as written.
        {"two  spaces\nand a line", {{"two  spaces\nand a line", false, false}}},
        {"", {}},
    };
    // The runs are compared exactly, so neighbouring text with the same style must come back as
    // one run: an escaped marker or a stray backtick doesn't split it. Empty input gives no runs,
    // not one empty run.
    for (const auto& c : cases) {
        const QString markdown = QString::fromUtf8(c.markdown);
        EXPECT_EQ(parseInlineMarkdown(markdown).runs, c.runs) << c.markdown;
    }
}

TEST(InlineMarkdown, PlainTextDropsOnlyTheMarkers) {
    const StyledText text = parseInlineMarkdown(QStringLiteral("**File > Open Recent > Clear Menu** and `F1`"));
    // The ">" signs are text and stay; the asterisks and backticks are gone.
    EXPECT_EQ(text.plainText(), QStringLiteral("File > Open Recent > Clear Menu and F1"));
}

TEST(InlineMarkdown, HTMLEscapesEveryCharacter) {
    // Puts markup characters in plain, bold and code text, so that each kind of run is checked for
    // escaping.
    const StyledText text = parseInlineMarkdown(QStringLiteral("<img src=x> & **<b>** `<i>`"));
    // The argument has both kinds of quote and a "<", so it could break out of an attribute if it
    // were written into the markup unchanged.
    const QString html = text.html(QStringLiteral("Mono'\"<"));
    EXPECT_FALSE(html.contains(QStringLiteral("<img"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<i>"))) << html.toStdString();
    // The outer <b> comes from the bold marker and is real markup, while the typed one must appear
    // as &lt;b&gt;.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;img src=x&gt; &amp; <b>&lt;b&gt;</b>"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("Mono'\"<"))) << html.toStdString();
}

} // namespace
} // namespace ormivale
