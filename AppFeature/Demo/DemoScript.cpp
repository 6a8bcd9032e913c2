/*
 * Turns the text of a demo script into numbered steps, and turns steps back into words for
 * printing. Parsing goes line by line: it trims the line, cuts it into a keyword and an argument,
 * and hands both to a reader that answers with a step or a message; the first message ends the
 * parse and carries its line number. The name tables serve both directions, so the word a script
 * writes for a value is also the word printed for it. Paths are checked for unset variables before
 * they are expanded, because expansion itself reports nothing. No step is played here.
 */
#include "AppFeature/Demo/DemoScript.hpp"

#include "AppFeature/Text/Graphemes.hpp"
#include "Architecture/Timing/Clock.hpp"
#include "OrmivaleCore/Foundation/POSIXError.hpp"
#include "OrmivaleCore/Scanning/DirectoryReading.hpp"
#include "OrmivaleCore/Text/DisplayName.hpp"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace ormivale {
namespace {

using Step = DemoScript::Step;

// --- Reading UTF-8 at the ends of a line ---

struct Decoded {
    char32_t codePoint;
    // Bytes taken, 1 to 4. It is never 0, so a loop that advances by it always ends.
    size_t length;
};

// The code point that starts at `at`; a stray byte counts as itself.
Decoded decodeAt(std::string_view text, size_t at) {
    // `at` must lie inside the text. The cast keeps bytes from 0x80 up positive where char is
    // signed, so the shifts below see the real lead bits.
    const auto byte = static_cast<unsigned char>(text[at]);
    const size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the text falls back to its first byte alone, so nothing
    // past the view is read.
    if (length == 1 || at + length > text.size()) return {byte, 1};
    // Keeps the payload bits of the lead byte: 5 for a length of 2, 4 for 3 and 3 for 4. The bytes
    // E3 80 80 start as 3 and become 0x3000 after two shifts by 6.
    char32_t codePoint = byte & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return {byte, 1};
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return {codePoint, length};
}

// Space separators (Unicode category Zs) and the tab; line breaks are not trimmed.
bool isTrimmedSpace(char32_t c) {
    return c == U'\t' || c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Returns a view into the caller's text, so it lives no longer than that text. Text of nothing but
// spaces gives an empty view, because the first loop runs to the end and the second then has
// nothing to do.
std::string_view trimmed(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        const Decoded d = decodeAt(text, start);
        if (!isTrimmedSpace(d.codePoint)) break;
        start += d.length;
    }
    size_t end = text.size();
    while (end > start) {
        // Step back to the start of the last code point.
        size_t begin = end - 1;
        while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80 && end - begin < 4) --begin;
        // Decoding from `begin` has to reach exactly `end`. With "a" and a stray 0x80 behind it,
        // the step back lands on "a", whose length of 1 falls short, so trimming stops instead of
        // cutting into malformed bytes.
        const Decoded d = decodeAt(text, begin);
        if (begin + d.length != end || !isTrimmedSpace(d.codePoint)) break;
        end = begin;
    }
    return text.substr(start, end - start);
}

// --- Name tables ---

template <typename Value, size_t count>
struct NameTable {
    std::array<std::pair<std::string_view, Value>, count> entries;

    // The match is exact, case included. The result says whether the name was found apart from the
    // value itself, which matters for a table of bools.
    std::optional<Value> find(std::string_view name) const {
        for (const auto& [entryName, value] : entries)
            if (entryName == name) return value;
        return std::nullopt;
    }
    // The names sorted by their code points, joined with ", ".
    std::string sortedList() const {
        // Sorts copies of the views, so the table keeps the order in which it is written.
        std::vector<std::string_view> names;
        for (const auto& entry : entries) names.push_back(entry.first);
        std::sort(names.begin(), names.end());
        std::string list;
        for (const auto& name : names) list += (list.empty() ? "" : ", ") + std::string(name);
        return list;
    }
};

