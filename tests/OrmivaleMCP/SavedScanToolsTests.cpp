/*
 * Calls ScanTools in the test's own process and checks the text of its answers. Each ScanTools
 * gets two callbacks: a gate that says whether scans may be read, and a finder that returns the
 * saved scans. A test therefore decides both itself. Most scans are real files that the fixtures
 * save into a temporary folder, and a tool call then names them in its JSON arguments. The count
 * of file reads shows what came from the cache and what was refused early. Expected times are
 * written in UTC, so the process has to run in that zone.
 */
#include "OrmivaleMCP/Tools/ScanTools.hpp"
#include "ScanFixtures.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace ormivale::testing {
namespace {

using JSON = nlohmann::json;

// Sets the access time and the modification time, in that order, to whole seconds. A failed
// assertion leaves only this helper, so the calling test goes on.
void setModificationTime(const std::string& path, int64_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST(FindSavedScans, ListsTheNewestFiftyWithWhenEachWasSaved) {
    TemporaryFolder files;
    std::vector<URL> found;
    // Found oldest first; one of them is gone by the time it is listed, one shares a date.
    for (int index = 0; index < 52; ++index) {
        // Scan 0 is saved at 9:26 and each later one a minute after, so scan 50 gets 10:16. The
        // contents are no valid scan, which shows that listing needs only the path and the date.
        const std::string path = files / ("scan " + std::to_string(index) + ".ormivale");
        files.writeFile("scan " + std::to_string(index) + ".ormivale", "not even read");
        setModificationTime(path, 1773480360 + 60 * index);
        found.push_back(URL::fileURL(path));
    }
    // Moves scan 51 back one minute onto scan 50's date, which makes the only tie in the list.
    setModificationTime(files / "scan 51.ormivale", 1773480360 + 60 * 50);
    found.push_back(URL::fileURL(files / "gone.ormivale"));

    ScanTools tools([] { return true; }, [&] { return found; });
    // An argument the tool doesn't know must not turn the call into an error.
    const auto result = tools.call("find_saved_scans", JSON{{"ignored", true}});
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->isError);

    std::string expected = "Saved scans, newest first:";
    // Scans 50 and 51 share a date and keep the finder's order.
    for (const int index : {50, 51}) {
        expected += "\n- " + files / ("scan " + std::to_string(index) + ".ormivale") + ", saved Mar 14, 2026 at 10:16 AM";
    }
    for (int index = 49; index >= 2; --index) {
        // Counts minutes from 9:00. Scan 49 gives 75, which is 10:15; scan 34 gives 60, which is
        // 10:00 and needs the added zero; scan 2 gives 28, which is 9:28.
        const int minute = 26 + index;
        const std::string time = std::to_string(9 + minute / 60) + ":" + (minute % 60 < 10 ? "0" : "") + std::to_string(minute % 60);
        expected += "\n- " + files / ("scan " + std::to_string(index) + ".ormivale") + ", saved Mar 14, 2026 at " + time + " AM";
    }
    // Of the 53 found, the missing file isn't counted. That leaves 52, of which 50 are listed and
    // scans 1 and 0 are the two older ones.
    expected += "\n…and 2 older ones.";
    EXPECT_EQ(result->text, expected);
}

TEST(FindSavedScans, SaysHowToSaveOneWhenThereAreNone) {
    // A finder that returns nothing and one that returns only a file that is gone must lead to the
    // same advice, so the list is judged after missing files are dropped.
    const std::vector<std::vector<URL>> finds = {{}, {URL::fileURL("/nowhere/x.ormivale")}};
    for (const auto& find : finds) {
        ScanTools tools([] { return true; }, [&] { return find; });
        const auto result = tools.call("find_saved_scans", JSON::object());
        ASSERT_TRUE(result.has_value());
        EXPECT_FALSE(result->isError);
        EXPECT_EQ(result->text, "Ormivale finds no saved scans on this computer. In Ormivale, scan a folder and choose "
                                "File > Save Scan…, then ask again.");
    }
}

TEST(ToolDispatch, AsksTheGateBeforeTouchingAnything) {
    int asked = 0;
    int searched = 0;
    bool allowed = false;
    ScanTools tools([&] { ++asked; return allowed; }, [&] { ++searched; return std::vector<URL>{}; });
    // Holds the path arguments of all five tools at once, and none of the files exist. A tool that
    // looked at its arguments before the gate would answer with another error than the refusal.
    const JSON arguments{{"scan", "/nowhere.ormivale"}, {"older", "/a"}, {"newer", "/b"}};
    for (const char* name : {"find_saved_scans", "list_folder", "largest_files", "space_by_kind", "compare_scans"}) {
        const auto refused = tools.call(name, arguments);
        ASSERT_TRUE(refused.has_value()) << name;
        EXPECT_TRUE(refused->isError) << name;
        EXPECT_TRUE(refused->text.starts_with("Ormivale doesn’t let AI assistants read its scans.")) << name;
    }
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(searched, 0);
    // Names have to match exactly: a capital letter, an empty name, a protocol method and a
    // trailing space all give no result at all, which differs from a result marked as an error.
    for (const char* name : {"List_folder", "", "tools/list", "find_saved_scans "}) {
        EXPECT_FALSE(tools.call(name, arguments).has_value()) << name;
    }
    EXPECT_EQ(asked, 5) << "an unknown tool never asks the gate";
    // The gate captured this variable by reference and is asked again on each known call, so the
    // same ScanTools obeys the change at once.
    allowed = true;
    EXPECT_FALSE(tools.call("find_saved_scans", arguments)->isError);
    EXPECT_EQ(searched, 1);
}

// Gives each test its own folder and its own ScanTools, so readCount starts at zero every time.
// The gate is open and the finder empty, since these tests name their scans by path.
struct CacheFixture : ::testing::Test {
    TemporaryFolder files;
    ScanTools tools{[] { return true; }, [] { return std::vector<URL>{}; }};

