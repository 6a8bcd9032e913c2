#pragma once

#include <functional>

namespace ormivale {

// Where a store reduces the actions its effects send: the application's main thread. The
// application gives one that posts to its event loop; tests and tools use `RunLoopExecutor`.
class MainExecutor {
public:
    virtual ~MainExecutor() = default;
    // Runs the job on the main thread later, in the order posted. Callable from any thread.
    virtual void post(std::function<void()> job) = 0;
    virtual bool isMainThread() const = 0;
};

} // namespace ormivale
