/*
 * Plays a demo script line by line, turning each step into store actions or driver calls. The run
 * sleeps and polls on the thread that called it and reaches the state, the store and the driver
 * through env_.onMain, which must have finished the work when it returns, because the callers read
 * the results from their own local variables. Steps report trouble as a Failure, and play() adds
 * the line number and stops there. Steps that start something slow either poll for its result or
 * leave that to a later wait step.
 */
#include "AppFeature/Demo/DemoRun.hpp"

#include "AppFeature/Explorer/ExplorerState.hpp"

#include <sys/stat.h>

#include <chrono>

namespace ormivale {
namespace {

using namespace std::chrono_literals;
using Step = DemoScript::Step;

// Waited time is counted, not measured: each poll adds exactly this much, whatever the sleep took.
constexpr Clock::Duration pollInterval = 50ms;
// 30 seconds make 600 sleeps of 50 ms, with one last check after them. The failure messages spell
// the limit out in words, so they have to change along with it.
constexpr Clock::Duration waitLimit = 30s;
// Scans get 6000 sleeps of 50 ms; the message in the WaitForScan step names the same limit as 5
// minutes.
constexpr Clock::Duration scanLimit = 300s;
constexpr Clock::Duration activationInterval = 100ms;
// At 100 ms each this allows 20 requests for activation and 21 checks.
constexpr Clock::Duration activationLimit = 2s;

constexpr std::string_view nothingScanned = "Nothing is scanned yet. Add a scan step first.";
constexpr std::string_view stillScanning = "A scan is still running. Add wait-for-scan first.";
constexpr std::string_view quitUnderTheRun = "Ormivale quit before the demo finished.";

// A failure that ends the run: the error to report.
struct Failure {
    std::string message;
};

// One run: the environment, the line playing now and the step helpers.
class Run {
public:
    Run(const DemoRunEnvironment& environment, std::stop_token stop) : env_(environment), stop_(std::move(stop)) {}

    // Returns the first failure with its line number, or nothing when the script ran to its end or
    // reached a quit step. Lines after either of these are not played.
    std::optional<DemoScriptError> play(const DemoScript& script) {
        for (const DemoScript::Line& line : script.lines) {
            line_ = line.number;
            env_.print("Demo line " + std::to_string(line.number) + ": " + line.step.text());
            bool isQuit = false;
            bool delays = true;
            const auto failure = std::visit(
                [&](const auto& step) -> std::optional<Failure> {
                    using S = std::decay_t<decltype(step)>;
                    isQuit = std::is_same_v<S, Step::Quit>;
                    // Pausing, saving and waiting for a scan take their own time, so the usual
                    // delay isn't added to them; after quit nothing more is to be shown.
                    delays = !std::is_same_v<S, Step::Pause> && !std::is_same_v<S, Step::SaveScan> &&
                             !std::is_same_v<S, Step::WaitForScan> && !isQuit;
                    return perform(step);
                },
                line.step.value);
            if (failure) return DemoScriptError{line.number, failure->message};
            if (isQuit) return std::nullopt;
            if (delays) sleep(env_.stepDelay);
            // Called after the delay, so whoever listens finds the window as it looks once the
            // step has had time to settle. A line that failed and a quit line are not announced.
            if (env_.linePlayed) env_.linePlayed(line.number);
        }
        env_.print("Demo finished after its last line. Add quit to end the recording there.");
        return std::nullopt;
    }

    // --- Shared by the key window and the steps ---

    // Runs the work on the main thread; a failure when the application no longer runs it.
    std::optional<Failure> onMain(const std::function<void()>& work) const {
        if (!env_.onMain(work)) return Failure{std::string(quitUnderTheRun)};
        return std::nullopt;
    }

    // An empty result means the work was not run, because the application has quit. When Value is
    // itself optional, the outer level carries that meaning and the inner one is the answer that
    // was read.
    template <typename Value>
    std::optional<Value> readOnMain(const std::function<Value(const Explorer::State&)>& read) const {
        std::optional<Value> value;
        env_.onMain([&] { value = read(env_.store.state()); });
        return value;
    }