// The count has to match the rows. More rows don't compile, but a row too few would be filled up
// with an empty name, and `find` would then match an empty argument to it.
constexpr NameTable<Explorer::Command, 11> commandNames{{{
    {"displayFocusDown", Explorer::Command::displayFocusDown},
    {"displayFocusUp", Explorer::Command::displayFocusUp},
    {"copyPath", Explorer::Command::copyPath},
    {"moveToTrash", Explorer::Command::moveToTrash},
    {"open", Explorer::Command::open},
    {"quickLook", Explorer::Command::quickLook},
    {"reveal", Explorer::Command::reveal},
    {"selectionFocusDown", Explorer::Command::selectionFocusDown},
    {"selectionFocusUp", Explorer::Command::selectionFocusUp},
    {"zoomIn", Explorer::Command::zoomIn},
    {"zoomOut", Explorer::Command::zoomOut},
}}};

constexpr NameTable<Explorer::FocusDirection, 2> directionNames{{{
    {"down", Explorer::FocusDirection::down},
    {"up", Explorer::FocusDirection::up},
}}};

constexpr NameTable<Explorer::ArrowKey, 4> arrowNames{{{
    {"down", Explorer::ArrowKey::down},
    {"left", Explorer::ArrowKey::left},
    {"right", Explorer::ArrowKey::right},
    {"up", Explorer::ArrowKey::up},
}}};

constexpr NameTable<bool, 2> showOrHideNames{{{{"show", true}, {"hide", false}}}};

// A name may hold a space, as "disk images" does, because the argument is the whole rest of the
// line and not one word. `FileKind::system` is the one value whose name here differs in more than
// form: scripts write "support files".
constexpr NameTable<FileKind, fileKindCount> kindNames{{{
    {"apps", FileKind::apps},
    {"video", FileKind::video},
    {"images", FileKind::images},
    {"audio", FileKind::audio},
    {"documents", FileKind::documents},
    {"archives", FileKind::archives},
    {"disk images", FileKind::diskImages},
    {"code", FileKind::code},
    {"support files", FileKind::system},
    {"caches", FileKind::caches},
    {"other", FileKind::other},
}}};

// A key written by name, with the character it types and its key code. The space key has to have a
// name, since a space at the end of a line is trimmed away before the argument is read.
struct NamedKey {
    std::string_view name;
    std::string_view characters;
    uint16_t keyCode;
};
constexpr std::array<NamedKey, 5> namedKeys{{
    {"delete", "\x7F", 51},
    {"escape", "\x1B", 53},
    {"return", "\r", 36},
    {"space", " ", 49},
    {"tab", "\t", 48},
}};

// Long and short spellings share one flag, so `cmd-f` and `command-f` parse to equal key presses.
constexpr std::array<std::pair<std::string_view, uint32_t>, 7> modifierNames{{
    {"cmd", DemoScript::KeyPress::command},
    {"command", DemoScript::KeyPress::command},
    {"ctrl", DemoScript::KeyPress::control},
    {"control", DemoScript::KeyPress::control},
    {"opt", DemoScript::KeyPress::option},
    {"option", DemoScript::KeyPress::option},
    {"shift", DemoScript::KeyPress::shift},
}};

// The keywords in the order the not-a-step message lists them.
constexpr std::array<std::string_view, 19> keywords{
    "click",  "command", "compare",    "focus",       "hover",     "key",  "legend",
    "lock",   "menu-item", "open-menu", "pause",      "quit",      "rescan", "right-click",
    "save-scan", "scan", "search",     "unreadable-folders", "wait-for-scan",
};

constexpr std::string_view keyMessage =
    "key needs an arrow (left, right, up, down), or a key after its modifiers joined by hyphens. "
    "CONTRIBUTING.md (Recording a demo) lists the keys and modifiers.";
constexpr std::string_view pauseMessage = "pause needs a number of seconds.";

