#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ormivale {

// File names are outside input: shown to people (or to an assistant) they must not break a
// line, hide as an invisible control, or reverse the direction of the text around them.

// Whether a character is shown as another under that rule: C0 and C1 controls, DEL, direction
// marks, embeddings, overrides and isolates, and line and paragraph separators.
bool isNeutralizedForDisplay(char32_t character);

// What a neutralised character is shown as: C0 controls and DEL as their visible control
// pictures (␀ … ␟, ␡), the others as U+FFFD. Any other character is itself.
char32_t displayedCharacter(char32_t character);

// A name for display: invalid UTF-8 shows as U+FFFD, and the characters above as their
// replacements. The text is for reading only; a path used on disk keeps its exact bytes.
std::string displayName(std::string_view utf8Bytes);

// What a message shows of a name or a path: its text decoded with replacement, and when it has
// more than `maximumCharacters` characters, its start and end around "…" (a name or path can
// be as long as a file system lets it, a message stays short to lay out and to read).
constexpr size_t messageNameLimit = 160;
std::string boundedForMessage(std::string_view utf8Bytes, size_t maximumCharacters = messageNameLimit);

// A name as a sentence in an alert quotes it: “name”, shown for display, and when long its start
// and end around "…", so that the alert lays it out whole. A name is one word, which a line breaks
// only at that "…", and an alert grows only so wide: half the limit is about 400 pixels of the
// widest letters.
constexpr size_t sentenceNameLimit = 60;
std::string quotedInSentence(std::string_view name);

} // namespace ormivale