    // A sleep that ends early (the run is being stopped) counts as finished.
    void sleep(Clock::Duration duration) const {
        // A stop request reaches the run only here, by cutting sleeps short. The polling loops
        // still count the full interval, so they end by their own limits.
        if (duration > Clock::Duration::zero()) env_.clock.sleep(duration, stop_);
    }

    // The window is chosen once and then checked repeatedly, since activation is only a request to
    // the window system and may take effect later or not at all. Must not be called from inside
    // onMain work, because it sleeps between its own visits to the main thread.
    std::optional<Failure> makeWindowKey() const {
        bool chosen = false;
        if (auto failure = onMain([&] { chosen = env_.driver->chooseWindowToMakeKey(); })) return failure;
        if (!chosen) return Failure{"There\u2019s no window to press keys in."};
        for (Clock::Duration waited{0};; waited += activationInterval) {
            bool isKey = false;
            if (auto failure = onMain([&] { isKey = env_.driver->isChosenWindowKey(); })) return failure;
            // Checked before the first request, so a window that is already active costs no delay.
            if (isKey) return std::nullopt;
            if (waited >= activationLimit) {
                return Failure{"Ormivale couldn\u2019t become the active app, so key presses wouldn\u2019t reach its "
                               "window. Run the demo from a terminal window that\u2019s in front, and don\u2019t "
                               "click other apps while it runs."};
            }
            if (auto failure = onMain([&] { env_.driver->activateChosenWindow(); })) return failure;
            sleep(activationInterval);
        }
    }

private:
    // Polls until the condition holds: an alert ends the wait, and so do 600 polls.
    std::optional<Failure> wait(const std::string& label, const std::function<bool()>& condition) const {
        for (Clock::Duration waited{0};; waited += pollInterval) {
            // The condition comes before the alert, so work that is done counts as done even with
            // an alert showing.
            if (condition()) return std::nullopt;
            // A state that can't be read counts as an alert, which ends the wait when the
            // application is gone instead of polling up to the limit.
            if (readOnMain<bool>([](const Explorer::State& s) { return s.alert.hasValue(); }).value_or(true))
                return Failure{label + " failed. See the alert in the window."};
            if (waited >= waitLimit) return Failure{label + " didn\u2019t finish within 30 seconds."};
            sleep(pollInterval);
        }
    }

    // The centre of the item's rectangle on the map, on the main thread.
    std::variant<Point, Failure> point(const std::string& path) const {
        // Reads the state directly, so callers have to be inside onMain work already. The path is
        // taken relative to the scanned root, and the last of the frames along the index path is
        // the item's own. A rectangle from 10 to 30 across and 20 to 60 down gives the point (20,
        // 40).
        const Explorer::State& state = env_.store.state();
        if (!state.root) return Failure{std::string(nothingScanned)};
        const URL url = state.root->url().appendingPath(path, false);
        const auto indexPath = state.root->pathTo(url);
        if (!indexPath) return Failure{path + " isn\u2019t in " + state.root->url().displayPath() + "."};
        const auto frames = state.frames(*indexPath);
        if (frames.empty() || frames.back().isEmpty())
            return Failure{path + " isn\u2019t drawn on the map. Zoom in or choose a larger item."};
        return Point{frames.back().midX(), frames.back().midY()};
    }

    // Checks, then sends, in one turn of the main thread.
    std::optional<Failure> onMainChecked(const std::function<std::optional<Failure>()>& work) const {
        std::optional<Failure> failure;
        // Two kinds of failure come out here: the application no longer running the work, in which
        // case the work's own answer was never set, and otherwise whatever the work returned.
        if (auto quit = onMain([&] { failure = work(); })) return quit;
        return failure;
    }

    std::optional<Failure> send(Explorer::Action action) const {
        // The action is moved from inside the lambda, so the work may run only once.
        return onMain([&] { env_.store.send(std::move(action)); });
    }

    std::optional<Failure> perform(const Step::Click& step) const {
        return onMainChecked([&]() -> std::optional<Failure> {
            auto at = point(step.path);
            if (auto* failure = std::get_if<Failure>(&at)) return *failure;
            // The hover goes first, at the same point, as a pointer arrives over an item before it
            // is pressed.
            env_.store.send(Explorer::TreemapHovered{std::get<Point>(at)});
            env_.store.send(Explorer::TreemapClicked{std::get<Point>(at)});
            return std::nullopt;
        });
    }

