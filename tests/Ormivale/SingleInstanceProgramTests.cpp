/*
 * Starts the real program twice in one temporary home and checks that the second start hands its
 * folder to the first. A Session holds the home, the environment shared by both starts and the
 * running first instance. Settings have to be written before startFirst, which runs the program on
 * another thread and returns once its socket exists. startAgain blocks until the later start has
 * ended, mostRecentFolder reads the result from the settings file, and endFirst stops the first
 * instance and returns its output.
 */
#include "Ormivale/Support/OrmivaleProgram.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "Support/TemporaryFolder.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

namespace ormivale {
namespace {

using testing::ProgramOptions;
using testing::ProgramRun;
using testing::TemporaryFolder;

using namespace std::chrono_literals;

// Waits until `condition` holds, at most `limit`.
bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit) {
    // The steady clock is not moved by changes of the system time. The condition is tested before
    // the deadline, so it is tried at least once even with a limit of zero.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// A start of the real program, in a home of its own, on the offscreen platform.
class Session {
public:
    Session() {
        // The XDG convention wants the runtime directory open to its owner alone, hence mode 0700
        // on the next line.
        home_.makeFolder("runtime");
        ::chmod((home_ / "runtime").c_str(), 0700);
        home_.makeFolder("config");
        home_.makeFolder("config/ormivale");
        // A std::nullopt value removes the variable from the inherited environment, so the program
        // sees no display of the desktop the tests run on.
        options_.environment = {{"HOME", home_.path()},
                                {"XDG_RUNTIME_DIR", home_ / "runtime"},
                                {"XDG_CONFIG_HOME", home_ / "config"},
                                {"XDG_CACHE_HOME", home_ / "cache"},
                                {"XDG_DATA_HOME", home_ / "data"},
                                {"QT_QPA_PLATFORM", "offscreen"},
                                {"DISPLAY", std::nullopt},
                                {"WAYLAND_DISPLAY", std::nullopt},
                                {"ORMIVALE_LOG", std::nullopt}};
    }

    const TemporaryFolder& home() const { return home_; }
    std::string settingsPath() const { return home_ / "config/ormivale/settings.json"; }
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // program is started.
    void writeSettings(const nlohmann::json& settings) const { std::ofstream(settingsPath()) << settings.dump(); }

    // Starts the first instance and waits until later starts can reach it.
    void startFirst(const std::vector<std::string>& arguments) {
        // Carries the process id from the thread that runs the program back to this one.
        std::promise<pid_t> started;
        ProgramOptions options = options_;
        options.whileRunning = [&started](pid_t pid) { started.set_value(pid); };
        // runOrmivale returns only when the program ends, so it gets its own thread. The lambda
        // copies arguments and options because it outlives this function.
        first_ = std::async(std::launch::async, [arguments, options] { return testing::runOrmivale(arguments, options); });
        firstPID_ = started.get_future().get();
        const std::string socket = home_ / "runtime/ormivale/instance";
        ASSERT_TRUE(eventually([&] { return ::access(socket.c_str(), F_OK) == 0; }, 60s)) << "the first start never listened";
    }

    // A later start; one that runs on (a second window) is ended after `limit`.
    ProgramRun startAgain(const std::vector<std::string>& arguments, std::chrono::seconds limit) const {
        // Tells the watchdog that the program has ended. The watchdog is declared after it and so
        // is joined before the promise is destroyed.
        std::promise<void> ended;
        std::shared_future<void> hasEnded = ended.get_future().share();
        std::jthread watchdog;
        ProgramOptions options = options_;
        options.whileRunning = [&](pid_t pid) {
            watchdog = std::jthread([pid, hasEnded, limit] {
                if (hasEnded.wait_for(limit) == std::future_status::timeout) ::kill(pid, SIGKILL);
            });
        };
        ProgramRun run = testing::runOrmivale(arguments, options);
        // Wakes the watchdog before its destructor joins it; otherwise each call would last the
        // whole limit and the signal would go to a process id no longer in use by this run.
        ended.set_value();
        return run;
    }

    // The path of the first recent folder in the settings file, once the first instance has
    // scanned one.
    std::optional<std::string> mostRecentFolder() const {
        // A missing or half-written file parses to a discarded value, which is not an object, so
        // the result is std::nullopt and a polling caller tries again.
        std::ifstream file(settingsPath());
        const auto settings = nlohmann::json::parse(file, nullptr, false);
        if (!settings.is_object() || !settings.contains("recentFolders")) return std::nullopt;
        const auto& recents = settings["recentFolders"];
        if (!recents.is_array() || recents.empty() || !recents.front().is_string()) return std::nullopt;
        const auto url = URL::fromFileURLString(recents.front().get<std::string>());
        if (!url) return std::nullopt;
        return url->path();
    }

    // get() empties the future, so this can be called once for each startFirst.
    ProgramRun endFirst() {
        ::kill(firstPID_, SIGTERM);
        return first_.get();
    }

    // Ends the first instance when a test returns early. After endFirst, or without a start, the
    // future is not valid; this also keeps the initial -1 from reaching kill, where it would
    // address every process the user may signal.
    ~Session() {
        if (first_.valid()) endFirst();
    }

private:
    TemporaryFolder home_;
    ProgramOptions options_;
    std::future<ProgramRun> first_;
    pid_t firstPID_ = -1;
};

// However busy the first start is, a second start hands its folder over and ends, and the first
// scans it: one window, never two.
TEST(SingleInstanceProgram, ABusyFirstStartStillTakesTheSecond) {
    struct Case {
        const char* busyWith;
        std::function<void(Session&)> prepare;
        std::vector<std::string> firstArguments;
    };
    const Case cases[] = {
        {"a settings file listing 100,000 recent folders",
         [](Session& session) {
             // Folders that exist, all of one name: each is a namesake of every other.
             std::vector<std::string> folders;
             // Makes p0 to p99, each with a Documents folder; the common parent is made once, in
             // the first round.
             for (int index = 0; index < 100; ++index) {
                 const std::string parent = "folders/p" + std::to_string(index);
                 if (index == 0) session.home().makeFolder("folders");
                 session.home().makeFolder(parent);
                 session.home().makeFolder(parent + "/Documents");
                 folders.push_back(URL::fileURL(session.home() / (parent + "/Documents"), true).absoluteString());
             }
             auto recents = nlohmann::json::array();
             // The index wraps around the 100 folders: entries 0 and 100 are both p0, and each
             // folder is listed 1,000 times.
             for (int index = 0; index < 100'000; ++index) recents.push_back(folders[size_t(index) % folders.size()]);
             session.writeSettings({{"recentFolders", recents}});
         },
         {}},
        {"a 1 MB ScanFolder setting",
         [](Session& session) { session.writeSettings({{"ScanFolder", "/" + std::string(1 << 20, 'x')}}); },
         {}},
        {"scanning a large tree", [](Session&) {}, {"/usr"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.busyWith);
        // A new Session for each case gives it a new home, without the settings of the case
        // before.
        Session session;
        c.prepare(session);
        session.home().makeFolder("Handed");
        session.home().writeFile("Handed/notes.txt", "handed over");
        session.startFirst(c.firstArguments);
        // An ASSERT inside startFirst leaves only that function, so the failure has to be checked
        // here.
        if (::testing::Test::HasFatalFailure()) return;

        const ProgramRun second = session.startAgain({session.home() / "Handed"}, 60s);
        EXPECT_EQ(second.exitStatus, 0) << second.errors;
        EXPECT_EQ(second.errors.find("did not answer"), std::string::npos) << second.errors;
        const std::string handed = session.home() / "Handed";
        // The second start may end before the scan is done, so the settings file is polled. In the
        // first case the list begins with p0's folder, so the paths match only after the handed
        // folder has come to the front.
        EXPECT_TRUE(eventually([&] { return session.mostRecentFolder() == handed; }, 60s))
            << "the first start did not scan the folder handed to it";
        // The first instance's messages are available only once it has ended.
        const ProgramRun first = session.endFirst();
        EXPECT_EQ(first.errors.find("did not answer"), std::string::npos) << first.errors;
    }
}

} // namespace
} // namespace ormivale
