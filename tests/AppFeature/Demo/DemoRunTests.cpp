/*
 * Plays demo scripts against a recorded explorer state, a hand-driven clock and a scripted window
 * driver, and checks what the run sends, prints, sleeps and reports as errors. A test sets up the
 * state and the driver's answers, and the harness parses the script, builds the environment from
 * these parts and runs it to the end on the calling thread. Time moves only when the run sleeps,
 * so a wait of five minutes finishes at once and its polls can be counted. Changes that would come
 * from outside during a wait are made in the hook called after each sleep, which must be set
 * before the run starts.
 */
#include "AppFeature/Demo/DemoRun.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Support/ExplorerRecorder.hpp"
#include "Architecture/Shared/SharedStorage.hpp"
#include "AppFeature/Explorer/ExplorerFixtures.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace ormivale {
namespace {

using namespace std::chrono_literals;
using testing::ExplorerRecorder;
using testing::file;
using testing::folder;

// A clock that never waits: each sleep adds its duration, in whole nanoseconds, to the time and
// lets the test change the world before the run looks again.
struct ManualClock {
    // Counted from zero in each test, so after a run it is the total time slept.
    int64_t nanoseconds = 0;
    std::vector<Clock::Duration> sleeps;
    // Called after the sleep has been recorded, so the size of the list is already 1 during the
    // first call.
    std::function<void()> afterSleep;

    // Both functions keep a pointer to this object, so it must stay in place for as long as the
    // client is used.
    Clock client() {
        return Clock{
            [this] { return Clock::Instant(Clock::Duration(nanoseconds)); },
            [this](Clock::Duration duration, const std::stop_token& stop) {
                // A requested stop changes only the return value: the sleep is still recorded and
                // the time still advances. That lets a test count the polls of a stopped run.
                sleeps.push_back(duration);
                nanoseconds += duration.count();
                if (afterSleep) afterSleep();
                return !stop.stop_requested();
            },
        };
    }
};

// Windows, menus and keys as the run sees them, answering as a test sets them up.
struct FakeDriver final : DemoDriver {
    // Holds the calls in order across windows, menus and keys, so a test can check the order
    // between them. Queries that only read a state, such as whether the window is key, are not
    // recorded.
    std::vector<std::string> calls;
    bool hasWindow = true;
    int activationsUntilKey = 0; // negative: never key
    // Keyed by the call's name without its argument. A name with no entry succeeds.
    std::map<std::string, std::optional<std::string>> answers; // a call's failure message
    bool menuOpen = false;

    // The key is the text before the parenthesis: "choose(Zoom In)" looks up "choose". In "popUp"
    // there is no parenthesis, so the whole text is the key.
    std::optional<std::string> answer(const std::string& call) {
        calls.push_back(call);
        auto found = answers.find(call.substr(0, call.find('(')));
        return found == answers.end() ? std::nullopt : found->second;
    }
    bool chooseWindowToMakeKey() override {
        // Recorded as a bare "choose", unlike a menu item's "choose(title)". It does not look at
        // the prepared answers, so a failure set for "choose" reaches menu items only.
        calls.push_back("choose");
        return hasWindow;
    }
    // True only at exactly zero, which a negative count does not reach because activating leaves
    // it as it is.
    bool isChosenWindowKey() override { return activationsUntilKey == 0; }
    void activateChosenWindow() override {
        calls.push_back("activate");
        if (activationsUntilKey > 0) --activationsUntilKey;
    }
    std::optional<std::string> sendKey(const DemoScript::KeyPress& key) override { return answer("sendKey(" + key.characters + ")"); }
    // Only the first title is compared, so "View > Filter" is found without its submenu being
    // checked.
    bool findMenuBarMenu(const std::vector<std::string>& titles) override {
        calls.push_back("find(" + titles.front() + ")");
        return titles.front() == "View";
    }
    std::optional<std::string> popUpFoundMenu() override {
        auto failure = answer("popUp");
        // A failed pop-up leaves the flag as it was. Nothing here sets it back to false, so one
        // successful pop-up keeps the menu open for the rest of the test.
        if (!failure) menuOpen = true;
        return failure;
    }
    bool isMenuOpen() override { return menuOpen; }
    std::optional<std::string> chooseMenuItem(const std::string& title) override { return answer("choose(" + title + ")"); }
    std::optional<std::string> popUpShortcutMenu(Point) override { return answer("shortcutMenu"); }
};

// Music is the second child, which the tests address by the index path {1}. There is no video
// among the files, and the test of the legend's missing kind depends on that.
FileNode photos() {
    return testing::makeTree("/data/Photos", folder("Photos", {file("beach.jpg", 3'000'000),
                                                               folder("Music", {file("song.flac", 2'000'000)}),
                                                               file("dot.txt", 1)}));
}

// Each call makes its own in-memory storage, so no settings pass from one test to the next. The
// map size is fixed because click positions are computed from it.
Explorer::State shown() { return Explorer::State(std::make_shared<InMemorySharedStorage>(), photos(), Size{800, 600}); }

// Holds everything one run touches. The environment points into these members, so the harness has
// to outlive the run.
struct Harness {
    explicit Harness(Explorer::State state = Explorer::State()) : recorder(std::move(state)) {}

