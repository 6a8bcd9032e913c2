#include "AppFeature/Runtime/MainThreadCall.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace ormivale {
namespace {

// One piece of work handed to the main thread. It runs only while its caller still waits for it:
// a caller that gave up (the run is being stopped) leaves nothing behind that could run later.
struct MainJob {
    std::mutex mutex;
    std::condition_variable_any changed;
    enum class Phase { waiting, running, done, abandoned } phase = Phase::waiting;
    const std::function<void()>* work = nullptr;
};

} // namespace

bool runOnMainThread(const std::function<void()>& work, const std::stop_token& stop) {
    auto job = std::make_shared<MainJob>();
    job->work = &work;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [job] {
            {
                std::lock_guard lock(job->mutex);
                if (job->phase == MainJob::Phase::abandoned) return;
                job->phase = MainJob::Phase::running;
            }
            (*job->work)();
            std::lock_guard lock(job->mutex);
            job->phase = MainJob::Phase::done;
            job->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(job->mutex);
    job->changed.wait(lock, stop, [&] { return job->phase == MainJob::Phase::done; });
    if (job->phase == MainJob::Phase::done) return true;
    if (job->phase == MainJob::Phase::waiting) {
        job->phase = MainJob::Phase::abandoned;
        return false;
    }
    // Already running: the work refers to the caller, which must outlive it.
    job->changed.wait(lock, [&] { return job->phase == MainJob::Phase::done; });
    return true;
}

} // namespace ormivale