    std::optional<Failure> perform(const Step::Command& step) const {
        return onMainChecked([&]() -> std::optional<Failure> {
            // A command is refused exactly when the state says it can't be performed, so a script
            // can't do what a person at the menu couldn't.
            if (!env_.store.state().canPerform(step.command))
                return Failure{std::string(title(step.command)) + " isn\u2019t available now, so its menu item would be dimmed."};
            env_.store.send(Explorer::CommandInvoked{step.command});
            return std::nullopt;
        });
    }

    // Something scanned and no scan running.
    static std::optional<Failure> finishedScan(const Explorer::State& state) {
        if (!state.root) return Failure{std::string(nothingScanned)};
        if (state.isScanning()) return Failure{std::string(stillScanning)};
        return std::nullopt;
    }

    std::optional<Failure> perform(const Step::Compare& step) const {
        if (auto failure = onMainChecked([&]() -> std::optional<Failure> {
                if (auto failure = finishedScan(env_.store.state())) return failure;
                // A comparison showing ends before the new file is chosen.
                if (env_.store.state().comparison) env_.store.send(Explorer::CompareMenuItemChosen{});
                env_.store.send(Explorer::ComparisonFileChosen{step.file});
                return std::nullopt;
            }))
            return failure;
        return wait("Comparing with " + step.file.displayPath(), [&] {
            return readOnMain<bool>([&](const Explorer::State& state) {
                       // The address is compared too, so a comparison with some other file doesn't
                       // end the wait, and the changes must have been worked out for the map. An
                       // unreadable state counts as not yet done; wait() then ends through its
                       // alert check.
                       return state.comparison && state.comparison->url == step.file && state.mapChanges().has_value();
                   })
                .value_or(false);
        });
    }

    std::optional<Failure> perform(const Step::Focus& step) const { return send(Explorer::FocusButtonTapped{step.direction}); }

    std::optional<Failure> perform(const Step::Hover& step) const {
        if (!step.path) return send(Explorer::TreemapHovered{std::nullopt});
        return onMainChecked([&]() -> std::optional<Failure> {
            auto at = point(*step.path);
            if (auto* failure = std::get_if<Failure>(&at)) return *failure;
            env_.store.send(Explorer::TreemapHovered{std::get<Point>(at)});
            return std::nullopt;
        });
    }

    std::optional<Failure> perform(const Step::Key& step) const { return send(Explorer::ArrowKeyPressed{step.key}); }

    std::optional<Failure> perform(const Step::Legend& step) const {
        return onMainChecked([&]() -> std::optional<Failure> {
            const Explorer::State& state = env_.store.state();
            // Totals are taken from the folder the map is zoomed to, not from the scanned root, so
            // a kind that exists elsewhere in the scan can still be missing here.
            const auto shown = state.root ? state.root->nodeAt(state.zoomPath) : std::nullopt;
            if (!shown || state.emptyMap()) return Failure{"The legend isn\u2019t showing. Add a scan step first."};
            const auto totals = shown->kindTotals();
            const auto total = totals.find(step.kind);
            // A kind with no total is still accepted while it is the highlighted one, so a
            // highlight can be tapped again after zooming into a folder without that kind.
            if ((total == totals.end() || total->second <= 0) && state.highlightedKind != step.kind) {
                return Failure{"The legend doesn\u2019t list " + std::string(name(step.kind)) +
                               ", because the folder the map shows has none."};
            }
            env_.store.send(Explorer::LegendKindTapped{step.kind});
            return std::nullopt;
        });
    }

    std::optional<Failure> perform(const Step::MenuItem& step) const {
        return onMainChecked([&]() -> std::optional<Failure> {
            // Acts on a menu an earlier step has opened; the window is not activated here.
            if (auto message = env_.driver->chooseMenuItem(step.title)) return Failure{*message};
            return std::nullopt;
        });
    }

