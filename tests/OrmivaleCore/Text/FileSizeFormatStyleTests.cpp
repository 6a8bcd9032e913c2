/*
 * Checks how byte counts become short texts such as "1.5 MB", with and without a sign and in
 * several locales. The style is a small value: signed_() and withLocale() return changed copies,
 * and format() works from those two settings alone. The tables pin the rounding at the edges
 * between units, and the last test covers equality, hashing and the JSON form.
 */
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace ormivale {
namespace {

// The locale is named because the default follows the process, which the tests run under C.UTF-8.
const FileSizeFormatStyle english = FileSizeFormatStyle::file().withLocale("en_US");

// Units are powers of 1000, shown with up to three significant digits and no trailing zeros, so
// 1'234'567 gives 1.23 MB. The unit is chosen after rounding: 999'500'000 would round to 1000 MB
// and so becomes 1 GB, while 999'499'999 stays 999 MB. The plain form drops a minus, and the
// signed form uses U+2212, not a hyphen. The smallest int64_t has no positive counterpart in its
// type, yet must still give 9.22 EB.
TEST(FileSizeFormatStyle, LargeSizesInEnglish) {
    const struct {
        int64_t bytes;
        const char* plain;
        const char* withSign;
    } cases[] = {
        {999'500, "1 MB", "+1 MB"},
        {1'000'000, "1 MB", "+1 MB"},
        {1'234'567, "1.23 MB", "+1.23 MB"},
        {1'500'000, "1.5 MB", "+1.5 MB"},
        {-1'500'000, "1.5 MB", "\u22121.5 MB"},
        {12'345'678, "12.3 MB", "+12.3 MB"},
        {123'456'789, "123 MB", "+123 MB"},
        {999'499'999, "999 MB", "+999 MB"},
        {999'500'000, "1 GB", "+1 GB"},
        {999'999'999, "1 GB", "+1 GB"},
        {1'500'000'000, "1.5 GB", "+1.5 GB"},
        {1'234'567'890'123, "1.23 TB", "+1.23 TB"},
        {999'500'000'000'000, "1 PB", "+1 PB"},
        {1'000'000'000'000'000'000, "1 EB", "+1 EB"},
        {std::numeric_limits<int64_t>::max(), "9.22 EB", "+9.22 EB"},
        {std::numeric_limits<int64_t>::min(), "9.22 EB", "\u22129.22 EB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(english.format(c.bytes), c.plain) << c.bytes;
        EXPECT_EQ(english.signed_().format(c.bytes), c.withSign) << c.bytes;
    }
}

// Below a megabyte there are no decimals, so 12'345 gives 12 KB. Zero is written as a word, in
// kilobytes and without a sign, and one byte takes the singular.
TEST(FileSizeFormatStyle, SmallSizesInEnglish) {
    const struct {
        int64_t bytes;
        const char* plain;
        const char* withSign;
    } cases[] = {
        {0, "Zero KB", "Zero KB"},
        {1, "1 byte", "+1 byte"},
        {-1, "1 byte", "\u22121 byte"},
        {999, "999 bytes", "+999 bytes"},
        {1'000, "1 KB", "+1 KB"},
        {12'345, "12 KB", "+12 KB"},
        {-12'345, "12 KB", "\u221212 KB"},
        {999'499, "999 KB", "+999 KB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(english.format(c.bytes), c.plain) << c.bytes;
        EXPECT_EQ(english.signed_().format(c.bytes), c.withSign) << c.bytes;
    }
    // No size ever reads as a thousand of a unit, nor with a lower-case "kB".
    for (int64_t bytes = 1; bytes < std::numeric_limits<int64_t>::max() / 3; bytes = bytes * 3 + 1) {
        const std::string text = english.format(bytes);
        EXPECT_EQ(text.find("kB"), std::string::npos) << text;
        // Looks for a thousand both with and without the grouping comma.
        EXPECT_NE(text.substr(0, 5), "1,000") << bytes << ": " << text;
        EXPECT_NE(text.substr(0, 4), "1000") << bytes << ": " << text;
    }
}

// Digits and the decimal separator follow the locale, while the unit stays "MB" even in French.
TEST(FileSizeFormatStyle, LocaleDigitsAndSeparators) {
    const struct {
        const char* locale;
        int64_t bytes;
        const char* expected;
    } cases[] = {
        {"de_DE", 1'500'000, "1,5 MB"},
        {"de_DE", 1'234'567'890'123, "1,23 TB"},
        {"de_DE", 12'345, "12 KB"},
        {"fr_FR", 12'345'678, "12,3 MB"},
        {"ar_EG", 1'500'000, "\xD9\xA1\xD9\xAB\xD9\xA5 MB"}, // ١٫٥
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileSizeFormatStyle::file().withLocale(c.locale).format(c.bytes), c.expected) << c.locale;
    }
    // The current locale is the tests' own (C.UTF-8): plain digits with a point.
    EXPECT_EQ(FileSizeFormatStyle::file().format(1'500'000), "1.5 MB");
}

TEST(FileSizeFormatStyle, CopiesEqualityAndCoding) {
    const FileSizeFormatStyle source = FileSizeFormatStyle::file();
    const FileSizeFormatStyle signedStyle = source.signed_();
    const FileSizeFormatStyle german = source.withLocale("de_DE");
    EXPECT_FALSE(source.showsSign);
    EXPECT_TRUE(source.locale.empty());
    EXPECT_TRUE(signedStyle.showsSign);
    EXPECT_EQ(german.locale, "de_DE");
    EXPECT_NE(source, signedStyle);
    EXPECT_NE(source, german);
    EXPECT_EQ(german, FileSizeFormatStyle::file().withLocale("de_DE"));
    // Equal styles built in different ways must hash alike, or unordered containers would treat
    // them as different keys.
    EXPECT_EQ(std::hash<FileSizeFormatStyle>{}(german), std::hash<FileSizeFormatStyle>{}(source.withLocale("de_DE")));

    const FileSizeFormatStyle both = german.signed_();
    const nlohmann::json coded = both.encoded();
    EXPECT_EQ(coded, (nlohmann::json{{"showsSign", true}, {"locale", "de_DE"}}));
    EXPECT_EQ(FileSizeFormatStyle::decoded(coded), both);

    const nlohmann::json invalid[] = {
        {{"showsSign", true}},
        {{"locale", "en_US"}},
        {{"showsSign", "yes"}, {"locale", "en_US"}},
        {{"showsSign", false}, {"locale", 3}},
        nlohmann::json::array(),
        nullptr,
    };
    // Decoding needs both fields with exactly the right types. Anything else, an array or null
    // included, gives an empty result rather than an exception or a partly filled style.
    for (const auto& json : invalid) EXPECT_EQ(FileSizeFormatStyle::decoded(json), std::nullopt) << json.dump();
}

} // namespace
} // namespace ormivale