// Each keyword after the first gets a comma, and the last one "and" as well, so the list ends in
// "`unreadable-folders`, and `wait-for-scan`". The names come from `keywords` alone, not from the
// branches that read them.
std::string notAStepMessage(std::string_view keyword) {
    std::string message = std::string(keyword) + " isn\u2019t a step. The steps are ";
    for (size_t i = 0; i < keywords.size(); ++i) {
        if (i > 0) message += ", ";
        if (i + 1 == keywords.size()) message += "and ";
        message += "`" + std::string(keywords[i]) + "`";
    }
    return message + ".";
}

// The longest pause the clock can wait: its nanosecond count holds about 292 years.
constexpr int64_t longestPauseMilliseconds =
    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::Duration::max()).count();
constexpr std::string_view longPauseMessage = "pause can wait 9223372036 seconds at most.";

// Seconds written as a decimal number ("2", "1.5", ".25"), read with a point whatever the
// process's locale is; other forms the C library would take (hexadecimal, exponents, "inf")
// are not seconds a person writes.
std::variant<std::chrono::milliseconds, std::string> pauseDuration(const std::string& argument) {
    // Without a point, `substr` takes the whole argument and the fraction stays empty. A second
    // point ends up in the fraction, where the digit check refuses it, so "1.2.3" is no number.
    const size_t point = argument.find('.');
    const std::string whole = argument.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : argument.substr(point + 1);
    const auto allDigits = [](const std::string& text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // One side may be empty, which lets ".25" and "2." through; a lone "." or an empty argument
    // leaves both empty and fails.
    if (whole.empty() && fraction.empty()) return std::string(pauseMessage);
    if (!allDigits(whole) || !allDigits(fraction)) return std::string(pauseMessage);
    // Whole milliseconds, counted in integers so that no digit is lost or rounded.
    const std::string significant = whole.substr(std::min(whole.find_first_not_of('0'), whole.size()));
    // Bounds the value before any arithmetic: ten digits times 1000 fit easily in 64 bits. Leading
    // zeros are already gone, so "00000000002" still counts as 2 seconds, and "0" leaves no digits
    // and sums to 0.
    if (significant.size() > 10) return std::string(longPauseMessage);
    int64_t milliseconds = 0;
    for (const char digit : significant) milliseconds = milliseconds * 10 + (digit - '0');
    milliseconds *= 1000;
    // The first three decimals weigh 100, 10 and 1 ms; then the scale reaches 0 and the loop
    // stops, dropping further digits. "1.5" gives 1000 + 500 = 1500, ".25" gives 200 + 50 = 250,
    // and "0.0019" gives 1.
    int64_t scale = 100;
    for (size_t i = 0; i < fraction.size() && scale > 0; ++i, scale /= 10) milliseconds += (fraction[i] - '0') * scale;
    // Ten digits can still be too many seconds for the clock. With a nanosecond count,
    // 9223372036.854 passes and 9223372036.855 is refused.
    if (milliseconds > longestPauseMilliseconds) return std::string(longPauseMessage);
    return std::chrono::milliseconds(milliseconds);
}

// The casts here and below are needed because the C character functions are undefined for negative
// values, which the bytes of non-ASCII text can be.
bool isVariableNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isVariableNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A `$NAME` or `${NAME}` at `at` in a path: the name, and where the reference ends.
struct VariableReference {
    // A view into the path given to `variableAt`, so that path must outlive the reference.
    std::string_view name;
    // The index just past the reference, closing brace included.
    size_t end = 0;
};

// `at` must be inside the path. "$OUT/x" at 0 gives the name OUT and end 4; "${OUT}/x" gives the
// same name and end 6. A "$" at the end of the path, or before a character that can't start a
// name, as in "$5", is no reference.
std::optional<VariableReference> variableAt(std::string_view path, size_t at) {
    if (path[at] != '$' || at + 1 == path.size()) return std::nullopt;
    const bool braced = path[at + 1] == '{';
    const size_t start = at + (braced ? 2 : 1);
    if (start == path.size() || !isVariableNameStart(path[start])) return std::nullopt;
    size_t end = start + 1;
    while (end < path.size() && isVariableNameCharacter(path[end])) ++end;
    if (!braced) return VariableReference{path.substr(start, end - start), end};
    // An opening brace needs its closing one directly after the name, so "${OUT" and "${OUT-x}"
    // are no references.
    if (end == path.size() || path[end] != '}') return std::nullopt;
    return VariableReference{path.substr(start, end - start), end + 1};
}

// What keeps a path's variables from being put in place, as the end of a sentence: a variable
// the environment lacks, put in place as nothing, would name another place ("$OUT/x" becoming
// "/x"), and so would a "${" left as it is ("${HOME}/x" read as a folder of that name).
std::optional<std::string> variableProblem(std::string_view path, const std::map<std::string, std::string>& environment) {
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '$') continue;
        const auto reference = variableAt(path, i);
        if (!reference) {
            // Only the braced form is an error here; any other "$" that starts no name, as in
            // "cost$5", is ordinary text and `expand` keeps it.
            if (path.substr(i).starts_with("${"))
                return std::string("has a \u201C${\u201D without a variable name and \u201C}\u201D after it, as in ${HOME}.");
            continue;
        }
        // Asks whether the name is present, not whether it has a value: a variable set to nothing
        // passes.
        if (!environment.contains(std::string(reference->name)))
            return "uses $" + std::string(reference->name) + ", which isn\u2019t set in the environment.";
        // One less than the end, because the loop's own increment follows. A "$" directly after
        // the reference is therefore still looked at.
        i = reference->end - 1;
    }
    return std::nullopt;
}

