#pragma once

#include "Architecture/Store/MainExecutor.hpp"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace ormivale {

// The application's main thread for a store: actions its effects send are queued into the Qt
// event loop of the thread that made the executor, and reduced there in the order they were
// posted. Once the executor is gone, posted jobs are dropped; the store cancels its effects
// before that, so no sender waits for them.
class QtMainExecutor final : public MainExecutor {
public:
    QtMainExecutor();
    ~QtMainExecutor() override;

    void post(std::function<void()> job) override;
    bool isMainThread() const override;

private:
    std::unique_ptr<QObject> context_;
};

} // namespace ormivale
