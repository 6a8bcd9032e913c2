/*
 * Runs the desktop's opener on a URL and turns its exit status into a result. `open` starts the
 * program and sleeps until the callback stores the wait status or a stop is requested; `verdict`
 * then translates the status.
 */
#include "AppFeature/Services/FileOpener.hpp"

#include "AppFeature/Services/ProgramStart.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/wait.h>

namespace ormivale {

Expected<Done, FileOpener::Failure> FileOpener::verdict(int waitStatus) {
    // An opener ended by a signal has no exit status to read.
    if (!WIFEXITED(waitStatus)) return Unexpected{Failure::didNotStart};
    switch (WEXITSTATUS(waitStatus)) {
    case 0: return Done{};
    case 2: return Unexpected{Failure::gone};
    case 3: return Unexpected{Failure::noApplication};
    default: return Unexpected{Failure::didNotStart};
    }
}

Expected<Done, FileOpener::Failure> FileOpener::open(const std::string& url,
                                                     const std::vector<std::string>& programFolders,
                                                     const std::stop_token& stop) {
    const auto opener = ProgramStart::installed("xdg-open", programFolders);
    if (!opener) return Unexpected{Failure::noOpener};
    // Shared with the thread that waits for the opener, which may outlive this call.
    struct Outcome {
        std::mutex mutex;
        std::condition_variable_any ended;
        std::optional<int> waitStatus;
    };
    auto outcome = std::make_shared<Outcome>();
    // The callback holds its own reference to the outcome, so it can still store the status after
    // a stopped call has returned.
    const int error = ProgramStart::onItsOwn(*opener, {"xdg-open", url}, [outcome](int waitStatus) {
        std::lock_guard lock(outcome->mutex);
        outcome->waitStatus = waitStatus;
        outcome->ended.notify_all();
    });
    if (error != 0) return Unexpected{Failure::didNotStart};
    std::unique_lock lock(outcome->mutex);
    outcome->ended.wait(lock, stop, [&] { return outcome->waitStatus.has_value(); });
    // The status is tested, not the stop: an answer that arrived together with a stop request
    // still counts.
    if (!outcome->waitStatus) return Unexpected{Failure::stopped};
    return verdict(*outcome->waitStatus);
}

} // namespace ormivale
