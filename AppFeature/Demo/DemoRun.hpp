#pragma once

#include "AppFeature/Demo/DemoDriver.hpp"
#include "AppFeature/Demo/DemoScript.hpp"
#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "Architecture/Timing/Clock.hpp"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace ormivale {

// Everything a demo run reaches the application through. The run itself goes on a thread of its
// own, so that its sleeps and polls never hold up the window: every read of the store, every send
// and every driver call goes through `onMain`, which runs the work on the main thread and returns
// once it has run.
struct DemoRunEnvironment {
    ExplorerViewStore store;
    DemoDriver* driver = nullptr;
    // Runs the work on the main thread and waits for it; returns false (work not run) once the
    // run is being stopped.
    std::function<bool(const std::function<void()>&)> onMain;
    Clock clock;
    // One progress line, without its line end, for standard output.
    std::function<void(const std::string&)> print;
    std::function<bool(const std::string&)> isFolder;
    // Ends the application; called at most once, by the quit step.
    std::function<void()> quit;
    // The pause after each step that acts.
    Clock::Duration stepDelay{0};
    // Told after each line has played and its step delay passed (a recording takes its frame).
    std::function<void(int line)> linePlayed;

    // Folders on the disk.
    static bool isFolderOnDisk(const std::string& path);
};

// Plays the script line by line; ends after quit or the last line, or with the first step that
// cannot be done (what earlier steps did stays). A stopped token ends sleeps at once.
std::optional<DemoScriptError> runDemo(const DemoScript& script, const DemoRunEnvironment& environment,
                                       std::stop_token stop = {});

// Brings the application forward until the chosen window is key: at most 20 activations, each
// followed by 0.1 s on the clock.
std::optional<DemoScriptError> makeWindowKey(int line, const DemoRunEnvironment& environment, std::stop_token stop);

} // namespace ormivale
