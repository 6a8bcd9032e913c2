/*
 * Plays a demo script on its own thread and brings the outcome back to the main thread. `start()`
 * wires the store, the driver and the optional recorder into a `DemoRunEnvironment`, passes it to
 * `runDemo`, then has the main thread keep the error, finish the recording and emit `finished()`.
 * The thread reaches all of this through a plain pointer to `Run`, so the destructor stops and
 * joins it before `Run` is freed.
 */
#include "AppFeature/Demo/DemoSession.hpp"

#include "AppFeature/Demo/DemoRecorder.hpp"
#include "AppFeature/Demo/DemoRun.hpp"
#include "AppFeature/Demo/DemoScript.hpp"
#include "AppFeature/Demo/QtDemoDriver.hpp"
#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Runtime/MainThreadCall.hpp"
#include "OrmivaleCore/Text/DisplayName.hpp"

#include <QApplication>
#include <QPointer>

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

namespace ormivale {

struct DemoSession::Run {
    DemoScript script;
    ExplorerViewStore store;
    std::function<QWidget*()> mainWindow;
    Options options;
    std::unique_ptr<QtDemoDriver> driver;
    std::unique_ptr<DemoRecorder> recorder;
    std::optional<DemoScriptError> error;
    bool framesFailed = false; // read and written on the main thread only
    // Declared last, so it is destroyed first: a `jthread` joins in its destructor, while the
    // members its run uses still exist.
    std::jthread thread;
};

DemoSession::DemoSession(DemoScript script, ExplorerViewStore store, std::function<QWidget*()> mainWindow,
                         Options options)
    : run_(std::make_unique<Run>(Run{std::move(script), std::move(store), std::move(mainWindow), std::move(options),
                                     nullptr, nullptr, std::nullopt, false, {}})) {
    // Uses the callback held in `run_`: the parameter has been moved from by now.
    run_->driver = std::make_unique<QtDemoDriver>(run_->mainWindow);
    if (run_->options.framesFolder)
        run_->recorder = std::make_unique<DemoRecorder>(*run_->options.framesFolder, run_->mainWindow);
}

DemoSession::~DemoSession() {
    // Not joinable when `start()` was never called. The stop is requested before the join, which
    // blocks the main thread that the run's calls need.
    if (run_->thread.joinable()) {
        run_->thread.request_stop();
        run_->thread.join();
    }
}

const std::optional<DemoScriptError>& DemoSession::error() const { return run_->error; }

bool DemoSession::framesFailed() const { return run_->framesFailed; }

void DemoSession::start() {
    run_->thread = std::jthread([this, run = run_.get()](std::stop_token stop) {
        // On the main thread: a frame that can't be written is told, and makes the recording fail.
        auto report = [run](const std::optional<std::string>& failure) {
            if (!failure) return;
            run->framesFailed = true;
            std::cerr << "ormivale: " << displayName(*failure) << std::endl;
        };
        DemoRunEnvironment environment;
        environment.store = run->store;
        environment.driver = run->driver.get();
        environment.onMain = [stop](const std::function<void()>& work) { return runOnMainThread(work, stop); };
        environment.clock = Clock::live();
        environment.print = [](const std::string& line) { std::cout << line << std::endl; };
        environment.isFolder = DemoRunEnvironment::isFolderOnDisk;
        environment.stepDelay = run->options.stepDelay;
        environment.quit = [run, report] {
            if (run->recorder) report(run->recorder->finish());
            QApplication::quit();
        };
        // `environment` can be captured by reference: it is a local of this thread function and
        // outlives the `runDemo` call.
        if (run->recorder) {
            environment.linePlayed = [run, report, &environment](int line) {
                environment.onMain([&] { report(run->recorder->capture(line)); });
            };
        }
        auto error = runDemo(run->script, environment, stop);
        // The error and the last recording failure are stored before `finished()` is emitted, so a
        // directly connected slot can read both.
        runOnMainThread(
            [&] {
                run->error = std::move(error);
                if (run->recorder) report(run->recorder->finish());
                Q_EMIT finished();
            },
            stop);
    });
}

} // namespace ormivale