    std::optional<Failure> perform(const Step::OpenMenu& step) const {
        std::string titles;
        // Joins the titles for messages only: View and Zoom become "View > Zoom".
        for (const auto& title : step.titles) titles += (titles.empty() ? "" : " > ") + title;
        if (auto failure = onMainChecked([&]() -> std::optional<Failure> {
                // Looked up before the window is activated, so a wrong title fails at once. The
                // driver keeps the menu it found for the later popUpFoundMenu() call, so nothing
                // in between may look up another.
                if (!env_.driver->findMenuBarMenu(step.titles)) return Failure{"The menu bar has no " + titles + " menu."};
                return std::nullopt;
            }))
            return failure;
        if (auto failure = makeWindowKey()) return failure;
        if (auto failure = onMainChecked([&]() -> std::optional<Failure> {
                if (auto message = env_.driver->popUpFoundMenu()) return Failure{*message};
                return std::nullopt;
            }))
            return failure;
        // The menu opens on a later turn of the event loop, so success of the call above doesn't
        // mean it is showing yet. If the application quits, open stays false and wait() ends by
        // itself.
        return wait("Opening " + titles, [&] {
            bool open = false;
            env_.onMain([&] { open = env_.driver->isMenuOpen(); });
            return open;
        });
    }

    std::optional<Failure> perform(const Step::Pause& step) const {
        sleep(step.duration);
        return std::nullopt;
    }

    std::optional<Failure> perform(const Step::Press& step) const {
        // Keys go to the active window, so activation has to succeed first. sendKey() only queues
        // the key; the step doesn't wait for its effect.
        if (auto failure = makeWindowKey()) return failure;
        return onMainChecked([&]() -> std::optional<Failure> {
            if (auto message = env_.driver->sendKey(step.key)) return Failure{*message};
            return std::nullopt;
        });
    }

    std::optional<Failure> perform(const Step::RightClick& step) const {
        // Holds the point from the first visit to the main thread for the second one. It is set
        // whenever the first visit reports no failure, which makes the later dereference valid.
        std::optional<Point> at;
        if (auto failure = onMainChecked([&]() -> std::optional<Failure> {
                auto found = point(step.path);
                if (auto* failure = std::get_if<Failure>(&found)) return *failure;
                at = std::get<Point>(found);
                env_.store.send(Explorer::TreemapHovered{*at});
                return std::nullopt;
            }))
            return failure;
        // Activation sleeps and polls, so it stands between the two visits to the main thread and
        // can't be part of either.
        if (auto failure = makeWindowKey()) return failure;
        return onMainChecked([&]() -> std::optional<Failure> {
            // The store learns of the click before the menu is asked for, and both happen in one
            // turn, so no other event comes between them.
            env_.store.send(Explorer::TreemapSecondaryClicked{*at});
            if (auto message = env_.driver->popUpShortcutMenu(*at)) return Failure{*message};
            return std::nullopt;
        });
    }

    // The save answers through the state: it runs while `scanBeingSaved` names the file, and it
    // failed when the last failed save is of this file, told in the save's own sentence; another
    // alert shown meanwhile (another save's, a scan's) is no answer of this save. What stands at
    // the path says nothing: a failed save can leave another file there than before.
    std::optional<Failure> perform(const Step::SaveScan& step) const {
        const std::string path = step.file.path();
        const auto finished = readOnMain<bool>([](const Explorer::State& s) { return s.root && !s.isScanning(); });
        if (!finished) return Failure{std::string(quitUnderTheRun)};
        if (!*finished) return Failure{"There\u2019s no finished scan to save. Add wait-for-scan first."};
        if (env_.isFolder(path)) return Failure{step.file.displayPath() + " is a folder. Give a file to save to."};
        const std::string label = "Saving to " + step.file.displayPath();
        if (auto failure = onMainChecked([&]() -> std::optional<Failure> {
                env_.store.send(Explorer::SaveScanDestinationChosen{step.file});
                // Read in the same turn as the send: if the state doesn't name this file right
                // away, the save was not accepted and there is nothing to wait for.
                if (env_.store.state().scanBeingSaved != step.file) return Failure{label + " didn\u2019t start."};
                return std::nullopt;
            }))
            return failure;
        // A loop of its own rather than wait(), which would take any alert for a failure of this
        // save.
        for (Clock::Duration waited{0};; waited += pollInterval) {
            std::optional<std::optional<Failure>> outcome; // set once the save has answered
            if (auto quit = onMain([&] {
                    const Explorer::State& s = env_.store.state();
                    // Still saving: outcome stays unset and the loop goes on. A recorded failure
                    // is looked at only after this.
                    if (s.scanBeingSaved == step.file) return;
                    if (s.failedScanSave && s.failedScanSave->file == step.file)
                        outcome = Failure{s.failedScanSave->reason};
                    else
                        outcome = std::optional<Failure>();
                }))
                return quit;
            if (outcome) return *outcome;
            if (waited >= waitLimit) return Failure{label + " didn\u2019t finish within 30 seconds."};
            sleep(pollInterval);
        }
    }