    // Saving again under the same name replaces the file. The size of the one file inside shows up
    // as the scan's total, which tells an old tree from a new one.
    std::string saved(const std::string& name, int64_t size) {
        save(scanOf("/data/" + name, {file("f", size)}), files / name, olderScanDate());
        return files / name;
    }
    std::string list(const std::string& scan) {
        const auto result = tools.call("list_folder", JSON{{"scan", scan}});
        // An assertion that returns early isn't possible in a function with a return value, so a
        // failure is noted here and the text, or an empty string, still goes back to the caller.
        EXPECT_TRUE(result.has_value() && !result->isError) << scan;
        return result ? result->text : std::string();
    }
};

TEST_F(CacheFixture, ReadsAnUnchangedScanOnce) {
    const std::string path = saved("one.ormivale", 10);
    list(path);
    list(path);
    // The folder x doesn't exist, so the system could not follow this path. It reaches the cached
    // scan only if the dots are resolved in the text before the lookup.
    const std::string relative = path.substr(0, path.rfind('/')) + "/./x/../one.ormivale";
    list(relative);
    EXPECT_EQ(tools.readCount(), 1u);
}

TEST_F(CacheFixture, ReadsAScanAgainOnceItsFileChanged) {
    const std::string path = saved("one.ormivale", 10);
    EXPECT_TRUE(list(path).starts_with("/data/one.ormivale · 10 bytes"));
    saved("one.ormivale", 20); // a new file put in place
    EXPECT_TRUE(list(path).starts_with("/data/one.ormivale · 20 bytes"));
    EXPECT_EQ(tools.readCount(), 2u);
    list(path);
    EXPECT_EQ(tools.readCount(), 2u);
}

TEST_F(CacheFixture, KeepsTheTwoMostRecentlyReadScans) {
    const std::string first = saved("first.ormivale", 1);
    const std::string second = saved("second.ormivale", 2);
    const std::string third = saved("third.ormivale", 3);
    // The first two calls read a file each and the next two come from the cache. Reading the third
    // scan then pushes out the first, the one used longest ago, so second is still held and first
    // costs the fourth read.
    for (const auto& path : {first, second, first, second}) list(path);
    EXPECT_EQ(tools.readCount(), 2u);
    list(third);
    EXPECT_EQ(tools.readCount(), 3u);
    list(second);
    EXPECT_EQ(tools.readCount(), 3u);
    list(first);
    EXPECT_EQ(tools.readCount(), 4u);
}

TEST_F(CacheFixture, KeepsNothingOfAFileItCouldNotRead) {
    const std::string path = saved("one.ormivale", 10);
    // Puts the good scan into the cache first. If the old tree were still used after the damage,
    // the next call would succeed instead of reporting an error.
    list(path);
    files.writeFile("one.ormivale", "damaged now");
    const auto result = tools.call("list_folder", JSON{{"scan", path}});
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->isError);
    EXPECT_EQ(result->text, "Ormivale can’t read " + path +
                                ": The file isn’t a scan saved by Ormivale. Choose a file you saved with Save Scan.");
}