// One line's step, or the message that says what is wrong with it.
class LineReader {
public:
    // Keeps references and a view, not copies, so the reader must not outlive what it is given.
    // `parsing` makes one for the length of its call.
    LineReader(const URL& relativeTo, std::string_view home, const std::map<std::string, std::string>& environment)
        : relativeTo_(relativeTo), home_(home), environment_(environment) {}

    // Expects the argument already trimmed. A string as the result means failure and is the
    // message shown to people; a step means success. Only the form is judged, so a path to nothing
    // still gives a step.
    std::variant<Step, std::string> read(std::string_view keyword, std::string_view argument) const {
        // The steps hold strings of their own, so a parsed script doesn't depend on the text it
        // was read from.
        const std::string text(argument);
        const auto needs = [&](std::string_view requirement) {
            return std::string(keyword) + " needs " + std::string(requirement) + ".";
        };
        const auto needsOneOf = [&](std::string_view requirement, const std::string& list) {
            return std::string(keyword) + " needs " + std::string(requirement) + ": " + list + ".";
        };

        if (keyword == "click" || keyword == "right-click") {
            if (text.empty()) return needs("an item path");
            if (keyword == "click") return Step{Step::Click{text}};
            return Step{Step::RightClick{text}};
        }
        if (keyword == "command") {
            if (auto command = commandNames.find(text)) return Step{Step::Command{*command}};
            return needsOneOf("one of the commands", commandNames.sortedList());
        }
        // The three path steps share their checks and differ only in the message for an empty
        // argument, in whether the URL is a folder's, and in the step made.
        if (keyword == "compare" || keyword == "save-scan" || keyword == "scan") {
            if (text.empty()) {
                return needs(keyword == "compare" ? "a saved scan" : keyword == "scan" ? "a folder" : "a file to save to");
            }
            // Has to come before `expand`, which puts nothing in the place of an unset variable
            // without saying so. The sentence is finished by the keyword, as in "scan uses $OUT,
            // which isn’t set in the environment."
            if (auto problem = variableProblem(text, environment_)) return std::string(keyword) + " " + *problem;
            const bool isFolder = keyword == "scan";
            const URL url = fileURL(DemoScript::expand(text, home_, environment_), isFolder);
            if (keyword == "compare") return Step{Step::Compare{url}};
            if (keyword == "scan") return Step{Step::Scan{url}};
            return Step{Step::SaveScan{url}};
        }
        if (keyword == "focus") {
            if (auto direction = directionNames.find(text)) return Step{Step::Focus{*direction}};
            return needsOneOf("a direction", directionNames.sortedList());
        }
        if (keyword == "hover") {
            if (text.empty()) return needs("an item path, or none");
            // The word none is taken before any path, so it always means that the pointer leaves
            // the map.
            if (text == "none") return Step{Step::Hover{std::nullopt}};
            return Step{Step::Hover{text}};
        }
        if (keyword == "key") {
            // Bare arrows become a `Key` step, everything else a `Press`. An arrow after
            // modifiers, such as `cmd-left`, gets no step: "left" is neither a named key nor one
            // character.
            if (auto arrow = arrowNames.find(text)) return Step{Step::Key{*arrow}};
            if (text.empty()) return needs("a key, such as left or cmd-f");
            if (auto press = DemoScript::KeyPress::parsing(text)) return Step{Step::Press{*press}};
            return std::string(keyMessage);
        }
        if (keyword == "legend") {
            if (auto kind = kindNames.find(text)) return Step{Step::Legend{*kind}};
            return needsOneOf("one of the kinds", kindNames.sortedList());
        }
        if (keyword == "menu-item") {
            if (text.empty()) return needs("the title of a menu item");
            return Step{Step::MenuItem{text}};
        }
        if (keyword == "open-menu") {
            if (text.empty()) return needs("a menu, such as View > Filter");
            Step::OpenMenu menu;
            constexpr std::string_view separator = " > ";
            size_t start = 0;
            // Cuts at each " > ", spaces included, so a title may itself contain a bare ">". "View
            // > Filter" is found at 4, pushes "View" and goes on at 7; the rest, "Filter", is
            // pushed after the loop, as is a title without any separator.
            for (size_t found; (found = text.find(separator, start)) != std::string::npos; start = found + separator.size())
                menu.titles.push_back(text.substr(start, found - start));
            menu.titles.push_back(text.substr(start));
            return Step{menu};
        }
        if (keyword == "pause") {
            auto duration = pauseDuration(text);
            if (auto* milliseconds = std::get_if<std::chrono::milliseconds>(&duration))
                return Step{Step::Pause{*milliseconds}};
            return std::get<std::string>(std::move(duration));
        }
        // The one step with an argument that may be left empty: it then carries an empty search
        // text.
        if (keyword == "search") return Step{Step::Search{text}};
        if (keyword == "unreadable-folders") {
            // Tests that the word was found, not what it stands for: hide gives a present value of
            // false and still makes a step.
            if (auto shown = showOrHideNames.find(text)) return Step{Step::UnreadableFolders{*shown}};
            return needsOneOf("show or hide", showOrHideNames.sortedList());
        }
        if (keyword == "lock") return Step{Step::Lock{}};
        if (keyword == "quit") return Step{Step::Quit{}};
        if (keyword == "rescan") return Step{Step::Rescan{}};
        if (keyword == "wait-for-scan") return Step{Step::WaitForScan{}};
        // Reached when no branch above knew the keyword. A new step needs a branch here as well as
        // its name in `keywords`, or the message won't offer it.
        return notAStepMessage(keyword);
    }

private:
    // An absolute path stands for itself; a relative one is taken inside `relativeTo` when that
    // is a folder URL, else beside its last component. "." and ".." are resolved, links are not.
    URL fileURL(const std::string& path, bool isFolder) const {
        // With `relativeTo` as the file "/demos/a.txt", the path "../out" is joined to "/demos"
        // and resolves to "/out". `isFolder` follows from the keyword and is not looked up on the
        // disk.
        std::string absolute = path;
        if (!path.starts_with('/')) {
            const URL base = relativeTo_.hasDirectoryPath() ? relativeTo_ : relativeTo_.deletingLastPathComponent();
            absolute = base.path() + "/" + path;
        }
        return URL::fileURL(standardizePath(absolute), isFolder);
    }