    // Returns as soon as the scan is asked for; a script that needs the result follows it with
    // wait-for-scan.
    std::optional<Failure> perform(const Step::Scan& step) const { return send(Explorer::FolderChosen{step.folder}); }

    std::optional<Failure> perform(const Step::Search& step) const { return send(Explorer::SearchTextChanged{step.text}); }

    std::optional<Failure> perform(const Step::UnreadableFolders& step) const {
        // Showing goes through the button's action, while hiding sends the presentation change
        // directly.
        if (step.isShown) return send(Explorer::UnreadableFoldersButtonTapped{});
        return send(Explorer::UnreadableFoldersPresentationChanged{false});
    }

    std::optional<Failure> perform(const Step::Lock&) const { return send(Explorer::SelectionLockToggled{}); }

    std::optional<Failure> perform(const Step::Quit&) const {
        // Printed before quitting, while the application is still there to run the work that
        // follows.
        env_.print("Demo finished at line " + std::to_string(line_) + ".");
        return onMain([&] { env_.quit(); });
    }

    std::optional<Failure> perform(const Step::Rescan&) const {
        return onMainChecked([&]() -> std::optional<Failure> {
            // Check and send share one turn, so no other scan can start between them.
            if (auto failure = finishedScan(env_.store.state())) return failure;
            env_.store.send(Explorer::ScanAgainButtonTapped{});
            return std::nullopt;
        });
    }

    // Alerts are looked at only once the scan has stopped.
    std::optional<Failure> perform(const Step::WaitForScan&) const {
        for (Clock::Duration waited{0};; waited += pollInterval) {
            const auto scanning = readOnMain<bool>([](const Explorer::State& s) { return s.isScanning(); });
            if (!scanning) return Failure{std::string(quitUnderTheRun)};
            if (!*scanning) break;
            if (waited >= scanLimit) return Failure{"The scan didn\u2019t finish within 5 minutes."};
            sleep(pollInterval);
        }
        // No map and no alert: no scan was ever asked for.
        const auto outcome = readOnMain<std::optional<Failure>>([](const Explorer::State& s) -> std::optional<Failure> {
            if (!s.root && !s.alert.hasValue()) return Failure{std::string(nothingScanned)};
            // An alert counts as failure even when a map is there.
            if (!s.root || s.alert.hasValue()) return Failure{"The scan failed. See the alert in the window."};
            return std::nullopt;
        });
        // The outer level is empty only if the application quit between the last poll and this
        // read; the inner one is the verdict on the scan.
        if (!outcome) return Failure{std::string(quitUnderTheRun)};
        return *outcome;
    }

    // Held by reference, so the environment has to outlive the run.
    const DemoRunEnvironment& env_;
    std::stop_token stop_;
    int line_ = 0;
};

} // namespace

// stat() follows symbolic links, so a link to a folder counts as a folder. A path that doesn't
// exist or can't be examined gives false.
bool DemoRunEnvironment::isFolderOnDisk(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Blocks the calling thread until the script has ended, failed or quit.
std::optional<DemoScriptError> runDemo(const DemoScript& script, const DemoRunEnvironment& environment,
                                       std::stop_token stop) {
    return Run(environment, std::move(stop)).play(script);
}

// The line serves only to label the error; no script is played.
std::optional<DemoScriptError> makeWindowKey(int line, const DemoRunEnvironment& environment, std::stop_token stop) {
    if (auto failure = Run(environment, std::move(stop)).makeWindowKey()) return DemoScriptError{line, failure->message};
    return std::nullopt;
}

} // namespace ormivale
