#pragma once

#include "AppFeature/Runtime/MainThreadCall.hpp"
#include "Architecture/Effects/CurrentEffect.hpp"

#include <QCoreApplication>
#include <QThread>

#include <optional>
#include <type_traits>
#include <utility>

namespace ormivale {

// Runs `work` on the application's main thread and gives its result: at once when called
// there (or when there is no application object, as in tests of pure rules), else by waiting
// for the main thread's event loop to run it. Panels, the clipboard and the desktop services
// are only used from the main thread. An effect cancelled while it waits (the window closing,
// the application quitting after its event loop ended) stops waiting: the work never runs and
// the result is the empty value (nothing chosen, not opened).
template <typename Work>
auto onMainThread(Work&& work) -> std::invoke_result_t<Work&> {
    using Result = std::invoke_result_t<Work&>;
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() == application->thread()) return work();
    if constexpr (std::is_void_v<Result>) {
        runOnMainThread([&] { work(); }, currentEffectStopToken());
    } else {
        std::optional<Result> result;
        runOnMainThread([&] { result.emplace(work()); }, currentEffectStopToken());
        if (!result) return Result{};
        return std::move(*result);
    }
}

} // namespace ormivale
