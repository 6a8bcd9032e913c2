#include "AppFeature/Services/FileOpener.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stop_token>
#include <thread>

namespace ormivale {
namespace {

using testing::TemporaryFolder;
using Failure = FileOpener::Failure;

// The desktop's opener in a folder of programs of its own: a script that writes down what it was
// given, then does `then`.
std::vector<std::string> openerFolders(const TemporaryFolder& root, const std::string& then) {
    root.makeFolder("bin");
    root.writeFile("bin/xdg-open", "#!/bin/sh\nprintf '%s\\0' \"$@\" >\"" + (root / "given") + "\"\n" + then + "\n");
    std::filesystem::permissions(root / "bin/xdg-open", std::filesystem::perms::owner_all);
    return {root / "bin"};
}

// Whether the item opened is the opener's to say, by its exit status; it is given the item's URL
// as one argument.
TEST(FileOpener, TheOpenersExitStatusSaysWhetherTheItemOpened) {
    const struct {
        const char* name;
        std::string then;
        Expected<Done, Failure> outcome;
    } cases[] = {
        {"opened", "exit 0", Done{}},
        {"the file is missing", "exit 2", Unexpected{Failure::gone}},
        {"no method to open it", "echo 'xdg-open: no method available' >&2; exit 3", Unexpected{Failure::noApplication}},
        {"what it started failed", "exit 4", Unexpected{Failure::didNotStart}},
        {"killed", "kill -9 $$", Unexpected{Failure::didNotStart}},
    };
    const std::string url = "file:///data/My%20Notes/caf%E9%20%22x%22.odd";
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        TemporaryFolder root;
        EXPECT_EQ(FileOpener::open(url, openerFolders(root, example.then), {}), example.outcome);
        EXPECT_EQ(testing::readFile(root / "given"), url + '\0');
    }

    TemporaryFolder empty;
    EXPECT_EQ(FileOpener::open(url, {empty.path()}, {}), (Expected<Done, Failure>(Unexpected{Failure::noOpener})));
    TemporaryFolder broken;
    auto folders = openerFolders(broken, "");
    broken.writeFile("bin/xdg-open", "#!/nonexistent/interpreter\n");
    EXPECT_EQ(FileOpener::open(url, folders, {}), (Expected<Done, Failure>(Unexpected{Failure::didNotStart})));
}

// The opener may stay as long as the application it runs: the caller stops waiting when asked.
TEST(FileOpener, StopsWaitingForAnOpenerThatStays) {
    TemporaryFolder root;
    const auto folders = openerFolders(root, "exec sleep 5 >/dev/null 2>&1");
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    EXPECT_EQ(FileOpener::open("file:///data/a.odd", folders, stop.get_token()),
              (Expected<Done, Failure>(Unexpected{Failure::stopped})));
    stopper.join();
}

} // namespace
} // namespace ormivale
