/*
 * Checks that LocalizedContainment::key gives one and the same key whichever way it is built.
 * Random short texts are keyed twice, alone and with a marker character appended, and the results
 * are compared once the marker's own unit is taken off the second.
 */
#include "OrmivaleCore/Search/LocalizedContainment.hpp"

#include <gtest/gtest.h>

#include <random>

namespace ormivale {
namespace {

// Writes at most three bytes, so it holds only for code points below U+10000; U+00E9 becomes C3
// A9.
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// Keys of texts below U+0800 are assembled from per-character keys; a character of U+0800 or
// above sends the whole text through the normaliser. Both must agree.
TEST(LocalizedContainment, PerCharacterKeysAgreeWithWholeTextNormalisation) {
    // The fixed seed gives the same texts on every run, so a failing round can be repeated.
    std::mt19937 random(99);
    const std::vector<std::pair<char32_t, char32_t>> ranges = {
        {0x20, 0x7E}, {0xA0, 0x24F}, {0x300, 0x36F}, {0x370, 0x3FF}, {0x400, 0x4FF}, {0x590, 0x7FF}, {0x1100, 0x1100},
    };
    const std::string marker = utf8(0x4E00);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < length; ++i) {
            // The range is drawn first, so the single character U+1100 comes up about as often as
            // a whole block.
            const auto& [low, high] = ranges[random() % ranges.size()];
            text += utf8(low + static_cast<char32_t>(random() % (high - low + 1)));
        }
        const std::u16string perCharacter = LocalizedContainment::key(text);
        std::u16string whole = LocalizedContainment::key(text + marker);
        ASSERT_FALSE(whole.empty());
        // Removing one unit leaves the text's own key only if the marker stayed last and
        // unchanged.
        ASSERT_EQ(whole.back(), u'\u4E00');
        whole.pop_back();
        EXPECT_EQ(perCharacter, whole) << text;
    }
}

} // namespace
} // namespace ormivale
