/*
 * Runs the built server as a process of its own and checks what it prints. A test saves scans into
 * a temporary home, allows assistants in the settings, joins all its requests into one input and
 * then reads the replies in the order of the requests. The last test leaves two scans in the build
 * folder for a check outside this program.
 */
#include "OrmivaleCore/SavedScans/SavedScan.hpp"
#include "ScanFixtures.hpp"
#include "ServerEnvironment.hpp"
#include "ServerProcess.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace ormivale::testing {
namespace {

using JSON = nlohmann::json;

FileNode olderProjects(const std::string& home) {
    return scanOf(home + "/Projects", {folder("Movies", {file("a.mov", 2 * GB), file("old.mov", 1 * GB)}), file("notes.txt", 1'000)});
}

// Holds 6 GB in the two videos, and 4 items as the older tree does: the Movies folder, its two
// files and notes.txt.
FileNode newerProjects(const std::string& home) {
    return scanOf(home + "/Projects", {folder("Movies", {file("a.mov", 5 * GB), file("b.mov", 1 * GB)}), file("notes.txt", 1'000)});
}

// Makes one JSON-RPC request on a single line. dump() without an indent writes no line breaks, so
// the newline added here is the only one and ends the message.
std::string call(int id, const std::string& tool, const JSON& arguments) {
    return JSON{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"}, {"params", {{"name", tool}, {"arguments", arguments}}}}
               .dump() + "\n";
}

// The text and error flag of each reply, in order.
std::vector<std::pair<std::string, bool>> results(const ServerRun& run) {
    std::vector<std::pair<std::string, bool>> texts;
    for (const auto& line : run.lines()) {
        // Expects a tool result on every line. The parsed reply is const, so its keys must exist:
        // a protocol error, which has no result, can't be read this way.
        const auto reply = JSON::parse(line);
        texts.emplace_back(reply["result"]["content"][0]["text"].get<std::string>(), reply["result"]["isError"].get<bool>());
    }
    return texts;
}

TEST(ToolsTranscript, AnswersFromSavedScansInTheHomeFolder) {
    ServerEnvironment environment;
    const std::string home = environment.home().path();
    environment.home().makeFolder("Scans");
    save(olderProjects(home), home + "/Scans/older.ormivale", olderScanDate());
    save(newerProjects(home), home + "/Scans/newer.ormivale", newerScanDate());
    environment.allowAssistants(true);

    // The same answer is expected three times, for a folder given with a tilde, relative to the
    // scanned folder, and as a full path.
    const std::string movies = "~/Projects/Movies · 6 GB · 2 items · scanned Mar 21, 2026 at 3:26 PM\n"
                               "- a.mov · 5 GB · Video\n- b.mov · 1 GB · Video";
    // All seven calls go to one server run. Replies are matched by position, so the call with id 1
    // is texts[0] and the one with id 7 is texts[6].
    std::string input = call(1, "find_saved_scans", JSON::object());
    input += call(2, "list_folder", {{"scan", "~/Scans/newer.ormivale"}, {"folder", "~/Projects/Movies"}});
    input += call(3, "list_folder", {{"scan", home + "/Scans/./newer.ormivale"}, {"folder", "Movies"}});
    input += call(4, "list_folder", {{"scan", "~/Scans/newer.ormivale"}, {"folder", home + "/Projects/Movies"}});
    input += call(5, "space_by_kind", {{"scan", "~/Scans/newer.ormivale"}});
    // Three files changed, but the limit of 2 leaves old.mov out of the list. The totals above the
    // list still count it.
    input += call(6, "compare_scans", {{"older", "~/Scans/older.ormivale"}, {"newer", "~/Scans/newer.ormivale"}, {"limit", 2}});
    input += call(7, "largest_files", {{"scan", "~/Scans/nothing.ormivale"}});
    const ServerRun run = runServer(input, environment.variables());
    // The last call fails as a tool, yet the server has to end normally.
    EXPECT_EQ(run.exitStatus, 0);

    const auto texts = results(run);
    ASSERT_EQ(texts.size(), 7u) << run.output << run.errors;
    const auto& [found, findFailed] = texts[0];
    EXPECT_FALSE(findFailed);
    // The files carry the real time of this run as their modification date, so only the parts
    // around the date are compared, and in no fixed order.
    EXPECT_TRUE(found.starts_with("Saved scans, newest first:\n- ")) << found;
    EXPECT_NE(found.find(home + "/Scans/older.ormivale, saved "), std::string::npos) << found;
    EXPECT_NE(found.find(home + "/Scans/newer.ormivale, saved "), std::string::npos) << found;

    for (size_t index = 1; index <= 3; ++index) {
        EXPECT_EQ(texts[index], std::make_pair(movies, false)) << index;
    }
    // The notes take 1,000 of 6,000,001,000 bytes, which rounds to 0%, but their kind is still
    // listed.
    EXPECT_EQ(texts[4], std::make_pair(std::string("~/Projects · 6 GB · 4 items · scanned Mar 21, 2026 at 3:26 PM\n"
                                                   "Space by kind, largest first:\n- Video · 6 GB · 100%\n- Documents · 1 KB · 0%"),
                                       false));
    EXPECT_EQ(texts[5], std::make_pair(std::string("~/Projects · 6 GB · 4 items · scanned Mar 21, 2026 at 3:26 PM\n"
                                                   "It grew by 3 GB since the scan of Mar 14, 2026 at 9:26 AM.\n"
                                                   "Across the whole scan:\n- 1 new file, 1 GB\n- 1 file grew, by 3 GB\n"
                                                   "- 0 files shrank, by Zero KB\n- 1 file went, 1 GB\n"
                                                   "Files that changed the most:\n"
                                                   "1. ~/Projects/Movies/a.mov · +3 GB, now 5 GB\n"
                                                   "2. ~/Projects/Movies/b.mov · new, 1 GB"),
                                       false));
    // The message repeats the path as the call gave it, with the tilde unexpanded.
    EXPECT_EQ(texts[6], std::make_pair(std::string("There’s no saved scan at ~/Scans/nothing.ormivale. find_saved_scans lists "
                                                   "the ones on this computer."),
                                       true));
}

TEST(ToolsTranscript, WritesPathsThatAreNotUTF8SoThatTheyCanBeAskedAbout) {
    ServerEnvironment environment;
    const std::string home = environment.home().path();
    // This scan lies directly in the home folder, where the finder has to see it as well.
    const std::string path = home + "/odd\xff.ormivale";
    save(scanOf(home + "/Odd\xff", {file("caf\xe9.mov", 5'000), file("ok.txt", 10)}), path, newerScanDate());
    environment.allowAssistants(true);
    // JSON strings hold only UTF-8: the file URL is the one form of the path an assistant can send.
    const std::string scan = URL::fileURL(path).absoluteString();
    // The second argument marks the path as a folder, which gives the URL its closing slash. The
    // expected URLs of the files below are made by adding a name to it.
    const std::string folder = URL::fileURL(home + "/Odd\xff", true).absoluteString();
    ASSERT_TRUE(scan.ends_with("/odd%FF.ormivale") && folder.ends_with("/Odd%FF/")) << scan << " " << folder;
    std::string input = call(1, "find_saved_scans", JSON::object());
    input += call(2, "list_folder", {{"scan", scan}});
    input += call(3, "largest_files", {{"scan", scan}, {"folder", folder}});
    const ServerRun run = runServer(input, environment.variables());
    const auto texts = results(run);
    ASSERT_EQ(texts.size(), 3u) << run.output;
    EXPECT_FALSE(texts[0].second);
    EXPECT_TRUE(texts[0].first.starts_with("Saved scans, newest first:\n- " + home + "/odd\uFFFD.ormivale (exactly " + scan +
                                           "), saved "))
        << texts[0].first;
    // The readable path is shortened with a tilde, while the URL keeps the full home path so that
    // it can be sent back unchanged. The total of 5,010 bytes is shown as 5 KB.
    const std::string header = "~/Odd\uFFFD (exactly " + folder + ") · 5 KB · 2 items · scanned Mar 21, 2026 at 3:26 PM\n";
    EXPECT_EQ(texts[1], std::make_pair(header + "- caf\uFFFD.mov (exactly " + folder + "caf%E9.mov) · 5 KB · Video\n"
                                                "- ok.txt · 10 bytes · Documents",
                                       false));
    EXPECT_EQ(texts[2], std::make_pair(header + "Largest files, at any depth:\n1. ~/Odd\uFFFD/caf\uFFFD.mov (exactly " + folder +
                                                "caf%E9.mov) · 5 KB · Video\n"
                                                "2. ~/Odd\uFFFD/ok.txt (exactly " + folder + "ok.txt) · 10 bytes · Documents",
                                       false));
}

// The SDK check (tests/OrmivaleMCP/sdk) drives the built server with these two scans.
TEST(ToolsTranscript, WritesTheScansTheSDKCheckReads) {
    // Uses a fixed folder that stays after the test, since the scans are read later by another
    // program.
    const std::string folder = std::string(ORMIVALE_TEST_BINARY_DIR) + "/OrmivaleMCP-fixtures";
    // The result isn't checked because the folder may be there from an earlier run; if it can't be
    // made at all, the saves below fail.
    mkdir(folder.c_str(), 0755);
    // A made-up home keeps the paths in the scans the same on every machine.
    save(olderProjects("/home/someone"), folder + "/older.ormivale", olderScanDate());
    save(newerProjects("/home/someone"), folder + "/newer.ormivale", newerScanDate());
    // Reads both files back, so a scan that can't be loaded or lacks items fails here.
    for (const char* name : {"/older.ormivale", "/newer.ormivale"}) {
        const auto read = SavedScan::read(URL::fileURL(folder + name));
        ASSERT_TRUE(read.hasValue()) << name;
        EXPECT_EQ(read->root().itemCount(), 4);
    }
}

} // namespace
} // namespace ormivale::testing
