/*
 * The tests cover the fast paths around the extension rules: packing an extension into two
 * integers, caching the kind found for it, and looking up package folders by name from several
 * threads. Packing handles up to 15 ASCII bytes, and longer or non-ASCII extensions must still get
 * the right answer another way. Lookups are repeated so that a cached answer is compared with the
 * same expectation as the first one.
 */
#include "OrmivaleCore/FileKinds/ExtensionKey.hpp"
#include "OrmivaleCore/FileKinds/KindLookup.hpp"
#include "OrmivaleCore/FileKinds/MimeDatabase.hpp"
#include "OrmivaleCore/FileKinds/PackageKinds.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace ormivale {
namespace {

using namespace std::string_view_literals;

// The first eight bytes go into `low`, the first of them lowest; the next seven go into `high`,
// whose top byte holds the length. That leaves room for 15 bytes at most.
TEST(ExtensionKey, PacksBytesAndLength) {
    const auto two = ExtensionKey::make("ab"sv);
    ASSERT_TRUE(two);
    // 'a' is 0x61 and 'b' is 0x62, so "ab" reads 0x6261: the later byte is the higher one.
    EXPECT_EQ(two->low, 0x6261u);
    EXPECT_EQ(two->high, uint64_t{2} << 56);

    const auto fifteen = ExtensionKey::make("abcdefghijklmno"sv);
    ASSERT_TRUE(fifteen);
    // The longest key fills every byte: 'a' to 'h' are in `low`, and 'i' (0x69) to 'o' (0x6F) lie
    // below the length in `high`.
    EXPECT_EQ(fifteen->low, 0x6867666564636261u);
    EXPECT_EQ(fifteen->high, (uint64_t{15} << 56) | 0x6F6E6D6C6B6A69u);

    const auto empty = ExtensionKey::make(""sv);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->low, 0u);
    EXPECT_EQ(empty->high, 0u);
}

// Only A to Z are lowered. '@' lies just before 'A', and '`' is 0x20 above it, so a range that
// began one too early would make those two keys equal.
TEST(ExtensionKey, LowersCapitalsAndRefusesWhatDoesNotFit) {
    const struct {
        std::string_view a;
        std::string_view b;
        bool equal;
    } cases[] = {
        {"PNG", "png", true},   {"Tar", "tAR", true},     {"png", "pn", false},
        {"a[", "A[", true},     {"@", "`", false},         {"abcdefgh", "abcdefghi", false},
        {"ABCDEFGHIJKLMNO", "abcdefghijklmno", true},
    };
    for (const auto& c : cases) {
        // The results are dereferenced unchecked, so each row must hold text that fits a key: at
        // most 15 bytes, all ASCII.
        EXPECT_EQ(*ExtensionKey::make(c.a) == *ExtensionKey::make(c.b), c.equal) << c.a << " vs " << c.b;
    }
    // One byte too many, a two-byte letter and a lone byte above 0x7F are refused whole, never cut
    // short, so two different extensions cannot end up sharing a key.
    EXPECT_FALSE(ExtensionKey::make("abcdefghijklmnop"sv));
    EXPECT_FALSE(ExtensionKey::make("caf\xC3\xA9"sv));
    EXPECT_FALSE(ExtensionKey::make("\x80"sv));
    const std::array<uint8_t, 3> bytes = {'J', 'p', 'G'};
    EXPECT_EQ(ExtensionKey::make(std::span<const uint8_t>(bytes)), ExtensionKey::make("jpg"sv));
}

TEST(KindLookup, AnswersLikeTheRules) {
    const MimeDatabase none;
    // With an empty database the expected kinds rest on the tables alone and do not depend on the
    // machine.
    KindLookup lookup(none);
    const struct {
        std::string_view extension;
        FileKind expected;
    } cases[] = {
        {"", FileKind::other},
        {"DOCX", FileKind::documents},
        {"docx", FileKind::documents},
        {"Sqlite-Wal", FileKind::system},
        {"TMP", FileKind::caches},
        {"abcdefghijklmnop", FileKind::other},
        {"SWIFTINTERFACE", FileKind::code},
        {"caf\xC3\xA9", FileKind::other},
        {"\xFF\xFE", FileKind::other},
    };
    // Twice: the second round is answered from the caches.
    for (int round = 0; round < 2; ++round) {
        // The 16-letter row and the two with bytes above 0x7F have no packed key, so they take the
        // slower way in both rounds.
        for (const auto& c : cases) {
            EXPECT_EQ(lookup.fileKindOfExtension(c.extension), c.expected) << c.extension << " round " << round;
        }
    }
    // Many distinct keys grow the table without losing entries.
    for (int i = 0; i < 1000; ++i) lookup.fileKindOfExtension(std::to_string(i).append("x"));
    for (const auto& c : cases) EXPECT_EQ(lookup.fileKindOfExtension(c.extension), c.expected) << c.extension;
}

