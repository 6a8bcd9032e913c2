#pragma once

#include <functional>
#include <stop_token>

namespace ormivale {

// Runs the work on the Qt main thread, through its event loop, and waits for it; false when the
// stop came first and the work will never run. Never called on the main thread itself.
bool runOnMainThread(const std::function<void()>& work, const std::stop_token& stop);

} // namespace ormivale