    const URL& relativeTo_;
    std::string_view home_;
    const std::map<std::string, std::string>& environment_;
};

// Outside text (paths, titles, words of the script) in a line printed to a terminal.
std::string inQuotes(std::string_view text) { return "\"" + displayName(text) + "\""; }

// Writes a key press back as a script would, always in the order cmd, ctrl, opt, shift and with
// the short names, so `shift-command-return` prints as "cmd-shift-return".
std::string keyPressText(const DemoScript::KeyPress& key) {
    std::string text;
    for (const auto& [flag, name] : std::array<std::pair<uint32_t, std::string_view>, 4>{{
             {DemoScript::KeyPress::command, "cmd"},
             {DemoScript::KeyPress::control, "ctrl"},
             {DemoScript::KeyPress::option, "opt"},
             {DemoScript::KeyPress::shift, "shift"},
         }}) {
        if (key.modifiers & flag) text += std::string(name) + "-";
    }
    // Both the character and the key code must match for a name to be used; otherwise the
    // character itself is printed.
    for (const NamedKey& named : namedKeys)
        if (named.characters == key.characters && named.keyCode == key.keyCode) return text + std::string(named.name);
    return text + displayName(key.characters);
}

} // namespace

// The message repeats words of the script and names from the disk: shown with the display rule,
// so that no escape sequence among them reaches the terminal.
std::string DemoScriptError::description() const {
    return "Line " + std::to_string(line) + ": " + displayName(message);
}