TEST(ScanArgument, APathThatIsNoUTF8IsListedAndTakenByItsFileURL) {
    TemporaryFolder files;
    // The byte 0xFF can't occur in UTF-8, so JSON text can't carry this path as it is. The scanned
    // folder and its subfolder hold such bytes too, to cover paths inside the scan.
    const std::string path = files / "odd\xff name.ormivale";
    save(scanOf("/data/caf\xe9", {folder("sub\xfe", {file("f", 10)}), file("plain.txt", 5)}), path, olderScanDate());
    setModificationTime(path, 1773480360);
    ScanTools tools([] { return true; }, [&] { return std::vector<URL>{URL::fileURL(path)}; });

    const std::string exact = URL::fileURL(path).absoluteString();
    ASSERT_TRUE(exact.ends_with("/odd%FF%20name.ormivale")) << exact;
    const auto listing = tools.call("find_saved_scans", JSON::object());
    ASSERT_TRUE(listing.has_value());
    // The readable form puts U+FFFD in place of the bad byte, and the file URL in brackets keeps
    // the exact bytes for a later call.
    EXPECT_EQ(listing->text, "Saved scans, newest first:\n- " + files.path() + "/odd\uFFFD name.ormivale (exactly " + exact +
                                 "), saved Mar 14, 2026 at 9:26 AM");

    // The 15 bytes are 10 and 5 from the two files. The 3 items are the subfolder and both files,
    // without the scanned folder itself.
    const std::string scanned = "/data/caf\uFFFD (exactly file:///data/caf%E9/) · 15 bytes · 3 items · scanned Mar 14, "
                                "2026 at 9:26 AM";
    const std::string subfolder = "/data/caf\uFFFD/sub\uFFFD (exactly file:///data/caf%E9/sub%FE/) · 10 bytes · 1 item · "
                                  "scanned Mar 14, 2026 at 9:26 AM";
    const struct {
        const char* tool;
        JSON arguments;
        std::string text;
    } cases[] = {
        {"list_folder", {{"scan", exact}}, scanned + "\n- sub\uFFFD/ (exactly file:///data/caf%E9/sub%FE/) · 10 bytes · 1 item · "
                                                     "Other\n- plain.txt · 5 bytes · Documents"},
        {"list_folder", {{"scan", exact}, {"folder", "file:///data/caf%E9/sub%FE/"}}, subfolder + "\n- f · 10 bytes · Other"},
        {"space_by_kind", {{"scan", exact}, {"folder", "file:///data/caf%e9/./sub%FE"}},
         subfolder + "\nSpace by kind, largest first:\n- Other · 10 bytes · 100%"},
        {"largest_files", {{"scan", "file://localhost" + exact.substr(7)}, {"limit", 1}},
         scanned + "\nLargest files, at any depth:\n1. /data/caf\uFFFD/sub\uFFFD/f (exactly file:///data/caf%E9/sub%FE/f) · "
                   "10 bytes · Other"},
        {"compare_scans", {{"older", exact}, {"newer", exact}},
         scanned + "\nIt’s the same size since the scan of Mar 14, 2026 at 9:26 AM.\nAcross the whole scan:\n- 0 new files, "
                   "Zero KB\n- 0 files grew, by Zero KB\n- 0 files shrank, by Zero KB\n- 0 files went, Zero KB"},
    };
    for (const auto& c : cases) {
        const auto result = tools.call(c.tool, c.arguments);
        ASSERT_TRUE(result.has_value()) << c.tool;
        EXPECT_FALSE(result->isError) << c.tool;
        EXPECT_EQ(result->text, c.text) << c.tool << " " << c.arguments.dump();
    }
    // The five calls name the scan six times, as compare_scans takes it twice, and share one read.
    EXPECT_EQ(tools.readCount(), 1u) << "a path and its file URL are one scan";
}

