/*
 * Measures UTF-8 sequences byte by byte, to judge text or to repair it. Both public functions walk
 * an index forward and ask one helper for the length of the sequence there. The checker stops at
 * the first 0, while the decoder writes U+FFFD and asks a second helper how far to jump. Both
 * helpers hold the same lead-byte and second-byte ranges, so a change to one belongs in the other
 * too.
 */
#include "OrmivaleCore/Foundation/UTF8.hpp"

#include <cstdint>

namespace ormivale {
namespace {

// Length of the valid UTF-8 sequence at `i`, or 0 when the bytes there are not one.
size_t validSequenceLength(std::string_view s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b0 = byte(i);
    if (b0 < 0x80) return 1;
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;
    // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F; // no UTF-16 surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end counts as invalid, and this check keeps the reads below inside
    // the view.
    if (i + length > s.size()) return 0;
    const uint8_t b1 = byte(i + 1);
    if (b1 < low || b1 > high) return 0;
    for (size_t k = 2; k < length; ++k) {
        const uint8_t b = byte(i + k);
        if (b < 0x80 || b > 0xBF) return 0;
    }
    return length;
}

// Bytes to skip for one maximal invalid subpart, so that replacement follows the usual
// "one U+FFFD per maximal subpart" practice.
size_t invalidSubpartLength(std::string_view s, size_t i) {
    const uint8_t b0 = static_cast<uint8_t>(s[i]);
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) length = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) { length = 3; if (b0 == 0xE0) low = 0xA0; if (b0 == 0xED) high = 0x9F; }
    else if (b0 >= 0xF0 && b0 <= 0xF4) { length = 4; if (b0 == 0xF0) low = 0x90; if (b0 == 0xF4) high = 0x8F; }
    else return 1;
    size_t k = 1;
    for (; k < length && i + k < s.size(); ++k) {
        const uint8_t b = static_cast<uint8_t>(s[i + k]);
        const uint8_t lo = k == 1 ? low : 0x80;
        const uint8_t hi = k == 1 ? high : 0xBF;
        if (b < lo || b > hi) break;
    }
    // At least 1, so the decoder moves on. For E2 82 41 the loop accepts 82 and stops at 41,
    // giving 2: one U+FFFD, then "A" survives.
    return k;
}

} // namespace

bool isValidUTF8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = validSequenceLength(bytes, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string decodeUTF8Replacing(std::string_view bytes) {
    std::string result;
    result.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        // ASCII runs are the common case.
        if (static_cast<uint8_t>(bytes[i]) < 0x80) {
            result.push_back(bytes[i++]);
            continue;
        }
        const size_t length = validSequenceLength(bytes, i);
        if (length > 0) {
            result.append(bytes.substr(i, length));
            i += length;
        } else {
            result.append("\xEF\xBF\xBD");
            i += invalidSubpartLength(bytes, i);
        }
    }
    return result;
}

} // namespace ormivale
