/*
 * Checks how bytes per file kind become whole percents, and how growth since an earlier scan is
 * worked out and worded. Exact shares are rounded down and the missing points go to the largest
 * remainders, so the percents add up to 100; kinds left without a point are dropped. Tables pin
 * single results, while a random run checks the sum and the order over many inputs.
 */
#include "AppFeature/Portrait/KindShare.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace ormivale {
namespace {

using Change = KindShare::Change;
using Totals = std::map<FileKind, int64_t>;

// Traced for 693, 263 and 44 of 1000: the shares 69.3, 26.3 and 4.4 round down to 69, 26 and 4,
// which makes 99, and audio has the largest remainder, so it gets the last point. A sum of zero or
// less, such as -5 and 2, gives an empty list.
TEST(KindShare, Shares) {
    // Whether 0.4 percent survives depends on the other kinds. Beside two shares of 49.8, both
    // missing points go to the 0.8 remainders and audio drops out; beside three shares of 33.2,
    // the one missing point goes to audio. Equal remainders are settled by kind order, which gives
    // images 34 of three equal kinds.
    const struct {
        const char* name;
        Totals totals;
        std::vector<KindShare> shares;
    } cases[] = {
        {"nothing", {}, {}},
        {"all zero", {{FileKind::video, 0}, {FileKind::code, 0}}, {}},
        {"negative totals", {{FileKind::video, -5}, {FileKind::code, 2}}, {}},
        {"one kind", {{FileKind::audio, 7}, {FileKind::video, 0}}, {{FileKind::audio, 100, {}}}},
        {"three equal kinds", {{FileKind::other, 5}, {FileKind::images, 5}, {FileKind::code, 5}},
         {{FileKind::images, 34, {}}, {FileKind::code, 33, {}}, {FileKind::other, 33, {}}}},
        {"the largest remainder wins the left-over point", {{FileKind::video, 693}, {FileKind::code, 263}, {FileKind::audio, 44}},
         {{FileKind::video, 69, {}}, {FileKind::code, 26, {}}, {FileKind::audio, 5, {}}}},
        {"a small kind dropped", {{FileKind::video, 996}, {FileKind::audio, 4}},
         {{FileKind::video, 100, {}}}},
        {"a 0.4 percent kind that loses to larger remainders",
         {{FileKind::video, 4980}, {FileKind::images, 4980}, {FileKind::audio, 40}},
         {{FileKind::video, 50, {}}, {FileKind::images, 50, {}}}},
        {"a 0.4 percent kind that wins its point",
         {{FileKind::video, 3320}, {FileKind::images, 3320}, {FileKind::code, 3320}, {FileKind::audio, 40}},
         {{FileKind::video, 33, {}}, {FileKind::images, 33, {}}, {FileKind::code, 33, {}}, {FileKind::audio, 1, {}}}},
        {"equal percents in kind order", {{FileKind::caches, 50}, {FileKind::apps, 50}},
         {{FileKind::apps, 50, {}}, {FileKind::caches, 50, {}}}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        EXPECT_EQ(KindShare::shares(example.totals, std::nullopt), example.shares);
    }
}

TEST(KindShare, SharesAlwaysAddUpTo100) {
    // The fixed seed repeats the same rounds on each run, so the round number in a failure is
    // enough to find its input again.
    std::mt19937_64 random(24);
    for (int round = 0; round < 2000; ++round) {
        Totals totals;
        const auto kinds = 1 + random() % fileKindCount;
        for (size_t i = 0; i < kinds; ++i) {
            // Sizes from a byte to petabytes, so both tiny and huge kinds meet.
            const int64_t bytes = static_cast<int64_t>(random() % 1000) << (random() % 50);
            // A kind drawn twice keeps only its latest bytes, and a draw can be 0, so a round may
            // end with nothing to share.
            totals[allFileKinds[random() % fileKindCount]] = bytes;
        }
        const auto shares = KindShare::shares(totals, std::nullopt);
        const int64_t sum = std::accumulate(totals.begin(), totals.end(), int64_t(0),
                                            [](int64_t s, const auto& entry) { return s + entry.second; });
        if (sum <= 0) {
            EXPECT_TRUE(shares.empty());
            continue;
        }
        int percents = 0;
        for (const auto& share : shares) {
            EXPECT_GE(share.percent, 1);
            percents += share.percent;
        }
        ASSERT_EQ(percents, 100) << "round " << round;
        for (size_t i = 1; i < shares.size(); ++i) {
            const bool ordered = shares[i - 1].percent > shares[i].percent ||
                                 (shares[i - 1].percent == shares[i].percent && shares[i - 1].kind < shares[i].kind);
            EXPECT_TRUE(ordered) << "round " << round;
        }
    }
}

// Growth is measured on a kind's bytes, not on its percent of the whole: 200 to 199 is half a
// percent less and rounds to 1, while 1000 to 1004 rounds to no change. An earlier size that is 0
// or absent leaves nothing to divide by and counts as added.
TEST(KindShare, ChangesAgainstTheKindsOwnEarlierBytes) {
    const struct {
        const char* name;
        std::optional<Totals> earlier;
        int64_t now;
        std::optional<Change> change;
    } cases[] = {
        {"no earlier totals", std::nullopt, 100, std::nullopt},
        {"doubled", Totals{{FileKind::video, 50}}, 100, Change::grew(100)},
        {"a half percent less rounds away from zero", Totals{{FileKind::video, 200}}, 199, Change::shrank(1)},
        {"0.4 percent more rounds to none", Totals{{FileKind::video, 1000}}, 1004, std::nullopt},
        {"unchanged", Totals{{FileKind::video, 100}}, 100, std::nullopt},
        {"absent earlier", Totals{{FileKind::code, 100}}, 100, Change::added()},
        {"zero earlier", Totals{{FileKind::video, 0}}, 100, Change::added()},
        {"empty earlier totals", Totals{}, 100, Change::added()},
        {"ten times and more", Totals{{FileKind::video, 100}}, 1100, Change::grew(1000)},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        const auto shares = KindShare::shares({{FileKind::video, example.now}}, example.earlier);
        ASSERT_EQ(shares.size(), 1U);
        EXPECT_EQ(shares[0].change, example.change);
    }
    // A kind that had bytes earlier and has none now is not listed.
    const auto shares = KindShare::shares({{FileKind::video, 10}}, Totals{{FileKind::video, 10}, {FileKind::code, 90}});
    EXPECT_EQ(shares, (std::vector<KindShare>{{FileKind::video, 100, std::nullopt}}));
}

// From 1000 percent on, the text gives a factor that includes the original size: 1000 becomes 10 +
// 1 = 11, and 1050 becomes 11.5, rounded to 12. An added kind has words but no amount.
TEST(KindShare, ChangeTexts) {
    const TextLocale english{"en_US", "UTC"};
    const struct {
        Change change;
        std::optional<std::string> amount;
        std::string words;
        std::string spoken;
    } cases[] = {
        {Change::grew(25), "25%", "grew 25%", "grew 25 percent since the last scan"},
        {Change::grew(999), "999%", "grew 999%", "grew 999 percent since the last scan"},
        {Change::grew(1000), "11\u00D7", "grew 11\u00D7", "grew to 11 times its size since the last scan"},
        {Change::grew(1100), "12\u00D7", "grew 12\u00D7", "grew to 12 times its size since the last scan"},
        {Change::grew(1050), "12\u00D7", "grew 12\u00D7", "grew to 12 times its size since the last scan"},
        {Change::grew(123'400), "1,235\u00D7", "grew 1,235\u00D7", "grew to 1,235 times its size since the last scan"},
        {Change::shrank(40), "40%", "shrank 40%", "shrank 40 percent since the last scan"},
        {Change::added(), std::nullopt, "new", "new since the last scan"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.words);
        EXPECT_EQ(example.change.amount(english), example.amount);
        EXPECT_EQ(example.change.words(english), example.words);
        EXPECT_EQ(example.change.spokenWords(english), example.spoken);
    }
}

} // namespace
} // namespace ormivale
