#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace ormivale {

struct DemoScript;
struct DemoScriptError;
struct ExplorerViewStore;

// One demo played in the running application: the run goes on its own thread and reaches the
// window only through the Qt event loop, so the window keeps drawing, menus keep tracking and
// effects keep arriving while it sleeps and polls. Made, started and destroyed on the main thread.
class DemoSession : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::chrono::nanoseconds stepDelay = std::chrono::seconds(1);
        // Where a frame of the windows is written after each line; none: no recording.
        std::optional<std::string> framesFolder;
    };

    DemoSession(DemoScript script, ExplorerViewStore store, std::function<QWidget*()> mainWindow, Options options);
    // Stops the run (its sleeps end at once) and waits for its thread.
    ~DemoSession() override;

    void start();
    // The run's error, once it has ended with one.
    const std::optional<DemoScriptError>& error() const;
    // Whether a frame could not be written (each failure is told on standard error as it comes).
    bool framesFailed() const;

Q_SIGNALS:
    // The run ended: after quit, after its last line, or at a failure (see `error`).
    void finished();

private:
    struct Run;
    std::unique_ptr<Run> run_;
};

} // namespace ormivale
