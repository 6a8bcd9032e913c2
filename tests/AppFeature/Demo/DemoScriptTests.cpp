/*
 * Follows a demo script from a bounded file read, through the parser, to numbered steps or one
 * error, and on to the text a run prints. One table of scripts drives the parser checks and runs
 * twice, the second time under a locale with a decimal comma. The parser takes the script's
 * location, the home folder and the environment as arguments, so the expected paths do not depend
 * on the machine. Its errors are compared word for word.
 */
#include "AppFeature/Demo/DemoScript.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <sys/wait.h>

namespace ormivale {
namespace {

using Step = DemoScript::Step;
using KeyPress = DemoScript::KeyPress;

const std::string commandList = "copyPath, displayFocusDown, displayFocusUp, moveToTrash, open, quickLook, reveal, "
                                "selectionFocusDown, selectionFocusUp, zoomIn, zoomOut";
// These are the names a script writes, not the enumerators: `support files` gives
// FileKind::system. A name may hold a space because all the text after the keyword is one
// argument.
const std::string kindList =
    "apps, archives, audio, caches, code, disk images, documents, images, other, support files, video";
const std::string keyMessage = "key needs an arrow (left, right, up, down), or a key after its modifiers joined by "
                               "hyphens. CONTRIBUTING.md (Recording a demo) lists the keys and modifiers.";
// Starts with a space because the cases put the rejected word in front of it.
const std::string notAStep = " isn\u2019t a step. The steps are `click`, `command`, `compare`, `focus`, `hover`, "
                             "`key`, `legend`, `lock`, `menu-item`, `open-menu`, `pause`, `quit`, `rescan`, "
                             "`right-click`, `save-scan`, `scan`, `search`, `unreadable-folders`, and "
                             "`wait-for-scan`.";

struct Case {
    std::string text;
    // Either the lines it parses to, or the error.
    std::vector<DemoScript::Line> lines;
    // When this is set, the lines are not looked at. When both are empty, the script must parse to
    // no steps at all, as a blank or comment-only one does.
    std::optional<DemoScriptError> error;
};

template <typename S>
std::vector<DemoScript::Line> one(S step) {
    return {{1, Step{step}}};
}
DemoScriptError fails(int line, std::string message) { return {line, std::move(message)}; }

std::vector<Case> cases() {
    // Shared by `Cmd-Shift-F` and `shift--cmd-f`: letter case, the order of modifiers and an empty
    // part between hyphens make no difference, and a modifier named twice, as in `ctrl-control`,
    // counts once. The second field is 0 except for named keys such as space (49) and return (36).
    // Arrows follow stricter rules: they match exactly and take no modifier, so `Left` and
    // `cmd-left` both fail.
    const KeyPress cmdShiftF{"f", 0, KeyPress::command | KeyPress::shift};
    // The pause cases pin down rounding and range. Seconds become whole milliseconds, so 1.5 gives
    // 1500 and 0.0004 gives 0 rather than an error. The limit is a signed 64-bit count of
    // nanoseconds, at most 9223372036854775807, so 9223372036.854 seconds fits and 9223372036.855
    // does not. Plain digits past the limit get the message about the maximum, however many there
    // are. An exponent is refused as no number at all, so 1e300 gets the other message.
    return {
        // Blank and comment lines
        {"", {}, {}},
        {"\n\n   \n\t\n", {}, {}},
        {"  # a note\n# another", {}, {}},
        {"click #1", one(Step::Click{"#1"}), {}},
        {"\n\nclack", {}, fails(3, "clack" + notAStep)},
        {"Click Music", {}, fails(1, "Click" + notAStep)},
        {"scan\t/tmp", {}, fails(1, "scan\t/tmp" + notAStep)},
        // Windows line ends read line by line, never as one line
        {"# recorded on Windows\r\nscan /data\r\nwait-for-scan\r\nquit\r\n",
         {{2, Step{Step::Scan{URL::fileURL("/data", true)}}}, {3, Step{Step::WaitForScan{}}}, {4, Step{Step::Quit{}}}},
         {}},
        {"lock\r\nclick\r\n", {}, fails(2, "click needs an item path.")},
        // Every keyword
        {"click Music/song.flac", one(Step::Click{"Music/song.flac"}), {}},
        {"click", {}, fails(1, "click needs an item path.")},
        {"right-click Pictures", one(Step::RightClick{"Pictures"}), {}},
        {"right-click   ", {}, fails(1, "right-click needs an item path.")},
        {"command zoomIn", one(Step::Command{Explorer::Command::zoomIn}), {}},
        {"command moveToTrash", one(Step::Command{Explorer::Command::moveToTrash}), {}},
        {"command ZoomIn", {}, fails(1, "command needs one of the commands: " + commandList + ".")},
        {"command zoom-in", {}, fails(1, "command needs one of the commands: " + commandList + ".")},
        {"command", {}, fails(1, "command needs one of the commands: " + commandList + ".")},
        {"compare old.ormivale", one(Step::Compare{URL::fileURL("/demos/old.ormivale", false)}), {}},
        {"compare", {}, fails(1, "compare needs a saved scan.")},
        {"focus down", one(Step::Focus{Explorer::FocusDirection::down}), {}},
        {"focus sideways", {}, fails(1, "focus needs a direction: down, up.")},
        {"hover Music", one(Step::Hover{"Music"}), {}},
        {"hover none", one(Step::Hover{std::nullopt}), {}},
        {"hover None", one(Step::Hover{"None"}), {}},
        {"hover", {}, fails(1, "hover needs an item path, or none.")},
        {"key left", one(Step::Key{Explorer::ArrowKey::left}), {}},
        {"key Left", {}, fails(1, keyMessage)},
        {"key cmd-left", {}, fails(1, keyMessage)},
        {"key cmd--", {}, fails(1, keyMessage)},
        {"key cmd", {}, fails(1, keyMessage)}, // a modifier alone is read as a key name, and there is none
        {"key", {}, fails(1, "key needs a key, such as left or cmd-f.")},
        {"key Cmd-Shift-F", one(Step::Press{cmdShiftF}), {}},
        {"key shift--cmd-f", one(Step::Press{cmdShiftF}), {}},
        {"key ctrl-control-opt-option-,", one(Step::Press{KeyPress{",", 0, KeyPress::control | KeyPress::option}}), {}},
        {"key space", one(Step::Press{KeyPress{" ", 49, 0}}), {}},
        {"key return", one(Step::Press{KeyPress{"\r", 36, 0}}), {}},
        {"key cmd-delete", one(Step::Press{KeyPress{"\x7F", 51, KeyPress::command}}), {}},
        {"key escape", one(Step::Press{KeyPress{"\x1B", 53, 0}}), {}},
        {"key tab", one(Step::Press{KeyPress{"\t", 48, 0}}), {}},
        {"key 1", one(Step::Press{KeyPress{"1", 0, 0}}), {}},
        {"key \xC3\x89", one(Step::Press{KeyPress{"\xC3\xA9", 0, 0}}), {}},               // É, lowered
        {"key e\xCC\x81", one(Step::Press{KeyPress{"e\xCC\x81", 0, 0}}), {}},             // one character, two code points
        {"key super-f", {}, fails(1, keyMessage)},
        {"key shift", {}, fails(1, keyMessage)},
        {"legend images", one(Step::Legend{FileKind::images}), {}},
        {"legend disk images", one(Step::Legend{FileKind::diskImages}), {}},
        {"legend support files", one(Step::Legend{FileKind::system}), {}},
        {"legend Images", {}, fails(1, "legend needs one of the kinds: " + kindList + ".")},
        {"lock whatever", one(Step::Lock{}), {}},
        {"menu-item Zoom In", one(Step::MenuItem{"Zoom In"}), {}},
        {"menu-item", {}, fails(1, "menu-item needs the title of a menu item.")},
        {"open-menu View > Filter", one(Step::OpenMenu{{"View", "Filter"}}), {}},
        {"open-menu View>Filter", one(Step::OpenMenu{{"View>Filter"}}), {}},
        {"open-menu View >  > Filter", one(Step::OpenMenu{{"View", "", "Filter"}}), {}},
        {"open-menu", {}, fails(1, "open-menu needs a menu, such as View > Filter.")},
        {"pause 1.5", one(Step::Pause{std::chrono::milliseconds(1500)}), {}},
        {"pause 0.0004", one(Step::Pause{std::chrono::milliseconds(0)}), {}},
        {"pause .25", one(Step::Pause{std::chrono::milliseconds(250)}), {}},
        {"pause 3.", one(Step::Pause{std::chrono::milliseconds(3000)}), {}},
        {"pause 0009223372036.854", one(Step::Pause{std::chrono::milliseconds(9223372036854)}), {}},
        // Decimal numbers only, and no longer than the clock can count in nanoseconds
        {"pause 9223372036.855", {}, fails(1, "pause can wait 9223372036 seconds at most.")},
        {"pause 9300000000", {}, fails(1, "pause can wait 9223372036 seconds at most.")},
        {"pause 123456789012345678901234567890", {}, fails(1, "pause can wait 9223372036 seconds at most.")},
        {"pause 0x3", {}, fails(1, "pause needs a number of seconds.")},
        {"pause 2e-1", {}, fails(1, "pause needs a number of seconds.")},
        {"pause -0", {}, fails(1, "pause needs a number of seconds.")},
        {"pause +1", {}, fails(1, "pause needs a number of seconds.")},
        {"pause .", {}, fails(1, "pause needs a number of seconds.")},
        {"pause 1.2.3", {}, fails(1, "pause needs a number of seconds.")},
        {"pause 1,5", {}, fails(1, "pause needs a number of seconds.")},
        {"pause -1", {}, fails(1, "pause needs a number of seconds.")},
        {"pause abc", {}, fails(1, "pause needs a number of seconds.")},
        {"pause 1s", {}, fails(1, "pause needs a number of seconds.")},
        {"pause nan", {}, fails(1, "pause needs a number of seconds.")},
        {"pause inf", {}, fails(1, "pause needs a number of seconds.")},
        {"pause 1e300", {}, fails(1, "pause needs a number of seconds.")},
        {"pause", {}, fails(1, "pause needs a number of seconds.")},
        {"quit now", one(Step::Quit{}), {}},
        {"rescan", one(Step::Rescan{}), {}},
        {"save-scan out/today.ormivale", one(Step::SaveScan{URL::fileURL("/demos/out/today.ormivale", false)}), {}},
        {"save-scan", {}, fails(1, "save-scan needs a file to save to.")},
        {"scan     ~/Movies", one(Step::Scan{URL::fileURL("/home/me/Movies", true)}), {}},
        {"scan $EMPTY/x", one(Step::Scan{URL::fileURL("/x", true)}), {}}, // set, even if to nothing
        // A variable the environment lacks stops the parse rather than vanish from the path
        {"scan ~/$DEMO/x", {}, fails(1, "scan uses $DEMO, which isn’t set in the environment.")},
        {"scan $PROJECTS/", {}, fails(1, "scan uses $PROJECTS, which isn’t set in the environment.")},
        {"save-scan $PLACE/$OUT/x.ormivale", {}, fails(1, "save-scan uses $OUT, which isn’t set in the environment.")},
        {"compare $1/old.ormivale", one(Step::Compare{URL::fileURL("/demos/$1/old.ormivale", false)}), {}},
        {"scan $PLACE/../y/./z", one(Step::Scan{URL::fileURL("/srv/y/z", true)}), {}},
        // Braces name a variable as the shell's do; a "${" that names none is no path either
        {"scan ${PLACE}", one(Step::Scan{URL::fileURL("/srv/p", true)}), {}},
        {"scan ${PLACE}s/${EMPTY}x", one(Step::Scan{URL::fileURL("/srv/ps/x", true)}), {}},
        {"scan ~/${DEMO}/x", {}, fails(1, "scan uses $DEMO, which isn’t set in the environment.")},
        {"scan ${PLACE", {}, fails(1, "scan has a “${” without a variable name and “}” after it, as in ${HOME}.")},
        {"save-scan ${}/x.ormivale", {}, fails(1, "save-scan has a “${” without a variable name and “}” after it, as in ${HOME}.")},
        {"compare ${1}/old.ormivale", {}, fails(1, "compare has a “${” without a variable name and “}” after it, as in ${HOME}.")},
        {"scan $PLACE{x}", one(Step::Scan{URL::fileURL("/srv/p{x}", true)}), {}},
        {"scan ~me/a", one(Step::Scan{URL::fileURL("/demos/~me/a", true)}), {}},
        {"scan", {}, fails(1, "scan needs a folder.")},
        {"search", one(Step::Search{""}), {}},
        {"search  two words ", one(Step::Search{"two words"}), {}},
        {"unreadable-folders show", one(Step::UnreadableFolders{true}), {}},
        {"unreadable-folders hide", one(Step::UnreadableFolders{false}), {}},
        {"unreadable-folders", {}, fails(1, "unreadable-folders needs show or hide: hide, show.")},
        {"wait-for-scan please", one(Step::WaitForScan{}), {}},
        // The first bad line ends the parse
        {"scan /a\n# fine so far\nzoom\nquit", {}, fails(3, "zoom" + notAStep)},
        // Unicode spaces trim, a no-break space does not separate the keyword
        {"\xE3\x80\x80" "quit\xC2\xA0", one(Step::Quit{}), {}},
        {"search\xC2\xA0x", {}, fails(1, "search\xC2\xA0x" + notAStep)},
        // A byte-order mark that an editor put at the start is no part of the first keyword
        {"\xEF\xBB\xBFquit\n", one(Step::Quit{}), {}},
        {"\xEF\xBB\xBF", {}, {}},
        {"quit\n\xEF\xBB\xBFquit", {}, fails(2, "\xEF\xBB\xBFquit" + notAStep)},
    };
}

// A helper, not a test body, so that the locale test can run the same cases. A failed ASSERT
// returns from this function alone: the remaining cases are skipped, but the caller goes on.
void expectTable() {
    // EMPTY is set to nothing to tell it from a missing variable: `$EMPTY/x` becomes `/x`, whereas
    // `$DEMO` stops the parse. Adding DEMO, PROJECTS or OUT here would break their error cases.
    // `$PLACE/../y/./z` expands to `/srv/p/../y/./z` and is then reduced to `/srv/y/z`. A bare
    // `$1` stays as text, but `${1}` is an error.
    const std::map<std::string, std::string> environment{{"PLACE", "/srv/p"}, {"EMPTY", ""}};
    for (const Case& example : cases()) {
        // A relative path starts from the script's folder, so `old.ormivale` becomes
        // `/demos/old.ormivale`. A `~` directly before a slash means home, while `~me/a` is an
        // ordinary relative path and becomes `/demos/~me/a`.
        const auto parsed = DemoScript::parsing(example.text, URL::fileURL("/demos/intro.demo", false), "/home/me",
                                                environment);
        if (example.error) {
            ASSERT_FALSE(parsed) << example.text;
            EXPECT_EQ(parsed.error(), *example.error) << example.text;
        } else {
            // The text on the right is built only if the check fails, so error() is not called on
            // a good result.
            ASSERT_TRUE(parsed) << example.text << ": " << parsed.error().description();
            EXPECT_EQ(parsed->lines, example.lines) << example.text;
        }
    }
}

TEST(DemoScriptTest, ParsesEveryStepAndNamesTheFirstBadLine) { expectTable(); }

// A decimal-comma locale must not change how pause reads its seconds.
TEST(DemoScriptTest, ReadsTheSameUnderADecimalCommaLocale) {
    testing::TemporaryFolder locales;
    const std::string command = "localedef -i de_DE -f UTF-8 '" + locales.path() + "/de_DE.UTF-8' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // system() gives -1 if it could not start a child, and the exit code has a meaning only after
    // a normal exit. localedef ends with 1 when it merely warned and still wrote the locale, so
    // the test is skipped only for higher codes.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) GTEST_SKIP() << "localedef cannot make de_DE";
    ::setenv("LOCPATH", locales.path().c_str(), 1);
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer. A null locale asks for the current one without changing it.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    // Without a comma really in force, the table would pass and prove nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    // Here `pause 1.5` must still give 1500 ms and `pause 1,5` must still fail, which a parse
    // built on strtod would get wrong.
    expectTable();
    // The locale belongs to the whole process, so later tests would inherit the comma.
    std::setlocale(LC_NUMERIC, before.c_str());
    ::unsetenv("LOCPATH");
}

// The printed form is a notation of its own, not script text. A hover without a target prints
// `none` unquoted, whereas item paths are quoted.
TEST(DemoScriptTest, ErrorsAndStepsReadAsARunPrintsThem) {
    EXPECT_EQ((DemoScriptError{12, "scan needs a folder."}).description(), "Line 12: scan needs a folder.");
    const struct {
        Step step;
        std::string text;
    } texts[] = {
        {{Step::Click{"Music"}}, "click(\"Music\")"},
        {{Step::Hover{std::nullopt}}, "hover(none)"},
        {{Step::Command{Explorer::Command::zoomIn}}, "command(zoomIn)"},
        {{Step::OpenMenu{{"View", "Filter"}}}, "openMenu(\"View\", \"Filter\")"},
        {{Step::Pause{std::chrono::milliseconds(1500)}}, "pause(1500 ms)"},
        {{Step::Press{KeyPress{"f", 0, KeyPress::command | KeyPress::shift}}}, "press(cmd-shift-f)"},
        {{Step::Press{KeyPress{" ", 49, 0}}}, "press(space)"},
        {{Step::Legend{FileKind::diskImages}}, "legend(disk images)"},
        {{Step::Scan{URL::fileURL("/data", true)}}, "scan(\"/data\")"},
        {{Step::WaitForScan{}}, "waitForScan"},
    };
    for (const auto& example : texts) EXPECT_EQ(example.step.text(), example.text);
}

// Words of the script and names from the disk reach a terminal only through the display rule:
// an escape sequence among them shows as its control pictures and cannot retitle or clear it.
TEST(DemoScriptTest, MessagesShowControlCharactersAsPictures) {
    const std::string hostile = "\x1B]0;owned\x07\x1B[2J\xE2\x80\xAE";
    // The escape byte becomes U+241B and the bell U+2407, their control pictures. The last
    // character has none and turns into U+FFFD. The printable rest, such as `]0;owned`, stays as
    // it was.
    const std::string shown = "\u241B]0;owned\u2407\u241B[2J\uFFFD";
    const auto parsed = DemoScript::parsing(hostile + " x", URL::fileURL("/demos/intro.demo", false), "/home/me", {});
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().description(), "Line 1: " + shown + notAStep);
    // This step is built by hand from the raw text, so the replacement has to happen in text(),
    // not in the parser.
    EXPECT_EQ((Step{Step::Click{hostile}}).text(), "click(\"" + shown + "\")");
    EXPECT_EQ((Step{Step::Scan{URL::fileURL("/data/" + hostile, true)}}).text(), "scan(\"/data/" + shown + "\")");
}

// A script is read whole only up to a bound, whatever the file claims; an empty one is a script.
TEST(DemoScriptTest, ReadsAScriptFileUpToOneMebibyte) {
    testing::TemporaryFolder folder;
    folder.writeFile("empty.demo", "");
    // Exactly at the limit and one byte over it: the first must come back whole, the second must
    // be refused.
    folder.writeFile("largest.demo", std::string(DemoScript::maximumByteCount, '\n'));
    folder.writeFile("too large.demo", std::string(DemoScript::maximumByteCount + 1, '\n'));
    EXPECT_EQ(DemoScript::readingFile(URL::fileURL(folder / "empty.demo")).value(), "");
    EXPECT_EQ(DemoScript::readingFile(URL::fileURL(folder / "largest.demo")).value().size(), DemoScript::maximumByteCount);
    const std::string tooLarge = " is larger than 1 MiB, so it isn\u2019t read. A demo script holds one step per line.";
    EXPECT_EQ(DemoScript::readingFile(URL::fileURL(folder / "too large.demo")).error(),
              "the demo script \u201C" + folder / "too large.demo" + "\u201D" + tooLarge);
    // The device never runs out of bytes and reports no useful size, so the limit has to apply to
    // the bytes read.
    EXPECT_EQ(DemoScript::readingFile(URL::fileURL("/dev/zero")).error(), "the demo script \u201C/dev/zero\u201D" + tooLarge);
    EXPECT_TRUE(DemoScript::readingFile(URL::fileURL(folder / "missing.demo")).error().starts_with(
        "can\u2019t read the demo script \u201C" + folder / "missing.demo" + "\u201D: "));
}

} // namespace
} // namespace ormivale