// Splits at hyphens, reads every piece but the last as a modifier and the last as the key.
// "Shift-Cmd-F" gives the flags 0x20000 | 0x100000 = 0x120000, the character "f" and key code 0.
std::optional<DemoScript::KeyPress> DemoScript::KeyPress::parsing(std::string_view text) {
    // Lowercases first, so the names match in any case. A capital letter therefore doesn't imply
    // shift, which has to be written out.
    const std::string lowered = QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().toStdString();
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= lowered.size()) {
        const size_t hyphen = std::min(lowered.find('-', start), lowered.size());
        // Empty pieces are dropped, so "cmd--f" reads like "cmd-f". A hyphen only ever separates:
        // "-" alone leaves no pieces and is no key press.
        if (hyphen > start) pieces.push_back(lowered.substr(start, hyphen - start));
        start = hyphen + 1;
    }
    if (pieces.empty()) return std::nullopt;

    KeyPress press;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        const auto modifier = std::find_if(modifierNames.begin(), modifierNames.end(),
                                           [&](const auto& entry) { return entry.first == pieces[i]; });
        // One unknown modifier refuses the whole text, so a misspelt one can't send the key
        // without it.
        if (modifier == modifierNames.end()) return std::nullopt;
        press.modifiers |= modifier->second;
    }
    const std::string& key = pieces.back();
    for (const NamedKey& named : namedKeys) {
        if (named.name == key) {
            press.characters = std::string(named.characters);
            press.keyCode = named.keyCode;
            return press;
        }
    }
    // Named keys have been tried by now, so what is left must be a single character. Graphemes are
    // counted rather than bytes because "é", for one, takes two bytes in UTF-8.
    if (Graphemes(QString::fromStdString(key)).count() != 1) return std::nullopt;
    press.characters = key;
    return press;
}