    ExplorerRecorder recorder;
    ManualClock clock;
    FakeDriver driver;
    std::vector<std::string> printed;
    int quits = 0;
    std::vector<int> played;

    DemoRunEnvironment environment() {
        DemoRunEnvironment env;
        env.store = recorder.viewStore();
        env.driver = &driver;
        // Work for the main thread runs in place and reports success, so the whole run stays on
        // the test's thread and needs no locks.
        env.onMain = [](const std::function<void()>& work) {
            work();
            return true;
        };
        env.clock = clock.client();
        env.print = [this](const std::string& line) { printed.push_back(line); };
        // Only /data counts as a folder, which is what makes saving to that path fail while
        // /s.ormivale passes this check.
        env.isFolder = [](const std::string& path) { return path == "/data"; };
        env.quit = [this] { ++quits; };
        // Differs from the 50 ms and 100 ms that the waits sleep, so the recorded sleeps show
        // which kind each one was.
        env.stepDelay = 250ms;
        env.linePlayed = [this](int line) { played.push_back(line); };
        return env;
    }

    // Relative paths in the script would resolve against /demos/ and the home folder is fixed, so
    // the results do not depend on the machine. The returned error is empty when the script played
    // to its end or to quit.
    std::optional<DemoScriptError> run(std::string_view text, std::stop_token stop = {}) {
        auto script = DemoScript::parsing(text, URL::fileURL("/demos/", true), "/home/me", {});
        EXPECT_TRUE(script) << script.error().description();
        return runDemo(*script, environment(), std::move(stop));
    }
};

TEST(DemoRunTest, AnEmptyScriptOnlySaysHowToEndTheRecording) {
    Harness harness;
    EXPECT_EQ(harness.run("# nothing yet\n"), std::nullopt);
    EXPECT_EQ(harness.printed, std::vector<std::string>{"Demo finished after its last line. Add quit to end the recording there."});
    EXPECT_TRUE(harness.recorder.sent().empty());
    // The closing message costs no time: without a step there is no step delay either.
    EXPECT_TRUE(harness.clock.sleeps.empty());
}

TEST(DemoRunTest, SendsWhatAPersonWouldInScriptOrderAndStopsAtQuit) {
    auto selected = shown();
    selected.select({1});
    Harness harness(selected);
    const auto error = harness.run("scan /data/Photos\n"
                                   "click Music\n"
                                   "hover none\n"
                                   "command zoomIn\n"
                                   "focus up\n"
                                   "key right\n"
                                   "legend images\n"
                                   "search beach\n"
                                   "unreadable-folders show\n"
                                   "unreadable-folders hide\n"
                                   "lock\n"
                                   "pause 1.5\n"
                                   "quit\n"
                                   "scan /never");
    EXPECT_EQ(error, std::nullopt);
    EXPECT_EQ(harness.quits, 1);
    // Thirteen lines are announced, quit included, and one closing message follows. The scan after
    // quit adds nothing.
    ASSERT_EQ(harness.printed.size(), 14u);
    EXPECT_EQ(harness.printed[1], "Demo line 2: click(\"Music\")");
    EXPECT_EQ(harness.printed[12], "Demo line 13: quit");
    EXPECT_EQ(harness.printed[13], "Demo finished at line 13.");

    const auto& sent = harness.recorder.sent();
    // The click sends two actions, a hover and then the click. Pause and quit send none, so the
    // eleven other lines make 12.
    ASSERT_EQ(sent.size(), 12u);
    EXPECT_EQ(sent[0], Explorer::Action(Explorer::FolderChosen{URL::fileURL("/data/Photos", true)}));
    // The point is computed from the state after the run, using the last frame of Music's path,
    // whose centre is where the click must land.
    const auto frames = harness.recorder.state().frames({1});
    ASSERT_FALSE(frames.empty());
    const Point music{frames.back().midX(), frames.back().midY()};
    EXPECT_EQ(sent[1], Explorer::Action(Explorer::TreemapHovered{music}));
    EXPECT_EQ(sent[2], Explorer::Action(Explorer::TreemapClicked{music}));
    EXPECT_EQ(sent[3], Explorer::Action(Explorer::TreemapHovered{std::nullopt}));
    EXPECT_EQ(sent[4], Explorer::Action(Explorer::CommandInvoked{Explorer::Command::zoomIn}));
    EXPECT_EQ(sent[5], Explorer::Action(Explorer::FocusButtonTapped{Explorer::FocusDirection::up}));
    EXPECT_EQ(sent[6], Explorer::Action(Explorer::ArrowKeyPressed{Explorer::ArrowKey::right}));
    EXPECT_EQ(sent[7], Explorer::Action(Explorer::LegendKindTapped{FileKind::images}));
    EXPECT_EQ(sent[8], Explorer::Action(Explorer::SearchTextChanged{"beach"}));
    EXPECT_EQ(sent[9], Explorer::Action(Explorer::UnreadableFoldersButtonTapped{}));
    EXPECT_EQ(sent[10], Explorer::Action(Explorer::UnreadableFoldersPresentationChanged{false}));
    EXPECT_EQ(sent[11], Explorer::Action(Explorer::SelectionLockToggled{}));

    // Eleven steps that act, each followed by the step delay; the pause sleeps its own time.
    std::vector<Clock::Duration> sleeps(11, 250ms);
    // The pause is the last sleep: no step delay is added to it, and quit does not sleep.
    sleeps.push_back(1500ms);
    EXPECT_EQ(harness.clock.sleeps, sleeps);
    // One call fewer than the thirteen lines that were announced.
    EXPECT_EQ(harness.played.size(), 12u);
}

TEST(DemoRunTest, AStepThatCannotBeDoneNamesItsLineAndSendsNothing) {
    auto scanning = [] {
        auto state = shown();
        state.scanningFolder = URL::fileURL("/data/Photos", true);
        return state;
    };
    // The photos have no video, so only the highlight makes the legend step playable here. The
    // same line without it is expected to fail.
    auto highlightedVideo = [] {
        auto state = shown();
        state.highlightedKind = FileKind::video;
        return state;
    };
    const struct {
        // A function instead of a ready state, so each case builds its own when its turn comes.
        std::function<Explorer::State()> state;
        std::string line;
        std::string message; // empty: the step plays
    } cases[] = {
        {[] { return Explorer::State(); }, "click Music", "Nothing is scanned yet. Add a scan step first."},
        {[] { return Explorer::State(); }, "hover Music", "Nothing is scanned yet. Add a scan step first."},
        {[] { return Explorer::State(); }, "right-click Music", "Nothing is scanned yet. Add a scan step first."},
        {shown, "click Movies", "Movies isn\u2019t in /data/Photos."},
        {shown, "click Music/song.flac", ""}, // below the drawn depth: its folder's centre
        {[] { return Explorer::State(); }, "command zoomOut", "Zoom Out isn\u2019t available now, so its menu item would be dimmed."},
        {[] { return Explorer::State(); }, "compare /s.ormivale", "Nothing is scanned yet. Add a scan step first."},
        {scanning, "compare /s.ormivale", "A scan is still running. Add wait-for-scan first."},
        {[] { return Explorer::State(); }, "rescan", "Nothing is scanned yet. Add a scan step first."},
        {scanning, "rescan", "A scan is still running. Add wait-for-scan first."},
        {[] { return Explorer::State(); }, "legend images", "The legend isn\u2019t showing. Add a scan step first."},
        {shown, "legend video", "The legend doesn\u2019t list Video, because the folder the map shows has none."},
        {highlightedVideo, "legend video", ""}, // tapping it again clears the highlight
        {[] { return Explorer::State(); }, "save-scan /s.ormivale", "There\u2019s no finished scan to save. Add wait-for-scan first."},
        {scanning, "save-scan /s.ormivale", "There\u2019s no finished scan to save. Add wait-for-scan first."},
        {shown, "save-scan /data", "/data is a folder. Give a file to save to."},
        {[] { return Explorer::State(); }, "wait-for-scan", "Nothing is scanned yet. Add a scan step first."},
        {[] {
             // No scan is shown, yet the expected message is about the failure, so the alert has
             // to be considered before the complaint that nothing is scanned.
             Explorer::State state;
             state.alert = ExplorerAlert::scanFailed(AnyError::described("The folder is gone."), false);
             return state;
         },
         "wait-for-scan", "The scan failed. See the alert in the window."},
        {shown, "wait-for-scan", ""},
        {shown, "open-menu Fyle", "The menu bar has no Fyle menu."},
        {shown, "open-menu View > Filter", ""},
    };
    for (const auto& example : cases) {
        Harness harness(example.state());
        const auto error = harness.run(example.line);
        if (example.message.empty()) {
            // The description is read only if the comparison fails, which is when an error exists.
            EXPECT_EQ(error, std::nullopt) << example.line << ": " << error->description();
            continue;
        }
        EXPECT_EQ(error, (DemoScriptError{1, example.message})) << example.line;
        EXPECT_TRUE(harness.recorder.sent().empty()) << example.line;
        // No sleep either: an impossible step fails at once instead of polling until a limit.
        EXPECT_TRUE(harness.clock.sleeps.empty()) << example.line;
    }
}

TEST(DemoRunTest, MenusAndKeysGoThroughTheDriverAfterTheWindowIsKey) {
    Harness harness(shown());
    // The first step has to activate the window three times. The count then stays at zero, so the
    // later steps find the window key and only choose it.
    harness.driver.activationsUntilKey = 3;
    EXPECT_EQ(harness.run("open-menu View\nmenu-item Zoom In\nkey cmd-f\nright-click Music\nmenu-item Nope"), std::nullopt);
    // The menu is looked up before a window is chosen, so a wrong menu name fails without
    // activating anything. The menu-item steps choose no window at all; the bare "choose" entries
    // belong to the menu, the key and the right-click.
    EXPECT_EQ(harness.driver.calls,
              (std::vector<std::string>{"find(View)", "choose", "activate", "activate", "activate", "popUp",
                                        "choose(Zoom In)", "choose", "sendKey(f)", "choose", "shortcutMenu",
                                        "choose(Nope)"}));
    // Three activations of 0.1 s, then one step delay per step.
    EXPECT_EQ(harness.clock.sleeps, (std::vector<Clock::Duration>{100ms, 100ms, 100ms, 250ms, 250ms, 250ms, 250ms, 250ms}));
    // The right-click hovers, then locks the selection on the item before its menu is asked for.
    const auto& sent = harness.recorder.sent();
    // Opening a menu, choosing an item and pressing cmd-f go to the driver alone, so both actions
    // come from the right-click.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Explorer::TreemapHovered>(sent[0]));
    EXPECT_TRUE(std::holds_alternative<Explorer::TreemapSecondaryClicked>(sent[1]));

    Harness failing(shown());
    failing.driver.answers["choose"] = "No menu is open. Add a right-click or open-menu step first.";
    EXPECT_EQ(failing.run("lock\nmenu-item Open"),
              (DemoScriptError{2, "No menu is open. Add a right-click or open-menu step first."}));
}

// The case with 20 is the limit: the window becomes key on the last permitted activation and the
// call still succeeds. With -1 the same 20 activations, 20 × 100 ms = 2 s on the clock, end in an
// error.
TEST(DemoRunTest, TheKeyWindowIsAskedForTwentyTimesAtMost) {
    const struct {
        bool hasWindow;
        int activationsUntilKey;
        size_t activations;
        std::optional<std::string> message;
    } cases[] = {
        {true, 0, 0, std::nullopt},
        {true, 3, 3, std::nullopt},
        {true, 20, 20, std::nullopt},
        {true, -1, 20,
         "Ormivale couldn\u2019t become the active app, so key presses wouldn\u2019t reach its window. Run the demo "
         "from a terminal window that\u2019s in front, and don\u2019t click other apps while it runs."},
        {false, 0, 0, "There\u2019s no window to press keys in."},
    };
    for (const auto& example : cases) {
        Harness harness;
        harness.driver.hasWindow = example.hasWindow;
        // In the case without a window this is 0, so the window would count as key. The error
        // therefore has to come from the failed choice.
        harness.driver.activationsUntilKey = example.activationsUntilKey;
        const auto error = makeWindowKey(7, harness.environment(), {});
        EXPECT_EQ(error, example.message ? std::optional(DemoScriptError{7, *example.message}) : std::nullopt);
        EXPECT_EQ(std::count(harness.driver.calls.begin(), harness.driver.calls.end(), "activate"),
                  ptrdiff_t(example.activations));
        // Every activation is followed by one sleep, including the twentieth when the window still
        // is not key.
        EXPECT_EQ(harness.clock.sleeps, std::vector<Clock::Duration>(example.activations, 100ms));
    }
}

TEST(DemoRunTest, WaitsGiveUpAfterAFixedNumberOfPolls) {
    // A scan that never ends: 6,000 polls of 50 ms, exactly five minutes on the clock.
    auto scanning = shown();
    // Nothing in this test clears the folder, so the wait can end only at its limit.
    scanning.scanningFolder = URL::fileURL("/data/Photos", true);
    Harness slowScan(scanning);
    EXPECT_EQ(slowScan.run("wait-for-scan"), (DemoScriptError{1, "The scan didn\u2019t finish within 5 minutes."}));
    EXPECT_EQ(slowScan.clock.sleeps.size(), 6000u);
    EXPECT_EQ(slowScan.clock.nanoseconds, 300'000'000'000);

    // An alert that shows while the scan runs is looked at only once it has stopped.
    Harness failedScan(scanning);
    // The alert appears after the first sleep and the scan ends after the fourth. A run that
    // looked at the alert during the scan would stop after one sleep instead of four.
    failedScan.clock.afterSleep = [&] {
        if (failedScan.clock.sleeps.size() == 1)
            failedScan.recorder.change([](auto& s) { s.alert = ExplorerAlert::openScanFailed(AnyError::described("x")); });
        if (failedScan.clock.sleeps.size() == 4) failedScan.recorder.change([](auto& s) { s.scanningFolder.reset(); });
    };
    EXPECT_EQ(failedScan.run("wait-for-scan"), (DemoScriptError{1, "The scan failed. See the alert in the window."}));
    EXPECT_EQ(failedScan.clock.sleeps.size(), 4u);

    // A save that never answers: 600 polls, thirty seconds.
    Harness neverSaved(shown());
    // Marks the file as being saved, as the window would, and leaves it so. Without this the step
    // would fail at once with the message that saving didn't start.
    neverSaved.recorder.setReaction([](Explorer::State& s, const Explorer::Action& action) {
        const auto* chosen = std::get_if<Explorer::SaveScanDestinationChosen>(&action);
        if (chosen) s.scanBeingSaved = chosen->file;
        return chosen != nullptr;
    });
    EXPECT_EQ(neverSaved.run("save-scan /out/s.ormivale"),
              (DemoScriptError{1, "Saving to /out/s.ormivale didn\u2019t finish within 30 seconds."}));
    EXPECT_EQ(neverSaved.clock.sleeps.size(), 600u);
    EXPECT_EQ(neverSaved.clock.nanoseconds, 30'000'000'000);
    // The 600 polls only look at the state; the request itself is sent once.
    EXPECT_EQ(neverSaved.recorder.sentOf<Explorer::SaveScanDestinationChosen>().size(), 1u);
}

// The line ends with the save's answer, which the window gives as the reducer does: the file is
// being saved until it answers, and a failure is an alert. The file at the path is never looked
// at, so a failed save that left another file there still stops the demo.
TEST(DemoRunTest, SaveScanEndsWithTheSavesAnswer) {
    const std::string failed = "\u201Cs.ormivale\u201D couldn\u2019t be saved because the disk is full. The previous "
                               "file is unchanged. Free up some space, or choose another disk.";
    const auto earlierAlert = ExplorerAlert::openScanFailed(AnyError::described("earlier"));
    const struct {
        std::string name;
        bool alertBefore;
        // Whether the window takes up the save by marking its file as being saved. If not, the
        // line has to fail without a single poll.
        bool starts;
        std::optional<std::string> failure; // how the save answers, after three polls
        std::optional<DemoScriptError> expected;
        // The file of another save that fails as this one answers, if any.
        std::optional<std::string> otherFailed = std::nullopt;
    } cases[] = {
        {"saved", false, true, std::nullopt, std::nullopt},
        {"failed", false, true, failed, DemoScriptError{1, failed}},
        {"saved while an earlier alert shows", true, true, std::nullopt, std::nullopt},
        {"failed while an earlier alert shows", true, true, failed, DemoScriptError{1, failed}},
        {"not started by the window", false, false, std::nullopt,
         DemoScriptError{1, "Saving to /out/s.ormivale didn\u2019t start."}},
        // The user's own save of another file failed meanwhile: its alert is no answer of this one.
        {"saved while another save failed", false, true, std::nullopt, std::nullopt, "/out/other.ormivale"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = shown();
        if (c.alertBefore) state.alert = earlierAlert;
        Harness harness(state);
        // Without a reaction the action changes nothing, so the run finds no file being saved.
        if (c.starts) {
            harness.recorder.setReaction([](Explorer::State& s, const Explorer::Action& action) {
                const auto* chosen = std::get_if<Explorer::SaveScanDestinationChosen>(&action);
                if (chosen) s.scanBeingSaved = chosen->file;
                return chosen != nullptr;
            });
        }
        harness.clock.afterSleep = [&] {
            // The answer comes during the third sleep only, so a save that starts takes exactly
            // three polls.
            if (harness.clock.sleeps.size() != 3) return;
            harness.recorder.change([&](Explorer::State& s) {
                // Records the failed file with its reason and also shows the alert. The run can
                // tell its own save's failure from another's by the file, which the alert is not
                // given here.
                const auto fail = [&s](const std::string& path, const std::string& reason) {
                    s.failedScanSave = Explorer::State::FailedScanSave{URL::fileURL(path, false), reason};
                    s.alert = ExplorerAlert::saveScanFailed(AnyError::described(reason));
                };
                // Clearing the mark and recording a failure happen in one change, so the run
                // cannot see the save as ended without its failure.
                s.scanBeingSaved.reset();
                if (c.otherFailed) fail(*c.otherFailed, failed);
                if (c.failure) fail("/out/s.ormivale", *c.failure);
            });
        };
        EXPECT_EQ(harness.run("save-scan /out/s.ormivale\nquit"), c.expected);
        // A failed line plays nothing after it; no step delay follows a save.
        EXPECT_EQ(harness.quits, c.expected ? 0 : 1);
        // Three polls of 50 ms if the save started and none otherwise. A step delay would show up
        // as an extra 250 ms.
        EXPECT_EQ(harness.clock.sleeps, std::vector<Clock::Duration>(c.starts ? 3 : 0, 50ms));
    }
}

TEST(DemoRunTest, CompareEndsTheShownComparisonFirstAndWaitsForTheNewOne) {
    auto comparing = shown();
    // A comparison that is already shown makes the step send the menu action first. The fresh
    // harness below has none and sends only the file.
    comparing.comparison = Comparison{photos(), URL::fileURL("/old.ormivale", false), std::nullopt};
    Harness harness(comparing);
    // Nothing here delivers the new comparison, so the wait runs to its limit. The comparison
    // already in the state must not be taken for the answer.
    EXPECT_EQ(harness.run("compare /new.ormivale"),
              (DemoScriptError{1, "Comparing with /new.ormivale didn\u2019t finish within 30 seconds."}));
    EXPECT_EQ(harness.recorder.sent(),
              (std::vector<Explorer::Action>{Explorer::CompareMenuItemChosen{},
                                             Explorer::ComparisonFileChosen{URL::fileURL("/new.ormivale", false)}}));
    EXPECT_EQ(harness.clock.sleeps.size(), 600u);

    Harness fresh(shown());
    fresh.run("compare /new.ormivale");
    EXPECT_EQ(fresh.recorder.sent(),
              (std::vector<Explorer::Action>{Explorer::ComparisonFileChosen{URL::fileURL("/new.ormivale", false)}}));
}

TEST(DemoRunTest, AStoppedRunSleepsNoMoreButStillCountsItsPolls) {
    auto scanning = shown();
    scanning.scanningFolder = URL::fileURL("/data/Photos", true);
    Harness harness(scanning);
    std::stop_source stop;
    // The stop is requested before the run begins, so every sleep returns false from the first one
    // on.
    stop.request_stop();
    EXPECT_EQ(harness.run("lock\nwait-for-scan", stop.get_token()),
              (DemoScriptError{2, "The scan didn\u2019t finish within 5 minutes."}));
    // One step delay after the lock and 6,000 polls. The wait is limited by its number of polls,
    // so it ends even when the sleeps return early.
    EXPECT_EQ(harness.clock.sleeps.size(), 6001u);
}

} // namespace
} // namespace ormivale
