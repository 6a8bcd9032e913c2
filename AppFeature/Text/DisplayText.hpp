#pragma once

#include <QString>

#include <string_view>

namespace ormivale {

// File names are outside input. Every view shows them through these helpers and as plain text,
// never as markup: a name cannot break a line, hide as an invisible control, or reverse the
// direction of the text around it. Paths used to open, reveal or trash keep their exact bytes;
// these texts are for people only.

// A name for display: invalid UTF-8 shows as U+FFFD, control characters as their visible
// control pictures (or U+FFFD outside C0), and direction overrides, embeddings, isolates and
// marks as U+FFFD.
QString displayText(std::string_view utf8Bytes);
QString displayText(const QString& text);

// Where no installed font has the control pictures, they would be drawn as empty boxes, alike
// for every control character: a control character then shows as a visible escape instead ("\n",
// "\t", "\r", "\x1B"). The application asks for this once at its start; until then, and in
// programs that never ask, the pictures show.
void followInstalledFontsForControlCharacters();
// Decides directly, for tests: escapes when `drawable` is false, the pictures otherwise.
void setControlPicturesDrawable(bool drawable);
// Whether an installed font draws the control pictures (reads the font database).
bool installedFontsDrawControlPictures();

// The same, with "&" doubled so that a menu action or button shows it instead of taking the
// next character as its mnemonic.
QString actionText(std::string_view utf8Bytes);
QString actionText(const QString& text);

// A shown name (from the helpers above) set into a sentence that the window system lays out
// (a window title): a name holding a right-to-left letter is isolated between U+2068 and U+2069
// after a left-to-right mark, so that the sentence stays left to right and its numbers and
// punctuation keep their places around the name (an Arabic name would otherwise take the digits
// after it into its own run, or turn the whole title around). Any other name is returned as it
// is.
QString nameInSentence(const QString& shownName);

} // namespace ormivale
