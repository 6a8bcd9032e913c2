/*
 * Turns the bytes of a name into text fit to show. `displayName` and `boundedForMessage` both
 * decode with replacement first, so their loops can rely on valid UTF-8. Shortening alone leaves
 * control characters in place; `quotedInSentence` applies both steps.
 */
#include "OrmivaleCore/Text/DisplayName.hpp"

#include "OrmivaleCore/Foundation/UTF8.hpp"

#include <vector>

namespace ormivale {
namespace {

// `displayName` passes only replacement characters, which all take the three-byte branch: U+2400
// becomes E2 90 80.
void appendUTF8(std::string& text, char32_t character) {
    if (character < 0x80) {
        text.push_back(static_cast<char>(character));
    } else if (character < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (character >> 6)));
        text.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    } else if (character < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (character >> 12)));
        text.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (character >> 18)));
        text.push_back(static_cast<char>(0x80 | ((character >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (character & 0x3F)));
    }
}

} // namespace

bool isNeutralizedForDisplay(char32_t character) {
    return character < 0x20 || (character >= 0x7F && character <= 0x9F) //
           || character == 0x061C                                          // Arabic letter mark
           || character == 0x200E || character == 0x200F                   // left-to-right and right-to-left marks
           || (character >= 0x202A && character <= 0x202E)                 // embeddings and overrides
           || (character >= 0x2066 && character <= 0x2069)                 // isolates
           || character == 0x2028 || character == 0x2029;                  // line and paragraph separators
}

char32_t displayedCharacter(char32_t character) {
    // This case and the next come before the general test, which would turn both into U+FFFD. A
    // newline, U+000A, becomes U+240A.
    if (character < 0x20) return 0x2400 + character; // ␀ … ␟
    if (character == 0x7F) return 0x2421;            // ␡
    return isNeutralizedForDisplay(character) ? 0xFFFD : character;
}

std::string displayName(std::string_view utf8Bytes) {
    const std::string decoded = decodeUTF8Replacing(utf8Bytes);
    std::string shown;
    shown.reserve(decoded.size());
    for (size_t index = 0; index < decoded.size();) {
        // The text is valid UTF-8 now: the lead byte tells the length.
        const auto lead = static_cast<unsigned char>(decoded[index]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask keeps the lead byte's payload bits. For E2 80 AE it is 0x0F, so the value goes
        // from 2 to 0x80 to 0x202E.
        char32_t character = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            character = (character << 6) | (static_cast<unsigned char>(decoded[index + k]) & 0x3F);
        }
        if (isNeutralizedForDisplay(character)) appendUTF8(shown, displayedCharacter(character));
        else shown.append(decoded, index, length);
        index += length;
    }
    return shown;
}

std::string boundedForMessage(std::string_view utf8Bytes, size_t maximumCharacters) {
    std::string decoded = decodeUTF8Replacing(utf8Bytes);
    // Where each character starts (the text is valid UTF-8 now).
    std::vector<size_t> starts;
    // Bytes of the form 10xxxxxx continue a character. Code points are counted, so a letter with a
    // separate combining accent counts as two.
    for (size_t index = 0; index < decoded.size(); ++index)
        if ((static_cast<unsigned char>(decoded[index]) & 0xC0) != 0x80) starts.push_back(index);
    if (starts.size() <= maximumCharacters || maximumCharacters < 2) return decoded;
    const size_t kept = maximumCharacters - 1; // one character is the ellipsis
    // The start gets the odd character: a limit of 60 keeps 59, 30 from the start and 29 from the
    // end. Cutting at offsets from `starts` never splits a character.
    const size_t head = (kept + 1) / 2;
    const size_t tail = kept - head;
    return decoded.substr(0, starts[head]) + "\u2026" + decoded.substr(starts[starts.size() - tail]);
}

std::string quotedInSentence(std::string_view name) {
    // `displayName` replaces one character with exactly one, so the shortened name stays within
    // the limit; the quotation marks come on top of it.
    return "\u201C" + displayName(boundedForMessage(name, sentenceNameLimit)) + "\u201D";
}

} // namespace ormivale
