/*
 * Checks the words that describe a portrait: the title chosen from path and scope, the item count,
 * the details line that joins caption and count, and the phrases that name the earlier scan. Each
 * test runs a table of inputs against exact strings, so a change of wording, separator or rounding
 * shows up as the case that fails.
 */
#include "AppFeature/Portrait/PortraitSubject.hpp"
#include "tests/AppFeature/Explorer/ExplorerFixtures.hpp"
#include "AppFeature/Support/EnglishLocale.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using Scope = PortraitSubject::Scope;
using testing::file;
using testing::folder;
using testing::makeTree;

using testing::english;

// Noon keeps the calendar date the same in time zones less than twelve hours from UTC, so the
// dates in the texts do not hinge on the zone.
std::chrono::system_clock::time_point day(int year, unsigned month, unsigned dayOfMonth) {
    return std::chrono::sys_days(std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(dayOfMonth)) +
           std::chrono::hours(12);
}

// Scope decides first: a disk gets the disk title even at the path of Downloads. For folders a
// trailing slash is ignored, and a name is used only in its expected place: Downloads and Pictures
// directly below home, Applications directly below the root. Case matters, so "downloads" gets the
// general title, as does Public.
TEST(PortraitSubject, Titles) {
    const HomeFolder home("/home/me");
    const struct {
        const char* path;
        Scope scope;
        const char* title;
    } cases[] = {
        {"/", Scope::startupDisk, "What this computer is made of"},
        {"/media/me/Backup", Scope::disk, "What this disk is made of"},
        {"/home/me/Downloads", Scope::disk, "What this disk is made of"},
        {"/home/me", Scope::folder, "What this home folder is made of"},
        {"/home/me/", Scope::folder, "What this home folder is made of"},
        {"/Applications", Scope::folder, "What the Applications folder is made of"},
        {"/home/me/Applications", Scope::folder, "What this folder is made of"},
        {"/home/me/Downloads", Scope::folder, "What the Downloads folder is made of"},
        {"/home/me/Downloads/", Scope::folder, "What the Downloads folder is made of"},
        {"/home/me/Pictures", Scope::folder, "What the Pictures folder is made of"},
        {"/home/me/downloads", Scope::folder, "What this folder is made of"},
        {"/home/me/Public", Scope::folder, "What this folder is made of"},
        {"/srv/Downloads", Scope::folder, "What this folder is made of"},
        {"/home/me/Music/Downloads", Scope::folder, "What this folder is made of"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.path);
        EXPECT_EQ(PortraitSubject::titleForFolder(example.path, example.scope, home), example.title);
    }
}

// Counts below a million are written out; above that they get at most one decimal, and 3,000,000
// gets none. 1.25 is a tie and goes to the even digit, 1.2, while 1.35 goes to 1.4. Zero and
// negative counts give no words.
TEST(PortraitSubject, ItemCountWords) {
    const struct {
        int64_t count;
        std::optional<std::string> words;
    } cases[] = {
        {-3, std::nullopt},
        {0, std::nullopt},
        {1, "1 file or folder"},
        {2, "2 files and folders"},
        {12'345, "12,345 files and folders"},
        {999'999, "999,999 files and folders"},
        {1'000'000, "1 million files and folders"},
        {2'500'000, "2.5 million files and folders"},
        {3'000'000, "3 million files and folders"},
        {1'250'000, "1.2 million files and folders"}, // halves to even
        {1'350'000, "1.4 million files and folders"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.count);
        EXPECT_EQ(PortraitSubject::itemCountWords(example.count, english), example.words);
    }
    // The locale changes the digit grouping, but the words stay English.
    EXPECT_EQ(PortraitSubject::itemCountWords(12'345, TextLocale{"de_DE", "UTC"}), "12.345 files and folders");
}

// The separator stands only between parts that exist. The root itself is not counted: a folder
// with two files counts 2, and an empty one counts 0 and so adds no words.
TEST(PortraitSubject, Details) {
    const FileNode empty = makeTree("/data", folder("data", {}));
    const FileNode two = makeTree("/data", folder("data", {file("a.jpg", 1), file("b.txt", 2)}));
    const struct {
        const char* name;
        FileNode root;
        std::string caption;
        std::string details;
    } cases[] = {
        {"caption and count", two, "This Computer \u00B7 Mar 5, 2024", "This Computer \u00B7 Mar 5, 2024 \u00B7 2 files and folders"},
        {"count alone", two, "", "2 files and folders"},
        {"caption alone", empty, "Mar 5, 2024", "Mar 5, 2024"},
        {"neither", empty, "", ""},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        const PortraitSubject subject{example.root, "t", example.caption, std::nullopt, Scope::folder};
        EXPECT_EQ(subject.details(english), example.details);
    }
}

// The year is left out only when both dates are known and share it; without a current date it is
// written. A missing earlier date falls back to "the last scan". Both disk scopes read as "the
// disk".
TEST(PortraitSubject, EarlierScanTexts) {
    const struct {
        const char* name;
        std::optional<std::chrono::system_clock::time_point> earlier;
        std::optional<std::chrono::system_clock::time_point> current;
        Scope scope;
        const char* since;
        const char* caption;
    } cases[] = {
        {"no earlier date", std::nullopt, day(2024, 3, 9), Scope::folder, "changes since the last scan",
         "Share of the folder \u00B7 Change since the last scan"},
        {"the same year", day(2024, 3, 5), day(2024, 11, 2), Scope::folder, "changes since Mar 5",
         "Share of the folder \u00B7 Change since Mar 5"},
        {"the year before", day(2023, 12, 30), day(2024, 1, 2), Scope::disk, "changes since Dec 30, 2023",
         "Share of the disk \u00B7 Change since Dec 30, 2023"},
        {"no current date", day(2024, 3, 5), std::nullopt, Scope::startupDisk, "changes since Mar 5, 2024",
         "Share of the disk \u00B7 Change since Mar 5, 2024"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // The totals stay empty because the expected texts differ by dates and scope alone.
        const PortraitSubject::Earlier earlier{{}, example.earlier};
        EXPECT_EQ(earlier.since(example.current, english), example.since);
        EXPECT_EQ(earlier.listCaption(example.current, example.scope, english), example.caption);
    }
}

} // namespace
} // namespace ormivale
