/*
 * Checks the compare_scans tool from saved files to the exact text it answers. Each test builds
 * two small trees, saves them through the fixture with an older and a newer date, and passes the
 * paths to one ScanTools. That object keeps scans and the last comparison between calls, and its
 * readCount and comparisonCount show when work was reused. The tests of this reuse therefore
 * depend on the order of their calls.
 */
#include "OrmivaleMCP/Tools/ScanTools.hpp"
#include "ScanFixtures.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

namespace ormivale::testing {
namespace {

using JSON = nlohmann::json;

// These must be the texts that olderScanDate() and newerScanDate() format to, since the expected
// answers are compared character by character.
const std::string olderDate = "Mar 14, 2026 at 9:26 AM";
const std::string newerDate = "Mar 21, 2026 at 3:26 PM";

struct CompareFixture : ::testing::Test {
    TemporaryFolder files;
    ScanTools tools{[] { return true; }, [] { return std::vector<URL>{}; }};

    // Saving under a name already used replaces that file at the same path, which the reuse test
    // below needs to change a scan between two calls.
    std::string saved(const std::string& name, const FileNode& root, std::chrono::system_clock::time_point date) {
        const std::string path = files / name;
        save(root, path, date);
        return path;
    }
    // An unknown tool gives an empty optional. That fails the test here, and value_or then
    // supplies an empty result so the caller can go on without reading a missing value.
    ToolResult compare(JSON arguments) {
        const auto result = tools.call("compare_scans", arguments);
        EXPECT_TRUE(result.has_value());
        return result.value_or(ToolResult{});
    }
};

// The older scan holds 6 GB and 1,000 bytes, the newer 11 GB and 2,005 bytes, hence the growth of
// 5 GB. The summary agrees: 3 GB new plus 6 GB grown less 4 GB gone.
TEST_F(CompareFixture, ListsTheLargestChangesWithRemovedFilesAmongThem) {
    const std::string older = saved("older.ormivale",
                                    scanOf("/data/P", {file("g1", 1 * GB), file("g2", 1 * GB), file("r", 4 * GB),
                                                       folder("Locked", {}, true), folder("Gone", {file("old", 1000)})}),
                                    olderScanDate());
    const std::string newer = saved("newer.ormivale",
                                    scanOf("/data/P", {file("g1", 6 * GB), file("g2", 2 * GB), file("n", 3 * GB),
                                                       folder("Locked", {file("now readable", 5)}),
                                                       folder("Fresh", {file("f", 2'000)})}),
                                    newerScanDate());
    const std::string header = "/data/P · 11 GB · 7 items · scanned " + newerDate;
    // The new files are n and Fresh/f. Locked/now readable isn't counted, because the older scan
    // couldn't read Locked and so can't tell whether the file was there; counting it would make
    // this 3 new files. The files that went are r and Gone/old.
    const std::string summary =
        "Across the whole scan:\n"
        "- 2 new files, 3 GB\n"
        "- 2 files grew, by 6 GB\n"
        "- 0 files shrank, by Zero KB\n"
        "- 2 files went, 4 GB";
    // A null folder or limit is left out of the call. The summary is the same in every case
    // because it covers the whole scan even when a folder is named, while the list of files is
    // narrowed to that folder. For Locked the list is dropped too, since its changes are unknown.
    const struct {
        const char* name;
        JSON folder;
        JSON limit;
        std::string expected;
    } cases[] = {
        {"a limit of 3", nullptr, 3,
         header + "\nIt grew by 5 GB since the scan of " + olderDate + ".\n" + summary +
             "\nFiles that changed the most:\n"
             "1. /data/P/g1 · +5 GB, now 6 GB\n"
             "2. /data/P/r · removed, 4 GB\n"
             "3. /data/P/n · new, 3 GB"},
        {"the default limit", nullptr, nullptr,
         header + "\nIt grew by 5 GB since the scan of " + olderDate + ".\n" + summary +
             "\nFiles that changed the most:\n"
             "1. /data/P/g1 · +5 GB, now 6 GB\n"
             "2. /data/P/r · removed, 4 GB\n"
             "3. /data/P/n · new, 3 GB\n"
             "4. /data/P/g2 · +1 GB, now 2 GB\n"
             "5. /data/P/Fresh/f · new, 2 KB\n"
             "6. /data/P/Gone/old · removed, 1 KB"},
        {"a folder the older scan lacks", "Fresh", nullptr,
         "/data/P/Fresh · 2 KB · 1 item · scanned " + newerDate +
             "\nThe earlier scan doesn’t have this folder, so all of it is new since the scan of " + olderDate + ".\n" +
             summary + "\nFiles that changed the most:\n1. /data/P/Fresh/f · new, 2 KB"},
        {"a folder one scan could not read", "Locked", nullptr,
         "/data/P/Locked · 5 bytes · 1 item · scanned " + newerDate +
             "\nOne of the scans couldn’t read this folder, so how it changed is unknown.\n" + summary},
        {"a file that grew", "g2", nullptr,
         "/data/P/g2 · 2 GB · scanned " + newerDate + "\nIt grew by 1 GB since the scan of " + olderDate + ".\n" +
             summary + "\nFiles that changed the most:\n1. /data/P/g2 · +1 GB, now 2 GB"},
    };
    for (const auto& c : cases) {
        JSON arguments{{"older", older}, {"newer", newer}};
        if (!c.folder.is_null()) arguments["folder"] = c.folder;
        if (!c.limit.is_null()) arguments["limit"] = c.limit;
        const ToolResult result = compare(arguments);
        EXPECT_FALSE(result.isError) << c.name;
        EXPECT_EQ(result.text, c.expected) << c.name;
    }
    // Five calls name the same two files, so a count above 2 would mean that a scan was read
    // again.
    EXPECT_EQ(tools.readCount(), 2u) << "both scans stay in the cache";
}

// With nothing changed, the answer ends after the summary: the heading for changed files must not
// appear over an empty list.
TEST_F(CompareFixture, ComparesAScanWithItself) {
    const std::string path = saved("same.ormivale", scanOf("/data/S", {file("a", 10)}), olderScanDate());
    EXPECT_EQ(compare({{"older", path}, {"newer", path}}).text,
              "/data/S · 10 bytes · 1 item · scanned " + olderDate + "\nIt’s the same size since the scan of " + olderDate +
                  ".\nAcross the whole scan:\n- 0 new files, Zero KB\n- 0 files grew, by Zero KB\n"
                  "- 0 files shrank, by Zero KB\n- 0 files went, Zero KB");
}

// Both grown (1 GB to 3 GB) and removed (2 GB to nothing) change by exactly 2 GB, so size alone
// can't order them. The limit of 2 keeps the 1 byte change of tiny out of the list, though it
// still shows in the summary and makes the total shrink by 1 byte.
TEST_F(CompareFixture, ListsAGrownFileBeforeARemovedFileOfTheSameSize) {
    const std::string older = saved(
        "o.ormivale", scanOf("/data/T", {file("grown", 1 * GB), file("removed", 2 * GB), file("tiny", 2)}), olderScanDate());
    const std::string newer = saved("n.ormivale", scanOf("/data/T", {file("grown", 3 * GB), file("tiny", 1)}), newerScanDate());
    const ToolResult result = compare({{"older", older}, {"newer", newer}, {"limit", 2}});
    EXPECT_EQ(result.text, "/data/T · 3 GB · 2 items · scanned " + newerDate + "\nIt shrank by 1 byte since the scan of " +
                               olderDate +
                               ".\nAcross the whole scan:\n- 0 new files, Zero KB\n- 1 file grew, by 2 GB\n"
                               "- 1 file shrank, by 1 byte\n- 1 file went, 2 GB\nFiles that changed the most:\n"
                               "1. /data/T/grown · +2 GB, now 3 GB\n2. /data/T/removed · removed, 2 GB");
}

// x is matched by its path below each root, so it counts as grown from 1 GB to 2 GB and not as one
// file gone and another new. The lost 1 GB of gone cancels that growth, which is why the totals
// are equal. Listed paths use the newer root.
TEST_F(CompareFixture, SaysWhenTheScansAreOfDifferentFolders) {
    const std::string older = saved("a.ormivale", scanOf("/data/A", {file("x", 1 * GB), file("gone", 1 * GB)}), olderScanDate());
    const std::string newer = saved("b.ormivale", scanOf("/data/B", {file("x", 2 * GB)}), newerScanDate());
    EXPECT_EQ(compare({{"older", older}, {"newer", newer}}).text,
              "/data/B · 2 GB · 1 item · scanned " + newerDate + "\nIt’s the same size since the scan of " + olderDate +
                  ".\nThe scans are of different folders, /data/A and /data/B, so items are matched by their path inside "
                  "each.\nAcross the whole scan:\n- 0 new files, Zero KB\n- 1 file grew, by 1 GB\n"
                  "- 0 files shrank, by Zero KB\n- 1 file went, 1 GB\nFiles that changed the most:\n"
                  "1. /data/B/x · +1 GB, now 2 GB");
}

TEST_F(CompareFixture, ComparesAPairAgainOnlyWhenOneOfItsFilesChanged) {
    const std::string older = saved("older.ormivale", scanOf("/data/Q", {file("a", 1 * GB), file("b", 2)}), olderScanDate());
    const std::string newer = saved("newer.ormivale", scanOf("/data/Q", {file("a", 3 * GB)}), newerScanDate());
    const std::string other = saved("other.ormivale", scanOf("/data/Q", {file("c", 5)}), olderScanDate());
    const JSON pair{{"older", older}, {"newer", newer}};
    const std::string firstAnswer = compare(pair).text;
    // Changes only the file's times and leaves its contents alone. The lambda returns void because
    // ASSERT_EQ leaves its function with a plain return.
    const auto touch = [](const std::string& path, int64_t seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    };
    // The steps build on each other: comparisons is the running total since the fixture was made,
    // not the number for one step, and a file changed by one step stays changed for the next.
    // Moving or removing a step shifts the totals after it.
    const struct {
        const char* name;
        std::function<void()> before;
        JSON arguments;
        size_t comparisons;
        std::string answerStart;
    } steps[] = {
        {"the same call", [] {}, pair, 1, firstAnswer},
        {"another folder and limit of the same pair", [] {}, {{"older", older}, {"newer", newer}, {"folder", "a"}, {"limit", 1}},
         1, "/data/Q/a · 3 GB · scanned " + newerDate + "\nIt grew by 2 GB"},
        {"the newer file saved anew", [&] { saved("newer.ormivale", scanOf("/data/Q", {file("a", 4 * GB)}), newerScanDate()); },
         pair, 2, "/data/Q · 4 GB · 1 item · scanned " + newerDate + "\nIt grew by 3 GB"},
        {"the older file touched", [&] { touch(older, 1'700'000'000); }, pair, 3, "/data/Q · 4 GB"},
        {"unchanged again", [] {}, pair, 3, "/data/Q · 4 GB"},
        {"another pair", [] {}, {{"older", other}, {"newer", newer}}, 4, "/data/Q · 4 GB"},
        {"the first pair after another: only the last comparison is kept", [] {}, pair, 5, "/data/Q · 4 GB"},
    };
    // Only the start of each answer is compared, enough to tell an old result from a new one.
    // After the newer file is saved anew, a goes from 1 GB to 4 GB, so an answer still saying 2 GB
    // would come from the old comparison.
    for (const auto& step : steps) {
        step.before();
        const ToolResult result = compare(step.arguments);
        EXPECT_FALSE(result.isError) << step.name;
        EXPECT_TRUE(result.text.starts_with(step.answerStart)) << step.name << ": " << result.text;
        EXPECT_EQ(tools.comparisonCount(), step.comparisons) << step.name;
    }
}

// Here no other comparison replaces the first one. Reading a third scan alone is enough to push
// one of the pair out of the cache, so the same pair has to be compared a second time.
TEST_F(CompareFixture, DropsTheComparisonWithTheScansItCompares) {
    const std::string older = saved("older.ormivale", scanOf("/data/R", {file("a", 1)}), olderScanDate());
    const std::string newer = saved("newer.ormivale", scanOf("/data/R", {file("a", 2)}), newerScanDate());
    const std::string third = saved("third.ormivale", scanOf("/data/R", {file("c", 3)}), olderScanDate());
    const JSON pair{{"older", older}, {"newer", newer}};
    compare(pair);
    // This call must succeed, since a third scan that failed to load would push nothing out and
    // the final count would mean nothing.
    ASSERT_FALSE(tools.call("list_folder", JSON{{"scan", third}})->isError);
    EXPECT_EQ(tools.readCount(), 3u);
    compare(pair);
    EXPECT_EQ(tools.comparisonCount(), 2u) << "a scan left the cache, and with it the comparison that held its tree";
}

// Each case is wrong in a way that shows which argument is looked at first. In the first one both
// are bad, yet only the missing older file is reported, so older is opened before the type of
// newer is checked. The folder comes last because it is looked up only once both scans are there.
TEST_F(CompareFixture, ReportsArgumentsInOrderOlderNewerFolder) {
    const std::string good = saved("good.ormivale", scanOf("/data/G", {file("x", 1)}), olderScanDate());
    const std::string missing = files / "missing.ormivale";
    // The text names the path and not the argument, so a missing older and a missing newer file
    // give the same message.
    const std::string noSuchFile = "There’s no saved scan at " + missing + ". find_saved_scans lists the ones on this computer.";
    const struct {
        JSON arguments;
        std::string expected;
    } cases[] = {
        {{{"older", missing}, {"newer", 7}}, noSuchFile},
        {JSON::object(), "Give older the path of a saved scan, a .ormivale file. find_saved_scans lists them."},
        {{{"older", good}}, "Give newer the path of a saved scan, a .ormivale file. find_saved_scans lists them."},
        {{{"older", good}, {"newer", missing}}, noSuchFile},
        {{{"older", good}, {"newer", good}, {"folder", "nothing"}},
         "nothing isn’t in the scan of /data/G. list_folder shows what the scan holds."},
    };
    for (const auto& c : cases) {
        const ToolResult result = compare(c.arguments);
        EXPECT_TRUE(result.isError) << c.arguments;
        EXPECT_EQ(result.text, c.expected) << c.arguments;
    }
}

} // namespace
} // namespace ormivale::testing
