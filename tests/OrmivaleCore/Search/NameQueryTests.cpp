/*
 * Tests how a typed query is matched against file names, one at a time and in bulk. Single names
 * get a plain yes or no, with case and accents ignored. The bulk scan runs over names packed into
 * one byte array and reports rows as match or unsure, where unsure leaves the decision to the
 * caller. The last test stops such a scan halfway through a stop token.
 */
#include "OrmivaleCore/Foundation/Cancellation.hpp"
#include "OrmivaleCore/Search/NameQuery.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ormivale {
namespace {

// The folded bytes exist only for a query that is non-empty and wholly ASCII; otherwise the result
// is empty. Only letters change: "[@]" comes back as it went in.
TEST(NameQuery, FoldsOnlyNonEmptyASCIIQueries) {
    EXPECT_EQ(NameQuery("CaFe.TXT").foldedASCII(), (std::vector<uint8_t>{'c', 'a', 'f', 'e', '.', 't', 'x', 't'}));
    EXPECT_FALSE(NameQuery("").foldedASCII());
    EXPECT_FALSE(NameQuery("café").foldedASCII());
    EXPECT_EQ(NameQuery("[@]").foldedASCII(), (std::vector<uint8_t>{'[', '@', ']'}));
}

TEST(NameQuery, NameTest) {
    const struct {
        const char* query;
        const char* name;
        bool matches;
    } cases[] = {
        {"Cafe", "CAFE.txt", true},
        {"Cafe", "cafeteria", true},
        {"Cafe", "Caf", false},
        {"report", "REPORT", true},
        {"report", "REPOR", false},
        {"cafe", "café.txt", true},          // decided by the localized test
        {"cafe", "Cafe\xCC\x81.txt", true},  // decomposed accent
        {"café", "CAFE.txt", true},
        {"café", "CAFÉ", true},
        {"café", "cafe\xCC\x81", true},
        {"naïve", "naive plan", true},
        {"über", "Ueber", false},
        {"@", "a@b", true},
        {"[", "{", false},                   // only A–Z fold, not the bytes around them
        {"", "anything", false},
        {"straße", "STRASSE", true},
        {"x", "\xFF\xFEx", true},            // invalid bytes are replaced, the rest still counts
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameQuery(c.query).matchesName(c.name), c.matches) << c.query << " in " << c.name;
    }
    EXPECT_TRUE(NameQuery("Cafe").matches(std::string_view("CAFE")));
}

// Here the query is the text searched and the argument is what is looked for: "report" contains
// "rep", not the reverse. Accents still count in the longer word, and an empty argument is never
// contained.
TEST(NameQuery, Contains) {
    const struct {
        const char* query;
        const char* other;
        bool contains;
    } cases[] = {
        {"report", "rep", true}, {"rep", "report", false}, {"REP", "rep", true},  {"rep", "REP", true},
        {"café", "café", true},  {"cafés", "café", false}, {"café", "caf", false}, {"abc", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameQuery(c.query).contains(NameQuery(c.other)), c.contains) << c.query << " ⊇ " << c.other;
    }
}

// Packs names end to end with no separator. ends[i] is one past the last byte of name i, which
// starts at ends[i - 1], or at 0 for the first: "Cafe" and "x" give ends 4 and 5. An empty name
// repeats the end before it.
struct Names {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> ends;
    explicit Names(const std::vector<std::string>& names) {
        for (const auto& name : names) {
            bytes.insert(bytes.end(), name.begin(), name.end());
            ends.push_back(static_cast<uint32_t>(bytes.size()));
        }
    }
};

// Rows must come in ascending order whatever the chunk size, from one row at a time to a chunk
// larger than the list. An ASCII query that is not found in a name with accents gives unsure
// instead of dropping the row, so "zzz" reports 1, 2 and 6, while plain names such as "x" are left
// out. The query "café" reports matches only.
TEST(NameQuery, ChunkedScanReportsMatchesAndUnsureRowsInOrder) {
    const Names names({"Cafe", "café.txt", "naïve", "x", "CAFETERIA", "", "un café", "cafe"});
    const struct {
        const char* query;
        size_t chunkSize;
        std::vector<std::pair<uint32_t, NameQuery::Match>> expected;
    } cases[] = {
        {"cafe",
         1,
         {{0, NameQuery::Match::match},
          {1, NameQuery::Match::match},
          {2, NameQuery::Match::unsure},
          {4, NameQuery::Match::match},
          {6, NameQuery::Match::match},
          {7, NameQuery::Match::match}}},
        {"teria", 3, {{1, NameQuery::Match::unsure}, {2, NameQuery::Match::unsure}, {4, NameQuery::Match::match},
                      {6, NameQuery::Match::unsure}}},
        {"café", 2, {{0, NameQuery::Match::match}, {1, NameQuery::Match::match}, {4, NameQuery::Match::match},
                     {6, NameQuery::Match::match}, {7, NameQuery::Match::match}}},
        {"zzz", 100, {{1, NameQuery::Match::unsure}, {2, NameQuery::Match::unsure}, {6, NameQuery::Match::unsure}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<uint32_t, NameQuery::Match>> found;
        NameQuery(c.query).forEachMatch(names.bytes, names.ends, c.chunkSize,
                                        [&](uint32_t row, NameQuery::Match match) { found.emplace_back(row, match); });
        EXPECT_EQ(found, c.expected) << c.query << " in chunks of " << c.chunkSize;
    }
}

// All 1000 names match, so only the stop request can end the reports early.
TEST(NameQuery, ChunkedScanStopsWhenCancelled) {
    std::vector<std::string> many(1000, "file");
    const Names names(many);
    std::stop_source source;
    size_t reported = 0;
    EXPECT_THROW(NameQuery("file").forEachMatch(
                     names.bytes, names.ends, 10,
                     [&](uint32_t, NameQuery::Match) {
                         // Equality makes the request once, at the fifth report. Further rows may
                         // still arrive before the scan notices, so the test below asks only for
                         // fewer than 1000.
                         if (++reported == 5) source.request_stop();
                     },
                     source.get_token()),
                 CancellationError);
    EXPECT_LT(reported, 1000u);
}

} // namespace
} // namespace ormivale
