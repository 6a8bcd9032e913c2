#include "AppFeature/Runtime/QtMainExecutor.hpp"

#include <QMetaObject>
#include <QThread>

#include <utility>

namespace ormivale {

QtMainExecutor::QtMainExecutor() : context_(std::make_unique<QObject>()) {}

QtMainExecutor::~QtMainExecutor() = default;

void QtMainExecutor::post(std::function<void()> job) {
    // Queued even on the main thread: a post is always "later", never inside the caller.
    QMetaObject::invokeMethod(context_.get(), [job = std::move(job)] { job(); }, Qt::QueuedConnection);
}

bool QtMainExecutor::isMainThread() const { return QThread::currentThread() == context_->thread(); }

} // namespace ormivale
