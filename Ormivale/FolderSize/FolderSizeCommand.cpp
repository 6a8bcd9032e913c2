#include "Ormivale/FolderSize/FolderSizeCommand.hpp"

#include "Ormivale/FolderSize/FolderSize.hpp"
#include "OrmivaleCore/Foundation/CommandOutput.hpp"

#include <signal.h>

#include <atomic>
#include <ctime>
#include <optional>
#include <thread>

namespace ormivale {
namespace {

// Turns SIGINT and SIGTERM into a stop request while it lives. The signals are blocked first,
// in this thread and so in every thread started later (the scanner's pool among them), and
// taken by one watching thread.
class InterruptWatch {
public:
    InterruptWatch() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
        watcher_ = std::jthread([this](std::stop_token done) {
            const timespec interval{0, 50'000'000};
            while (!done.stop_requested()) {
                if (const int signal = sigtimedwait(&signals_, nullptr, &interval); signal > 0) {
                    signal_ = signal;
                    stop_.request_stop();
                    return;
                }
            }
        });
    }
    ~InterruptWatch() {
        watcher_.request_stop();
        watcher_.join();
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    std::stop_token token() const { return stop_.get_token(); }
    // The status a shell shows for a program the signal ended; none while no signal came.
    std::optional<int> exitStatus() const {
        const int signal = signal_;
        if (signal == 0) return std::nullopt;
        return signal == SIGTERM ? CommandLine::terminated : CommandLine::interrupted;
    }

private:
    sigset_t signals_{};
    sigset_t previous_{};
    std::stop_source stop_;
    std::atomic<int> signal_ = 0;
    std::jthread watcher_;
};

} // namespace

int runGetFolderSize(const CommandLine::GetFolderSize& command, std::ostream& output, std::ostream& errors) {
    InterruptWatch interrupt;
    const auto result = FolderSize::measure(command.folder, FolderSize::diskMeasure(), interrupt.token());
    if (!result) {
        const auto& error = result.error().error;
        if (!error) return interrupt.exitStatus().value_or(CommandLine::interrupted);
        errors << "ormivale: " << description(*error) << "\n";
        return *error == ScanFolderError::notAFolder ? CommandLine::notAFolder : CommandLine::cantOpen;
    }
    // A measurement that finished just as the interruption came still counts as interrupted:
    // the person asked to stop.
    if (const auto status = interrupt.exitStatus()) return *status;
    const FolderSize& size = result.value();
    switch (command.format) {
    case CommandLine::SizeFormat::sentence:
        output << size.sentence() << "\n";
        break;
    case CommandLine::SizeFormat::bytes:
        output << size.size << "\n";
        if (size.unreadableFolderCount > 0) errors << "ormivale: " << size.sentence() << "\n";
        break;
    case CommandLine::SizeFormat::json:
        output << size.json() << "\n";
        break;
    }
    return finishCommandOutput(output, errors, "ormivale") ? CommandLine::succeeded : CommandLine::cantOpen;
}

} // namespace ormivale
