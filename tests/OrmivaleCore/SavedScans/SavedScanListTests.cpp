/*
 * Records file URLs in a JSON list below a temporary folder and reads them back, checking order,
 * duplicates, capacity, unusual names and damaged contents. Tests that touch a list make their own
 * `TemporaryFolder`, so nothing carries over from one to the next. Recording changes the file at
 * the list's path, and `files()` is asked again afterwards to see the effect. The last test opens
 * no list: it changes the process environment to see which default path results, and puts the
 * environment back at the end.
 */
#include "OrmivaleCore/SavedScans/SavedScanList.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

std::vector<std::string> paths(const std::vector<URL>& urls) {
    std::vector<std::string> result;
    for (const auto& url : urls) result.push_back(url.path());
    return result;
}

TEST(SavedScanList, RecordsNewestFirstOnceEach) {
    TemporaryFolder folder;
    // Neither `data` nor `ormivale` exists yet: looking at the list then gives no entries, and the
    // first record has to create both folders.
    const SavedScanList list(folder / "data/ormivale/saved-scans.json");
    EXPECT_TRUE(list.files().empty());
    ASSERT_TRUE(list.record(URL::fileURL("/home/a/one.ormivale")));
    ASSERT_TRUE(list.record(URL::fileURL("/home/a/two.ormivale")));
    // Normalizes to /home/a/one.ormivale, since `.` drops out and `x/..` cancels. Recording it
    // moves the existing entry to the front instead of adding a third, so the order ends as one,
    // two.
    ASSERT_TRUE(list.record(URL::fileURL("/home/a/./x/../one.ormivale")));
    const std::vector<std::string> expected = {"/home/a/one.ormivale", "/home/a/two.ormivale"};
    EXPECT_EQ(paths(list.files()), expected);
}

TEST(SavedScanList, KeepsNamesThatAreNotUTF8) {
    TemporaryFolder folder;
    const SavedScanList list(folder / "saved-scans.json");
    // A lone \xe9 byte is not valid UTF-8, while the space and the percent sign have meanings of
    // their own in a URL. All of them must come back byte for byte.
    const std::string name = "/home/a/caf\xe9 100%.ormivale";
    ASSERT_TRUE(list.record(URL::fileURL(name)));
    ASSERT_EQ(list.files().size(), 1u);
    EXPECT_EQ(list.files()[0].path(), name);
}

TEST(SavedScanList, ForgetsTheOldestBeyondItsCapacity) {
    TemporaryFolder folder;
    const SavedScanList list(folder / "saved-scans.json");
    // `<=` records one file more than fits, numbers 0 to `capacity`. Number 0 drops out, which
    // leaves `capacity` at the front and 1 at the back.
    for (size_t index = 0; index <= SavedScanList::capacity; ++index) {
        ASSERT_TRUE(list.record(URL::fileURL("/s/" + std::to_string(index) + ".ormivale")));
    }
    const auto files = list.files();
    ASSERT_EQ(files.size(), SavedScanList::capacity);
    EXPECT_EQ(files.front().path(), "/s/" + std::to_string(SavedScanList::capacity) + ".ormivale");
    EXPECT_EQ(files.back().path(), "/s/1.ormivale");
}

TEST(SavedScanList, ReadsDamagedOrForeignContentsAsEmptyOrSkipsBadEntries) {
    // Deep nesting costs the parser memory and time on every look at the list, so the list
    // refuses it before parsing, even around an entry that would read.
    const std::string deep = "{\"scans\": [\"file:///a.ormivale\"], \"x\": " + std::string(100'000, '[') +
                             std::string(100'000, ']') + "}";
    // The last case mixes bad entries with a good one: a number, null, text without a scheme, an
    // http URL and a percent escape cut short are skipped one by one, and the repeated good entry
    // is listed once.
    const struct {
        std::string contents;
        std::vector<std::string> expected;
    } cases[] = {
        {deep, {}},
        {"{\"scans\": [\"file:///a.ormivale\"], \"x\": [[[[{}]]]]}", {"/a.ormivale"}},
        {"", {}},
        {"{ damaged", {}},
        {"[\"file:///a.ormivale\"]", {}},
        {"{\"scans\": \"file:///a.ormivale\"}", {}},
        {"{\"scans\": [1, null, \"relative\", \"http://x/y\", \"file:///a%2\", \"file:///a.ormivale\", \"file:///a.ormivale\"]}",
         {"/a.ormivale"}},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        folder.writeFile("saved-scans.json", c.contents);
        // The message is cut to 80 characters because the deeply nested case is over 200,000 long.
        EXPECT_EQ(paths(SavedScanList(folder / "saved-scans.json").files()), c.expected) << c.contents.substr(0, 80);
    }
}

TEST(SavedScanList, ReplacesADamagedListWhenRecording) {
    TemporaryFolder folder;
    folder.writeFile("saved-scans.json", "{ damaged");
    const SavedScanList list(folder / "saved-scans.json");
    ASSERT_TRUE(list.record(URL::fileURL("/a.ormivale")));
    EXPECT_EQ(paths(list.files()), std::vector<std::string>{"/a.ormivale"});
}

TEST(SavedScanList, ReportsAFolderItCannotWrite) {
    TemporaryFolder folder;
    // A plain file stands where the list's folder would have to be, so creating the folder fails
    // whatever rights the test runs with.
    folder.writeFile("not-a-folder", "x");
    const SavedScanList list(folder / "not-a-folder/saved-scans.json");
    const auto recorded = list.record(URL::fileURL("/a.ormivale"));
    ASSERT_FALSE(recorded);
    EXPECT_FALSE(recorded.error().description().empty());
}

TEST(SavedScanList, LivesInTheDataFolder) {
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // Copied because `setenv` and `unsetenv` may invalidate what `getenv` returned. Afterwards the
    // old pointers are just compared with null, which tells an unset variable from an empty one.
    const std::string keptData = savedData ? savedData : "";
    const std::string keptHome = savedHome ? savedHome : "";
    const struct {
        const char* data; // nullptr: unset
        const char* home;
        const char* expected;
    } cases[] = {
        {"/xdg/data", "/home/u", "/xdg/data/ormivale/saved-scans.json"},
        {nullptr, "/home/u", "/home/u/.local/share/ormivale/saved-scans.json"},
        {"", "/home/u", "/home/u/.local/share/ormivale/saved-scans.json"},
        {"relative/data", "/home/u", "/home/u/.local/share/ormivale/saved-scans.json"},
    };
    for (const auto& c : cases) {
        if (c.data) {
            setenv("XDG_DATA_HOME", c.data, 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        setenv("HOME", c.home, 1);
        // EXPECT carries on after a mismatch, so the restoring code below still runs. An ASSERT
        // would return here and leave the changed environment to later tests.
        EXPECT_EQ(SavedScanList::defaultFilePath(), std::optional<std::string>(c.expected)) << (c.data ? c.data : "unset");
    }
    if (savedData) {
        setenv("XDG_DATA_HOME", keptData.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    if (savedHome) {
        setenv("HOME", keptHome.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

} // namespace
} // namespace ormivale