std::string DemoScript::expand(std::string_view path, std::string_view home,
                               const std::map<std::string, std::string>& environment) {
    std::string withHome(path);
    // Only a "~" that stands alone or before a slash is the home folder; "~x/y" stays as written.
    // The slash is kept, so "~/Music" becomes the home path followed by "/Music".
    if (path == "~" || path.starts_with("~/")) withHome = std::string(home) + std::string(path.substr(1));

    std::string expanded;
    // Copies byte by byte and jumps over whole references. A value that is put in place is not
    // scanned again, so a "$" inside it stays as it is.
    for (size_t i = 0; i < withHome.size();) {
        if (const auto reference = variableAt(withHome, i)) {
            if (auto value = environment.find(std::string(reference->name)); value != environment.end())
                expanded += value->second;
            i = reference->end;
        } else {
            expanded += withHome[i++];
        }
    }
    return expanded;
}

Expected<DemoScript, DemoScriptError> DemoScript::parsing(std::string_view text, const URL& relativeTo,
                                                          std::string_view home,
                                                          const std::map<std::string, std::string>& environment) {
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    // Left in place, the mark would become part of the first keyword, which then would match no
    // step.
    if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
    const LineReader reader(relativeTo, home, environment);
    DemoScript script;
    int number = 0;
    size_t start = 0;
    // The `<=` gives the text after the last line feed a pass of its own, even when it is empty;
    // such a line is skipped as blank. Empty text thus parses to a script without lines, not to an
    // error.
    while (start <= text.size()) {
        const size_t feed = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, feed - start);
        start = feed + 1;
        // Counted before blank lines and comments are skipped, so the numbers agree with what an
        // editor shows.
        ++number;
        // A script saved with Windows line ends reads line by line too: the carriage return
        // belongs to the line's end, not to its last argument.
        if (line.ends_with('\r')) line.remove_suffix(1);

        const std::string_view content = trimmed(line);
        if (content.empty() || content.starts_with('#')) continue;
        // The keyword ends at the first space and the rest is one argument with its inner spaces
        // kept: `click My Music/a b` has the argument "My Music/a b". A "#" starts a comment only
        // at the start of a line, so it can occur in an argument.
        const size_t space = content.find(' ');
        const std::string_view keyword = content.substr(0, space);
        const std::string_view argument = space == std::string_view::npos ? "" : trimmed(content.substr(space + 1));
        auto step = reader.read(keyword, argument);
        // The first bad line ends the parse and the steps read so far are dropped, so a caller
        // never gets part of a script.
        if (auto* message = std::get_if<std::string>(&step)) return Unexpected{DemoScriptError{number, *message}};
        script.lines.push_back({number, std::get<Step>(std::move(step))});
    }
    return script;
}

// Both outcomes are strings: the file's text, or a sentence for people that names the file, with
// its path put through the display rule.
Expected<std::string, std::string> DemoScript::readingFile(const URL& file) {
    const std::string named = "the demo script \u201C" + displayName(file.path()) + "\u201D";
    const FileDescriptor script(::open(file.path().c_str(), O_RDONLY | O_CLOEXEC));
    if (!script) return Unexpected("can\u2019t read " + named + ": " + POSIXError{errno}.description());
    // Read one byte past the bound, whatever the file claims to hold: a device or a pipe tells
    // no size.
    std::string text;
    for (;;) {
        const size_t start = text.size();
        // Grows by at most 64 KiB a round and stops at 1048577 bytes, one past the bound. The
        // space asked for is never empty, because a text over the bound has already returned, so a
        // count of 0 can only mean the end of the file.
        text.resize(std::min(start + 65536, maximumByteCount + 1));
        const ssize_t count = ::read(script.get(), text.data() + start, text.size() - start);
        if (count < 0 && errno == EINTR) {
            // Takes back the room made for this read; otherwise the retry would start behind a
            // stretch of zero bytes that never came from the file.
            text.resize(start);
            continue;
        }
        if (count < 0) return Unexpected("can\u2019t read " + named + ": " + POSIXError{errno}.description());
        // A read may bring less than was asked for, so the unused tail is cut before the next
        // round appends.
        text.resize(start + size_t(count));
        if (text.size() > maximumByteCount)
            return Unexpected(named + " is larger than 1 MiB, so it isn\u2019t read. A demo script holds one step per line.");
        if (count == 0) return text;
    }
}