// Lowering can depend on position and change the length: the second sigma becomes the final form
// because it ends the word, and the single invalid byte grows to three.
TEST(KindLookup, LowersTextByUnicodeRules) {
    const struct {
        std::string_view input;
        std::string_view expected;
    } cases[] = {
        {"PNG", "png"},
        {"\xC3\x89TUDE", "\xC3\xA9tude"},       // ÉTUDE
        {"\xCE\xA3\xCE\xA3", "\xCF\x83\xCF\x82"}, // ΣΣ: the final sigma
        {"A\xFF", "a\xEF\xBF\xBD"},             // an invalid byte becomes U+FFFD
    };
    for (const auto& c : cases) EXPECT_EQ(lowercasedExtension(c.input), c.expected) << c.input;
}

// The extension is what follows the last dot, unless that dot starts the name or ends it. So
// ".profile" and "notes." have none, while "x..y" has "y".
TEST(KindLookup, NameExtension) {
    const struct {
        std::string_view name;
        std::string_view extension;
    } cases[] = {
        {"archive.tar.gz", "gz"}, {".profile", ""}, {"README", ""}, {"notes.", ""},
        {"a.b", "b"},             {"..", ""},       {"x..y", "y"},  {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(nameExtension(c.name), c.extension) << c.name;
}

// Giving totals back keeps the block for the next caller. The 42 written in between shows that the
// block is cleared again and not just reused.
TEST(KindLookup, SpareTotalsComeBackZeroed) {
    KindLookup lookup{MimeDatabase{}};
    auto totals = lookup.takeTotals();
    ASSERT_TRUE(totals);
    for (const int64_t value : *totals) EXPECT_EQ(value, 0);
    (*totals)[3] = 42;
    // The address is noted before the move empties the pointer, and is only compared afterwards.
    KindTotals* const address = totals.get();
    lookup.giveBackTotals(std::move(totals));
    auto again = lookup.takeTotals();
    EXPECT_EQ(again.get(), address);
    for (const int64_t value : *again) EXPECT_EQ(value, 0);
}

// Hidden names such as ".photoslibrary" have no extension and so are no packages, capitals do not
// matter, and an extension too long or not ASCII gives none.
TEST(PackageKinds, FolderNames) {
    const struct {
        std::string_view name;
        std::optional<FileKind> expected;
    } cases[] = {
        {"Photos Library.photoslibrary", FileKind::images},
        {"Report.PAGES", FileKind::documents},
        {"Windows.vmwarevm", FileKind::diskImages},
        {"Machine.hdd", FileKind::diskImages},
        {".photoslibrary", std::nullopt},
        {"photos.", std::nullopt},
        {"Documents", std::nullopt},
        {"src.d", std::nullopt},
        {"Project.xcodeproj", FileKind::code},
        {"long.abcdefghijklmnopq", std::nullopt},
        {"unicode.\xC3\xA9t\xC3\xA9", std::nullopt},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) EXPECT_EQ(PackageKinds::kindOfName(c.name), c.expected) << c.name;
    }
}

TEST(PackageKinds, SharedAcrossThreads) {
    std::vector<std::thread> threads;
    // Each thread counts in an element of its own, so the counters need no lock. The vector has
    // its full size before the first thread starts, so no element moves.
    std::vector<int> mismatches(8, 0);
    for (size_t t = 0; t < mismatches.size(); ++t) {
        // `t` is captured by value because the loop changes it while earlier threads may still be
        // running.
        threads.emplace_back([t, &mismatches] {
            for (int i = 0; i < 500; ++i) {
                // Steps of 7 modulo 50 reach all 50 numbers, and `t` shifts the start: thread 1
                // asks for 1, 8, 15 and so on. The threads thus meet the same new extensions in
                // different orders.
                const std::string extension = std::to_string((i * 7 + static_cast<int>(t)) % 50).append("ext");
                if (PackageKinds::kindOfExtension(extension) != std::nullopt) ++mismatches[t];
                if (PackageKinds::kindOfExtension("Logicx") != FileKind::audio) ++mismatches[t];
            }
        });
    }
    // Joining comes before the counters are read, and a thread still joinable when destroyed would
    // end the program.
    for (auto& thread : threads) thread.join();
    for (const int count : mismatches) EXPECT_EQ(count, 0);
}

} // namespace
} // namespace ormivale