TEST(ScanArgument, APathThatCannotNameAFileIsRefusedBeforeAnythingIsOpened) {
    TemporaryFolder files;
    save(scanOf("/data/a", {file("f", 10)}), files / "a.ormivale", olderScanDate());
    const std::string path = files / "a.ormivale";
    const std::string refusal = " isn’t a path Ormivale can use. Give a path, or a file URL as find_saved_scans writes one: "
                                "file:// and the path, with % and two hexadecimal digits for each escaped byte.";
    // Each case pairs the arguments with the path as the refusal shows it. A NUL appears as the
    // symbol U+2400, followed by the exact text in JSON quoting. The strings with a NUL are built
    // with an explicit length, because a plain literal would end there.
    const struct {
        const char* name;
        JSON arguments;
        std::string shown;
    } cases[] = {
        // Cut at the NUL, the path would name a.ormivale.
        {"a NUL in a path", {{"scan", path + std::string(1, '\0') + "x"}}, path + "\u2400x (exactly \"" + path + "\\u0000x\")"},
        {"an escaped NUL", {{"scan", "file://" + path + "%00x"}}, "file://" + path + "%00x"},
        {"a bad escape", {{"scan", "file://" + path + "%G0"}}, "file://" + path + "%G0"},
        {"a cut escape", {{"scan", "file://" + path + "%F"}}, "file://" + path + "%F"},
        {"another computer", {{"scan", "file://server" + path}}, "file://server" + path},
        {"no slashes", {{"scan", "file:a.ormivale"}}, "file:a.ormivale"},
        {"a bad folder", {{"scan", path}, {"folder", "file:///data/a%"}}, "file:///data/a%"},
        {"a NUL in a folder", {{"scan", path}, {"folder", std::string("~root", 5) + std::string(1, '\0') + "/x"}},
         "~root\u2400/x (exactly \"~root\\u0000/x\")"},
    };
    for (const auto& c : cases) {
        // A new ScanTools for each case keeps the read count at zero unless this very call opens
        // the scan.
        ScanTools tools([] { return true; }, [] { return std::vector<URL>{}; });
        const auto result = tools.call("list_folder", c.arguments);
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_TRUE(result->isError) << c.name;
        EXPECT_EQ(result->text, c.shown + refusal) << c.name;
        // The two folder cases name a good scan, so whether it was read before the folder was
        // refused is left open.
        if (!c.arguments.contains("folder")) {
            EXPECT_EQ(tools.readCount(), 0u) << c.name;
        }
    }
}

TEST(ScanArgument, APathSwappedBetweenAScanAndAFIFONeverBlocksTheServer) {
    TemporaryFolder files;
    save(scanOf("/data/a", {file("f", 10)}), files / "real.ormivale", olderScanDate());
    ASSERT_EQ(mkfifo((files / "real.fifo").c_str(), 0600), 0);
    const std::string path = files / "scan.ormivale";
    // Starts the path as a second name of the regular file. The swapper relies on this, as its
    // first turn puts the FIFO there.
    ASSERT_EQ(link((files / "real.ormivale").c_str(), path.c_str()), 0);

    // Forks before the swapper thread starts, so the child can't inherit a lock that thread holds.
    // A process of its own also lets a blocked read be ended by a signal.
    const pid_t reader = fork();
    if (reader == 0) {
        // Stopped by the alarm if a read blocks on the FIFO.
        alarm(60);
        for (int attempt = 0; attempt < 300; ++attempt) {
            // A new ScanTools for every attempt starts with an empty cache, so each attempt has to
            // go to the path again.
            ScanTools tools([] { return true; }, [] { return std::vector<URL>{}; });
            const auto result = tools.call("list_folder", JSON{{"scan", path}});
            // An error is a fair answer while the path names the FIFO. Only a missing result or a
            // success with other contents counts as failure. _exit skips the destructors, which
            // would remove the folder the parent still uses.
            if (!result || (!result->isError && !result->text.starts_with("/data/a · 10 bytes"))) _exit(2);
        }
        _exit(0);
    }
    std::atomic<bool> done = false;
    std::thread swapper([&] {
        // Links the next file under a spare name and renames it over the path, so the path names
        // one of the two at every moment. The turns must alternate: renaming between two links of
        // the same file does nothing and would leave the spare name behind, and the next link
        // would fail.
        for (bool fifo = true; !done; fifo = !fifo) {
            const std::string next = files / "next";
            link((files / (fifo ? "real.fifo" : "real.ormivale")).c_str(), next.c_str());
            rename(next.c_str(), path.c_str());
        }
    });
    int status = 0;
    // The swapping goes on until the child has ended. A child killed by the alarm has no exit
    // status, so the check below fails for it.
    waitpid(reader, &status, 0);
    done = true;
    swapper.join();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

} // namespace
} // namespace ormivale::testing