std::string DemoScript::Step::text() const {
    // The branches are chosen by type at compile time, and the last one takes whatever is left. A
    // new step type needs its own branch above it, or it prints as "waitForScan".
    return std::visit(
        [](const auto& step) -> std::string {
            using S = std::decay_t<decltype(step)>;
            if constexpr (std::is_same_v<S, Click>) return "click(" + inQuotes(step.path) + ")";
            else if constexpr (std::is_same_v<S, Command>) return "command(" + std::string(scriptName(step.command)) + ")";
            else if constexpr (std::is_same_v<S, Compare>) return "compare(" + inQuotes(step.file.displayPath()) + ")";
            else if constexpr (std::is_same_v<S, Focus>) return "focus(" + std::string(scriptName(step.direction)) + ")";
            else if constexpr (std::is_same_v<S, Hover>) return "hover(" + (step.path ? inQuotes(*step.path) : "none") + ")";
            else if constexpr (std::is_same_v<S, Key>) return "key(" + std::string(scriptName(step.key)) + ")";
            else if constexpr (std::is_same_v<S, Legend>) return "legend(" + scriptName(step.kind) + ")";
            else if constexpr (std::is_same_v<S, MenuItem>) return "menuItem(" + inQuotes(step.title) + ")";
            else if constexpr (std::is_same_v<S, OpenMenu>) {
                std::string titles;
                // Each title is quoted on its own, so two levels print as openMenu("View",
                // "Filter").
                for (const auto& title : step.titles) titles += (titles.empty() ? "" : ", ") + inQuotes(title);
                return "openMenu(" + titles + ")";
            } else if constexpr (std::is_same_v<S, Pause>) return "pause(" + std::to_string(step.duration.count()) + " ms)";
            else if constexpr (std::is_same_v<S, Press>) return "press(" + keyPressText(step.key) + ")";
            else if constexpr (std::is_same_v<S, RightClick>) return "rightClick(" + inQuotes(step.path) + ")";
            else if constexpr (std::is_same_v<S, SaveScan>) return "saveScan(" + inQuotes(step.file.displayPath()) + ")";
            else if constexpr (std::is_same_v<S, Scan>) return "scan(" + inQuotes(step.folder.displayPath()) + ")";
            else if constexpr (std::is_same_v<S, Search>) return "search(" + inQuotes(step.text) + ")";
            else if constexpr (std::is_same_v<S, UnreadableFolders>)
                return std::string("unreadableFolders(") + (step.isShown ? "show" : "hide") + ")";
            else if constexpr (std::is_same_v<S, Lock>) return "lock";
            else if constexpr (std::is_same_v<S, Quit>) return "quit";
            else if constexpr (std::is_same_v<S, Rescan>) return "rescan";
            else return "waitForScan";
        },
        value);
}

// The view points into a table that lasts as long as the program, so it can be kept. A command
// without a row gives an empty name.
std::string_view scriptName(Explorer::Command command) {
    for (const auto& [name, value] : commandNames.entries)
        if (value == command) return name;
    return {};
}

std::string_view scriptName(Explorer::FocusDirection direction) {
    return direction == Explorer::FocusDirection::down ? "down" : "up";
}

std::string_view scriptName(Explorer::ArrowKey key) {
    for (const auto& [name, value] : arrowNames.entries)
        if (value == key) return name;
    return {};
}

// Gives the script's own word, "support files" for `FileKind::system`, so the printed name can be
// written back after `legend`. A kind without a row gives an empty string.
std::string scriptName(FileKind kind) {
    for (const auto& [name, value] : kindNames.entries)
        if (value == kind) return std::string(name);
    return {};
}

} // namespace ormivale
