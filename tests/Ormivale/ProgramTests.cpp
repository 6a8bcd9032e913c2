/*
 * Runs the built program as a child process and checks what a caller sees: its exit status, its
 * standard output and its standard error. Almost all runs start from the `noDisplay` environment,
 * and a test that needs something else changes a copy of it, so the shared constant stays as it
 * is. The fixture gives the folder measurements a small tree whose expected size is measured in
 * the test's own process, while the message, display and script tests build what they need
 * themselves. The signal test also acts on the program while it runs, through a callback that is
 * given its process id.
 */
#include "Ormivale/Support/OrmivaleProgram.hpp"
#include "OrmivaleCore/Scanning/FileScanner.hpp"
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"
#include "Support/TemporaryFolder.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <QLibraryInfo>

#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace ormivale {
namespace {

using testing::ProgramOptions;
using testing::runCommand;
using testing::runOrmivale;
using testing::TemporaryFolder;

// Without a display: no X server, no Wayland, and a platform that would need one.
const ProgramOptions noDisplay{{{"DISPLAY", std::nullopt},
                                {"WAYLAND_DISPLAY", std::nullopt},
                                {"QT_QPA_PLATFORM", "xcb"},
                                {"LANG", "en_US.UTF-8"},
                                {"LC_ALL", std::nullopt}},
                               false,
                               {}};

// GoogleTest builds a new fixture object for each test, so each starts with its own temporary
// folder and may add to it or lock parts of it without disturbing the others.
class FolderSizeProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        temporary.makeFolder("Projects");
        temporary.makeFolder("Projects/sub");
        // The two files hold 300,000 + 20,000 = 320,000 bytes. The tests take the expected total
        // from `coreSize` instead of writing that sum down, so they follow whatever way the
        // scanner counts.
        temporary.writeFile("Projects/a.bin", size_t(300'000));
        temporary.writeFile("Projects/sub/b.bin", size_t(20'000));
        temporary.writeFile("notes.txt", "x");
    }
    // Measures with the core scanner directly, so the program's printed figure is compared with
    // the library's own. A measurement that yields nothing becomes -1, which shows up as a failed
    // comparison instead of dereferencing an empty result.
    int64_t coreSize(const std::string& relative) const {
        const auto root = FileScanner::liveValue().measure(URL::fileURL(temporary / relative));
        return root ? root->size() : -1;
    }
    TemporaryFolder temporary;
};

TEST_F(FolderSizeProgramTest, PrintsTheSizeWithoutADisplay) {
    const int64_t size = coreSize("Projects");
    // The locale has to match the one the program runs under: `noDisplay` sets LANG to en_US.UTF-8
    // and clears LC_ALL, which would otherwise take precedence over LANG.
    const std::string sizeText = FileSizeFormatStyle::file().withLocale("en_US").format(size);
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
    };
    // The same folder is given as a path and as a file URL ending in a slash, and both must be
    // called "Projects". In the URL, `/` binds tighter than `+`, so the full path is joined first
    // and the scheme is put before it.
    const std::vector<Case> cases{
        {{"--get-folder-size", temporary / "Projects"}, "Projects takes up " + sizeText + ".\n"},
        {{"--get-folder-size", "--bytes", temporary / "Projects"}, std::to_string(size) + "\n"},
        {{"--get-folder-size", "file://" + temporary / "Projects/"}, "Projects takes up " + sizeText + ".\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const auto run = runOrmivale(c.arguments, noDisplay);
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_EQ(run.output, c.expected);
        EXPECT_EQ(run.errors, "");
    }
    const auto json = runOrmivale({"--get-folder-size", "--json", temporary / "Projects"}, noDisplay);
    EXPECT_EQ(json.exitStatus, 0);
    // With exceptions turned off, malformed output parses to a discarded value that is not an
    // object, so the assertion below ends the test with the output shown before any key is looked
    // up.
    const auto object = nlohmann::json::parse(json.output, nullptr, false);
    ASSERT_TRUE(object.is_object()) << json.output;
    EXPECT_EQ(object["size"], size);
    EXPECT_EQ(object["unreadableFolderCount"], 0);
}

TEST_F(FolderSizeProgramTest, ExitStatuses) {
    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string message;
    };
    // Status 1 means the folder can't be opened, 2 that the arguments are wrong, and 3 that the
    // path exists but is no folder. Both folder options share statuses and wording.
    const std::vector<Case> cases{
        {{"--get-folder-size", temporary / "notes.txt"}, 3, "That isn\u2019t a folder."},
        {{"--get-folder-size", temporary / "vanished"}, 1, "Ormivale can\u2019t open that folder."},
        {{"--scan-folder", temporary / "notes.txt"}, 3, "That isn\u2019t a folder."},
        {{"--scan-folder", temporary / "vanished"}, 1, "Ormivale can\u2019t open that folder."},
        {{"--get-folder-size"}, 2, "--get-folder-size takes one folder"},
        {{"--bytes", temporary / "Projects"}, 2, "--bytes and --json go with --get-folder-size"},
        {{"--no-such-option"}, 2, "unknown option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const auto run = runOrmivale(c.arguments, noDisplay);
        EXPECT_EQ(run.exitStatus, c.exitStatus);
        // Errors leave standard output empty, so a script that captures a size never gets a
        // message in its place.
        EXPECT_EQ(run.output, "");
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
    // Starting the window without a display says so instead of crashing.
    ProgramOptions nothingAtAll = noDisplay;
    // An empty optional takes the variable out of the child's environment, so here no platform is
    // asked for and the program has to find out by itself that there is no display.
    nothingAtAll.environment["QT_QPA_PLATFORM"] = std::nullopt;
    // A fresh, empty runtime folder keeps the run from finding a compositor socket of the session
    // the tests run in. Its mode is 0700 because the XDG specification wants this folder open to
    // its owner only.
    nothingAtAll.environment["XDG_RUNTIME_DIR"] = temporary / "runtime";
    ASSERT_EQ(::mkdir((temporary / "runtime").c_str(), 0700), 0);
    const auto window = runOrmivale({temporary / "Projects"}, nothingAtAll);
    EXPECT_EQ(window.exitStatus, 1);
    EXPECT_NE(window.errors.find("no display"), std::string::npos) << window.errors;

    const auto help = runOrmivale({"--help"}, noDisplay);
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.output.find("--get-folder-size"), std::string::npos);
}

TEST_F(FolderSizeProgramTest, UnreadableFoldersGiveTheAtLeastForm) {
    temporary.makeFolder("Projects/locked");
    temporary.writeFile("Projects/locked/hidden.bin", size_t(500'000));
    temporary.makeFolder("Projects/sub/locked too");
    // The person running the program (nobody) may enter everything but the two locked folders.
    for (const std::string relative : {"", "Projects", "Projects/sub", "Projects/a.bin", "Projects/sub/b.bin"}) {
        // `chmod` sets the modes exactly, whatever the umask was when the files were made. Folders
        // need the execute bit to be entered, and the empty name stands for the temporary folder
        // itself, which must be passable too.
        ASSERT_EQ(::chmod((temporary / relative).c_str(), relative.ends_with(".bin") ? 0644 : 0755), 0);
    }
    // This comes after the hidden file is written. One locked folder lies directly in the measured
    // folder and the other a level deeper, so the count of 2 expected below also covers nested
    // folders.
    ASSERT_EQ(::chmod((temporary / "Projects/locked").c_str(), 0), 0);
    ASSERT_EQ(::chmod((temporary / "Projects/sub/locked too").c_str(), 0), 0);

    ProgramOptions options = noDisplay;
    // Root may read folders of mode 0, so without another user the locked folders would be counted
    // whenever the suite runs as root.
    options.unprivileged = true;
    const auto run = runOrmivale({"--get-folder-size", temporary / "Projects"}, options);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(run.output.find("Projects takes up at least "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(". Ormivale couldn\u2019t read 2 folders inside, so the size leaves them out.\n"),
              std::string::npos)
        << run.output;

    const auto bytes = runOrmivale({"--get-folder-size", "--bytes", temporary / "Projects"}, options);
    EXPECT_EQ(bytes.exitStatus, 0);
    // The readable files hold 320,000 bytes and the locked one alone holds 500,000, so this bound
    // tells the two outcomes apart without fixing the exact figure.
    EXPECT_LT(std::stoll(bytes.output), 500'000) << "the locked file is left out";
    EXPECT_NE(bytes.errors.find("couldn\u2019t read 2 folders"), std::string::npos) << "said on the error stream";
}

TEST_F(FolderSizeProgramTest, ControlCharactersNeverReachTheTerminal) {
    temporary.makeFolder("\x1B]0;owned\x07\x1B[2J");
    const auto run = runOrmivale({"--get-folder-size", temporary / "\x1B]0;owned\x07\x1B[2J"}, noDisplay);
    EXPECT_EQ(run.exitStatus, 0);
    // Where `char` is signed, the bytes of UTF-8 text beyond ASCII are negative and would count as
    // below 0x20, hence the cast. The newline is let through because it ends the message.
    for (const char c : run.output) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << int(c);
}

// Arguments and script words are outside text: an escape sequence among them shows as control
// pictures in every message, and never reaches the terminal as it is.
TEST(ProgramMessageTest, ArgumentsAndScriptWordsNeverSendControlsToTheTerminal) {
    TemporaryFolder temporary;
    // A hexadecimal escape takes in as many hexadecimal digits as follow it. Here each is ended by
    // a bracket or a backslash; a letter from A to F or a digit placed right after one would
    // change the character.
    const std::string hostile = "\x1B]0;owned\x07\x1B[2J";
    // The sequence is both the file's name and its first word, so the third command meets it in a
    // script that exists and the fourth in the name of one that doesn't.
    temporary.writeFile(hostile + ".demo", hostile + " x\n");
    const std::vector<std::vector<std::string>> commands{
        {"--unknown" + hostile},
        {"http://" + hostile},
        {"--demo", temporary / (hostile + ".demo")},
        {"--demo", temporary / (hostile + "missing.demo")},
    };
    for (const auto& arguments : commands) {
        // The last argument must have at least 12 bytes: with fewer, the unsigned subtraction
        // wraps round and `substr` throws.
        SCOPED_TRACE(arguments.back().substr(arguments.back().size() - 12));
        const auto run = runOrmivale(arguments, noDisplay);
        EXPECT_NE(run.exitStatus, 0);
        // Control pictures start at U+2400 and follow the control codes: 0x1B becomes U+241B and
        // 0x07 becomes U+2407. The printable rest of the sequence stays as it was.
        EXPECT_NE(run.errors.find("\u241B]0;owned\u2407\u241B[2J"), std::string::npos) << run.errors;
        for (const char c : run.errors) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << int(c);
    }
}

// With no display to show a window on, or one that can't be reached (a DISPLAY left from an
// ended ssh session, a Wayland display that is gone or that Qt can't use), the window and the
// demo say so and end with status 1, never an abort.
TEST(ProgramMessageTest, NoDisplayToReachIsSaid) {
    TemporaryFolder temporary;
    temporary.writeFile("quit.demo", "quit\n");
    ASSERT_EQ(::mkdir((temporary / "runtime").c_str(), 0700), 0);
    const std::string goneDisplay = ":59123";
    // Display N listens on the socket `/tmp/.X11-unix/XN`, so the colon is dropped to get the
    // file's name. If that display did exist, the cases below would prove nothing, so the test
    // stops here.
    ASSERT_NE(::access(("/tmp/.X11-unix/X" + goneDisplay.substr(1)).c_str(), F_OK), 0) << "that display exists";
    // A compositor's socket that answers; Qt could use it only with its Wayland platform plugin.
    const std::string answering = temporary / "runtime/wayland-1";
    // Close-on-exec keeps the programs started below from inheriting the listening socket.
    const int compositor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The comparison is strict because the copy below takes `size() + 1` bytes, the last being the
    // terminating null.
    ASSERT_LT(answering.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, answering.c_str(), answering.size() + 1);
    ASSERT_EQ(::bind(compositor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Nothing accepts these connections. Listening is enough for a client's connect to succeed, as
    // long as the queue has room for it.
    ASSERT_EQ(::listen(compositor, 64), 0);
    const bool qtHasWayland = std::filesystem::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() +
                                                      "/platforms/libqwayland-generic.so");
    const std::string goneWayland = "the Wayland display \u201Cwayland-59\u201D that WAYLAND_DISPLAY names can\u2019t be reached";
    const std::string goneX = "the X display \u201C" + goneDisplay + "\u201D that DISPLAY names can\u2019t be reached";
    struct Case {
        const char* name;
        std::optional<std::string> display, waylandDisplay, platform;
        std::string reason;
    };
    // Reasons are given in the order the displays are tried, Wayland before X, and each one that
    // fails is named. Asking for Wayland alone still brings a word about DISPLAY.
    std::vector<Case> cases{
        {"none set", std::nullopt, std::nullopt, std::nullopt, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"gone", goneDisplay, std::nullopt, std::nullopt, goneX},
        {"a Wayland display that is gone", std::nullopt, "wayland-59", std::nullopt, goneWayland + ", and DISPLAY is not set"},
        {"a Wayland display that is gone, and an X display too", goneDisplay, "wayland-59", std::nullopt,
         goneWayland + ", and " + goneX},
        {"a Wayland display by a path where none is", std::nullopt, temporary / "runtime/elsewhere-0", std::nullopt,
         "the Wayland display \u201C" + (temporary / "runtime/elsewhere-0") +
             "\u201D that WAYLAND_DISPLAY names can\u2019t be reached, and DISPLAY is not set"},
        {"Wayland asked for, and none named", std::nullopt, std::nullopt, "wayland",
         "WAYLAND_DISPLAY is not set, and DISPLAY is not set"},
        {"Wayland then X asked for, both gone", goneDisplay, "wayland-59", "wayland;xcb", goneWayland + ", and " + goneX},
    };
    // Where Qt's Wayland platform is installed, it would start on the answering socket.
    if (!qtHasWayland) {
        // A bare name is looked up in XDG_RUNTIME_DIR, which each run points at the folder holding
        // the answering socket; the next case gives the socket's full path instead.
        cases.push_back({"a Wayland display that answers, without Qt's Wayland platform", std::nullopt, "wayland-1",
                         std::nullopt, "Qt\u2019s Wayland platform plugin is not installed, and DISPLAY is not set"});
        cases.push_back({"a Wayland display by its path that answers, asked for, without Qt's Wayland platform", goneDisplay,
                         answering, "wayland", "Qt\u2019s Wayland platform plugin is not installed, and " + goneX});
    }
    for (const Case& c : cases) {
        // Every case runs twice, once opening a window on a folder and once playing a demo. The
        // two messages differ after "no display to", so only the shared beginning and the reason
        // are compared.
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{temporary.path()}, std::vector<std::string>{"--demo", temporary / "quit.demo"}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + arguments.front());
            ProgramOptions options = noDisplay;
            options.environment["QT_QPA_PLATFORM"] = c.platform;
            options.environment["DISPLAY"] = c.display;
            options.environment["WAYLAND_DISPLAY"] = c.waylandDisplay;
            options.environment["XDG_RUNTIME_DIR"] = temporary / "runtime";
            const auto run = runOrmivale(arguments, options);
            EXPECT_EQ(run.exitStatus, 1);
            EXPECT_NE(run.errors.find("ormivale: there is no display to "), std::string::npos) << run.errors;
            EXPECT_NE(run.errors.find("(" + c.reason + ")"), std::string::npos) << run.errors;
            // Qt's own fatal message about platform plugins suggests reinstalling the application.
            // Its absence shows that the program gave its answer before Qt could abort.
            EXPECT_EQ(run.errors.find("Reinstalling"), std::string::npos) << run.errors;
        }
    }
    ::close(compositor);
}

// What cannot be written is no success: help, the version or a size that a full output could
// not take is said on standard error, and the status is 1.
TEST_F(FolderSizeProgramTest, WhatAFullOutputCannotTakeFails) {
    const std::vector<std::vector<std::string>> commands{
        {"--help"}, {"-h"}, {"--version"}, {"--get-folder-size", temporary / "Projects"}};
    for (const auto& arguments : commands) {
        SCOPED_TRACE(arguments.front());
        // The shell only redirects standard output to `/dev/full`, where every write fails for
        // lack of space; standard error is still captured. The program's path arrives as `$0` and
        // its arguments as `$@`, so nothing needs quoting, and `exec` makes the status seen the
        // program's own.
        std::vector<std::string> command{"/bin/sh", "-c", R"(exec "$0" "$@" >/dev/full)", ORMIVALE_PROGRAM_PATH};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const auto run = runCommand(command, noDisplay);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.errors, "ormivale: couldn\u2019t write to standard output: No space left on device\n");
    }
}

// A script is read within a bound before anything else happens: an empty one parses (and then
// needs a display like any other), one over 1 MiB is refused unread.
TEST(ProgramMessageTest, DemoScriptsAreReadWithinABound) {
    TemporaryFolder temporary;
    temporary.writeFile("empty.demo", "");
    // 1,048,576 + 1 = 1,048,577 bytes, the smallest size that is over the limit.
    temporary.writeFile("huge.demo", std::string((size_t(1) << 20) + 1, '#'));
    ProgramOptions nothingAtAll = noDisplay;
    nothingAtAll.environment["QT_QPA_PLATFORM"] = std::nullopt;
    const auto empty = runOrmivale({"--demo", temporary / "empty.demo"}, nothingAtAll);
    EXPECT_EQ(empty.exitStatus, 1);
    // Getting as far as the complaint about the display shows that the empty script was accepted.
    EXPECT_NE(empty.errors.find("no display to play the demo on"), std::string::npos) << empty.errors;
    const auto huge = runOrmivale({"--demo", temporary / "huge.demo"}, noDisplay);
    EXPECT_EQ(huge.exitStatus, 1);
    EXPECT_NE(huge.errors.find("huge.demo\u201D is larger than 1 MiB, so it isn\u2019t read."), std::string::npos)
        << huge.errors;
}

// The signal is sent once the program blocks it for its watcher, so it cannot end the program
// by its default action instead; the root folder takes long enough to read.
bool blocksInterrupts(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("SigBlk:")) continue;
        // The field is a hexadecimal mask in which signal n has bit n - 1: SIGINT is 2, so its bit
        // is 0x2. `substr(7)` skips the label, and `stoull` skips the blank space after it.
        return (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGINT - 1))) != 0;
    }
    // Reached when the process is gone or has no such line; the caller takes it as not blocked yet
    // and asks again.
    return false;
}

// Ctrl+C and a stop request (SIGTERM) each end with the status a shell gives a program that
// signal ended, so a script tells them apart.
TEST(FolderSizeInterruptTest, ASignalStopsTheMeasurement) {
    struct Case {
        int signal;
        // A shell reports 128 plus the signal's number: 128 + 2 = 130 for SIGINT and 128 + 15 =
        // 143 for SIGTERM.
        int exitStatus;
    };
    for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
        SCOPED_TRACE(strsignal(c.signal));
        ProgramOptions options = noDisplay;
        options.whileRunning = [signal = c.signal](pid_t pid) {
            // The wait is bounded at 2,000 tries of a millisecond or more, after which the signal
            // is sent regardless. The probe looks at SIGINT's bit in the SIGTERM case too, so that
            // case rests on the program blocking both together.
            for (int attempt = 0; attempt < 2000 && !blocksInterrupts(pid); ++attempt) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ::kill(pid, signal);
        };
        const auto run = runOrmivale({"--get-folder-size", "/"}, options);
        EXPECT_EQ(run.exitStatus, c.exitStatus);
        // A measurement cut short prints no partial size that could be taken for the whole.
        EXPECT_EQ(run.output, "");
    }
}

// Wrong arguments are told in one line and where to read more, not in the whole usage text.
TEST(ProgramMessageTest, WrongArgumentsGiveOneLineAndAHint) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"--no-such-option"}, "unknown option \u201C--no-such-option\u201D"},
        {{"-x"}, "unknown option \u201C-x\u201D"},
        {{"--scan-folder"}, "--scan-folder takes one folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const auto run = runOrmivale(c.arguments, noDisplay);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.output, "");
        // The whole of standard error is compared, so usage text or any extra line added to it
        // fails the test.
        EXPECT_EQ(run.errors, "ormivale: " + c.message + "\nTry \u201Cormivale --help\u201D for more information.\n");
    }
}

} // namespace
} // namespace ormivale
