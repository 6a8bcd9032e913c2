/*
 * Checks the tools that answer questions about one saved scan: list_folder, largest_files and
 * space_by_kind. The fixture saves the same small tree before each test, and the tests call a tool
 * by name with JSON arguments and compare the whole answer, so wording, order and rounding all
 * count. They cover limits and folder paths of many shapes as well as files that aren't scans. The
 * last test needs no saved file and calls the text helpers of ScanTools directly.
 */
#include "OrmivaleMCP/Tools/ScanTools.hpp"
#include "ScanFixtures.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace ormivale::testing {
namespace {

using JSON = nlohmann::json;

// /data/Projects as a person might have it: a folder of films, a photo library, a note and a folder the
// scan could not read.
FileNode projects() {
    // The sizes add up to 6,300,001,000 bytes, written as 6.3 GB, and the tree has 10 items below
    // its root, folders included. Most expected texts in these tests derive from these numbers, so
    // a change here alters them too.
    return scanOf("/data/Projects", {
        folder("Movies", {file("a.mov", 5'000'000'000), file("b.mov", 1'000'000'000), folder("Empty", {file("zero.txt", 0)})}),
        folder("Library.photoslibrary", {folder("originals", {file("photo", 300'000'000)})}),
        file("notes.txt", 1'000),
        folder("Locked", {}, true),
    });
}

// The order of the members matters: scanPath is built from files, and members are initialized in
// the order they are declared. Each test gets a new fixture, so readCount starts again from zero.
struct ToolsFixture : ::testing::Test {
    TemporaryFolder files;
    std::string scanPath = files / "projects.ormivale";
    ScanTools tools{[] { return true; }, [] { return std::vector<URL>{}; }};

    void SetUp() override { save(projects(), scanPath, newerScanDate()); }

    ToolResult call(const std::string& name, JSON arguments) {
        const auto result = tools.call(name, arguments);
        EXPECT_TRUE(result.has_value()) << name;
        return result.value_or(ToolResult{});
    }
};

const std::string projectsHeader =
    "/data/Projects · 6.3 GB · 10 items · scanned Mar 21, 2026 at 3:26 PM\n"
    "Ormivale couldn’t read 1 folder in it, so their contents aren’t counted.";

TEST_F(ToolsFixture, ListsAFolderLargestFirst) {
    // The library is a folder on disk but is listed like a single file, with no slash and no item
    // count, and its kind is Images. Movies counts 4 items because Empty and the file inside it
    // are included.
    const std::string rows[] = {
        "- Movies/ · 6 GB · 4 items · Video",
        "- Library.photoslibrary · 300 MB · Images",
        "- notes.txt · 1 KB · Documents",
        "- Locked/ · Zero KB · 0 items · Other · couldn’t be read",
    };
    // A limit is brought into range and never refused. Zero and -7 become 1, 3.0 counts as 3, and
    // 1e300 and the largest unsigned number must not wrap round to something small. 2.5 and the
    // text "1" aren't whole numbers, so the default applies, which is large enough for all four
    // rows. The closing line adds up what was left out: with a limit of 2 that is notes.txt and
    // Locked, 1 KB.
    const struct {
        const char* name;
        JSON limit; // null: left out
        std::string expected;
    } cases[] = {
        {"default", nullptr, projectsHeader + "\n" + rows[0] + "\n" + rows[1] + "\n" + rows[2] + "\n" + rows[3]},
        {"exactly as many as the children", 4, projectsHeader + "\n" + rows[0] + "\n" + rows[1] + "\n" + rows[2] + "\n" + rows[3]},
        {"two", 2, projectsHeader + "\n" + rows[0] + "\n" + rows[1] + "\n…and 2 smaller items, 1 KB in all."},
        {"zero lists one", 0, projectsHeader + "\n" + rows[0] + "\n…and 3 smaller items, 300 MB in all."},
        {"negative lists one", -7, projectsHeader + "\n" + rows[0] + "\n…and 3 smaller items, 300 MB in all."},
        {"a whole number with a fraction part", 3.0, projectsHeader + "\n" + rows[0] + "\n" + rows[1] + "\n" + rows[2] + "\n…and 1 smaller item, Zero KB in all."},
        {"huge", 1e300, projectsHeader + "\n" + rows[0] + "\n" + rows[1] + "\n" + rows[2] + "\n" + rows[3]},
        {"largest unsigned", JSON(18446744073709551615ull), projectsHeader + "\n" + rows[0] + "\n" + rows[1] + "\n" + rows[2] + "\n" + rows[3]},
        {"a fraction takes the default", 2.5, projectsHeader + "\n" + rows[0] + "\n" + rows[1] + "\n" + rows[2] + "\n" + rows[3]},
        {"a text takes the default", "1", projectsHeader + "\n" + rows[0] + "\n" + rows[1] + "\n" + rows[2] + "\n" + rows[3]},
    };
    for (const auto& c : cases) {
        // The extra argument shows that a name the tool doesn't know causes no error.
        JSON arguments{{"scan", scanPath}, {"unknown", "ignored"}};
        if (!c.limit.is_null()) arguments["limit"] = c.limit;
        const ToolResult result = call("list_folder", arguments);
        EXPECT_FALSE(result.isError) << c.name;
        EXPECT_EQ(result.text, c.expected) << c.name;
    }
}

// A folder may be given relative to the scan's root or as a full path, and both are reduced to the
// same place by text alone. In /data/Projects/./Empty/../Movies the Empty step is dropped even
// though Projects has no such child. An empty text or a number means the root, and names must
// match in case.
TEST_F(ToolsFixture, ResolvesTheFolderInsideTheScan) {
    const std::string movies =
        "/data/Projects/Movies · 6 GB · 4 items · scanned Mar 21, 2026 at 3:26 PM\n"
        "- a.mov · 5 GB · Video\n"
        "…and 2 smaller items, 1 GB in all.";
    // ../Projects2 leads to /data/Projects2, which begins with the same letters as the root but
    // lies outside it, so comparing bare prefixes would not be enough. A file can be named too and
    // gives a header with no rows. A library named directly does show its contents.
    const struct {
        JSON folder;
        std::string expected;
        bool isError;
    } cases[] = {
        {"Movies", movies, false},
        {"Movies/", movies, false},
        {"/data/Projects/Movies", movies, false},
        {"/data/Projects/./Empty/../Movies", movies, false},
        {"./Movies", movies, false},
        {"", projectsHeader + "\n- Movies/ · 6 GB · 4 items · Video\n…and 3 smaller items, 300 MB in all.", false},
        {5, projectsHeader + "\n- Movies/ · 6 GB · 4 items · Video\n…and 3 smaller items, 300 MB in all.", false},
        {"Movies/a.mov", "/data/Projects/Movies/a.mov · 5 GB · scanned Mar 21, 2026 at 3:26 PM", false},
        {"Library.photoslibrary", "/data/Projects/Library.photoslibrary · 300 MB · 2 items · scanned Mar 21, 2026 at 3:26 PM\n- originals/ · 300 MB · 1 item · Images", false},
        {"/", "/ isn’t in the scan of /data/Projects. list_folder shows what the scan holds.", true},
        {"/data", "/data isn’t in the scan of /data/Projects. list_folder shows what the scan holds.", true},
        {"movies", "movies isn’t in the scan of /data/Projects. list_folder shows what the scan holds.", true},
        {"../Projects2", "../Projects2 isn’t in the scan of /data/Projects. list_folder shows what the scan holds.", true},
    };
    for (const auto& c : cases) {
        // The limit of 1 keeps the answers short. For Movies it leaves out b.mov and Empty,
        // together 1 GB.
        const ToolResult result = call("list_folder", {{"scan", scanPath}, {"folder", c.folder}, {"limit", 1}});
        EXPECT_EQ(result.isError, c.isError) << c.folder;
        EXPECT_EQ(result.text, c.expected) << c.folder;
    }
}

// A library counts as one file, so the photo inside it isn't listed by its own path, even when the
// library is the folder asked about. zero.txt is left out because it takes no space, and a folder
// with nothing else gets a sentence in place of the list.
TEST_F(ToolsFixture, ListsTheLargestFilesAtAnyDepth) {
    const struct {
        JSON folder;
        JSON limit;
        std::string expected;
    } cases[] = {
        {nullptr, nullptr,
         projectsHeader + "\nLargest files, at any depth:\n"
                          "1. /data/Projects/Movies/a.mov · 5 GB · Video\n"
                          "2. /data/Projects/Movies/b.mov · 1 GB · Video\n"
                          "3. /data/Projects/Library.photoslibrary · 300 MB · Images\n"
                          "4. /data/Projects/notes.txt · 1 KB · Documents"},
        {nullptr, 2,
         projectsHeader + "\nLargest files, at any depth:\n"
                          "1. /data/Projects/Movies/a.mov · 5 GB · Video\n"
                          "2. /data/Projects/Movies/b.mov · 1 GB · Video"},
        {"Library.photoslibrary", nullptr,
         "/data/Projects/Library.photoslibrary · 300 MB · 2 items · scanned Mar 21, 2026 at 3:26 PM\nLargest files, at any depth:\n"
         "1. /data/Projects/Library.photoslibrary · 300 MB · Images"},
        {"Movies/Empty", nullptr,
         "/data/Projects/Movies/Empty · Zero KB · 1 item · scanned Mar 21, 2026 at 3:26 PM\nIt holds no files that take up space."},
        {"Locked", nullptr,
         "/data/Projects/Locked · Zero KB · 0 items · scanned Mar 21, 2026 at 3:26 PM\n"
         "Ormivale couldn’t read 1 folder in it, so their contents aren’t counted.\nIt holds no files that take up space."},
    };
    for (const auto& c : cases) {
        JSON arguments{{"scan", scanPath}};
        if (!c.folder.is_null()) arguments["folder"] = c.folder;
        if (!c.limit.is_null()) arguments["limit"] = c.limit;
        const ToolResult result = call("largest_files", arguments);
        EXPECT_FALSE(result.isError) << arguments;
        EXPECT_EQ(result.text, c.expected) << arguments;
    }
}

// Shares are of the folder's total and rounded: 6 of 6.3 GB is 95.2%, written 95%, and 300 MB is
// 4.8%, written 5%. Kinds that take no space are left out, so Locked adds no row for Other, and a
// folder with only an empty file gets the heading alone.
TEST_F(ToolsFixture, AddsUpSpaceByKind) {
    EXPECT_EQ(call("space_by_kind", {{"scan", scanPath}}).text,
              projectsHeader + "\nSpace by kind, largest first:\n"
                               "- Video · 6 GB · 95%\n"
                               "- Images · 300 MB · 5%\n"
                               "- Documents · 1 KB · 0%");
    EXPECT_EQ(call("space_by_kind", {{"scan", scanPath}, {"folder", "Movies/Empty"}}).text,
              "/data/Projects/Movies/Empty · Zero KB · 1 item · scanned Mar 21, 2026 at 3:26 PM\nSpace by kind, largest first:");
}

TEST_F(ToolsFixture, SaysWhatIsWrongWithAScanArgument) {
    files.makeFolder("a folder.ormivale");
    files.writeFile("notes.ormivale", "just text");
    // Opening a pipe for reading normally waits until something opens it for writing. Without a
    // check of the file type first, this case could hang the test.
    ASSERT_EQ(mkfifo((files / "pipe.ormivale").c_str(), 0600), 0);
    const std::string notSaved = ": The file isn’t a scan saved by Ormivale. Choose a file you saved with Save Scan.";
    const std::string give = "Give scan the path of a saved scan, a .ormivale file. find_saved_scans lists them.";
    // The cases run from arguments with no usable path, through a path with no file, to things
    // that exist but aren't scans. /dev/zero never ends, so reading it to its end would never
    // finish.
    const struct {
        JSON scan; // null: left out
        std::string expected;
    } cases[] = {
        {nullptr, give},
        {"", give},
        {42, give},
        {JSON::array({scanPath}), give},
        {files / "missing.ormivale",
         "There’s no saved scan at " + files / "missing.ormivale" + ". find_saved_scans lists the ones on this computer."},
        {files / "a folder.ormivale", "Ormivale can’t read " + files / "a folder.ormivale" + notSaved},
        {files / "notes.ormivale", "Ormivale can’t read " + files / "notes.ormivale" + notSaved},
        {files / "pipe.ormivale", "Ormivale can’t read " + files / "pipe.ormivale" + notSaved},
        {"/dev/zero", "Ormivale can’t read /dev/zero" + notSaved},
    };
    for (const auto& c : cases) {
        for (const char* tool : {"list_folder", "largest_files", "space_by_kind"}) {
            JSON arguments = JSON::object();
            if (!c.scan.is_null()) arguments["scan"] = c.scan;
            const ToolResult result = call(tool, arguments);
            EXPECT_TRUE(result.isError) << tool << " " << c.scan;
            EXPECT_EQ(result.text, c.expected) << tool << " " << c.scan;
        }
    }
    // The count is 3 and not 1 because a failed read isn't kept: each tool tries the text file
    // anew.
    EXPECT_EQ(tools.readCount(), 3u) << "only the text file reaches the reader, once for each tool";
}

// The scan has no date, so the header leaves out the scanned part. The 1,500 bytes are rounded up
// to 2 KB, and the header of a file has no item count.
TEST(FolderToolTexts, WritesHeadersAndCountsInEnglish) {
    const FileNode undated = scanOf("/data/Undated", {file("a.txt", 1'500)});
    EXPECT_EQ(ScanTools::header(undated, undated), "/data/Undated · 2 KB · 1 item");
    EXPECT_EQ(ScanTools::header(undated.children()[0], undated), "/data/Undated/a.txt · 2 KB");

    // Only 1 takes the singular. The last value is the largest a uint64_t can hold, which a signed
    // conversion on the way would turn into -1.
    const struct {
        uint64_t count;
        const char* expected;
    } counts[] = {{0, "0 items"}, {1, "1 item"}, {2, "2 items"}, {999, "999 items"}, {1'000, "1,000 items"},
                  {1'234'567, "1,234,567 items"}, {18'446'744'073'709'551'615ull, "18,446,744,073,709,551,615 items"}};
    for (const auto& c : counts) EXPECT_EQ(ScanTools::count(c.count, "item"), c.expected);

    // Halves round up: 1 of 200 is 0.5% and gives 1%, while 1 of 201 falls just below and gives
    // 0%. A whole of zero must not divide by zero; the results are those of a whole of 1. With
    // INT64_MAX, multiplying by 100 first in 64 bits would overflow.
    const struct {
        int64_t part, whole;
        const char* expected;
    } shares[] = {{1, 2, "50%"}, {1, 3, "33%"}, {2, 3, "67%"}, {1, 200, "1%"}, {1, 201, "0%"}, {5, 0, "500%"},
                  {INT64_MAX, INT64_MAX, "100%"}, {0, 0, "0%"}};
    for (const auto& s : shares) EXPECT_EQ(ScanTools::percentText(s.part, s.whole), s.expected) << s.part << "/" << s.whole;

    // The seconds are counted from the start of 1970 in UTC, and the expected texts are UTC times:
    // 1773446400 is midnight, and 33,960 seconds later it is 9:26. Midnight and noon are both
    // written as 12, with AM and PM telling them apart.
    const auto at = [](int64_t seconds) { return std::chrono::system_clock::time_point(std::chrono::seconds(seconds)); };
    EXPECT_EQ(ScanTools::format(at(1773480360)), "Mar 14, 2026 at 9:26 AM");
    EXPECT_EQ(ScanTools::format(at(1773446400)), "Mar 14, 2026 at 12:00 AM");
    EXPECT_EQ(ScanTools::format(at(1773489600)), "Mar 14, 2026 at 12:00 PM");
    EXPECT_EQ(ScanTools::format(at(1773532740)), "Mar 14, 2026 at 11:59 PM");
}

} // namespace
} // namespace ormivale::testing
