#pragma once

#include <functional>

namespace ormivale::testing {

// Runs `body` in a forked child that cannot bypass file permissions: as root (CI runs as root)
// the child first drops to the user and group "nobody" (65534). Returns the body's result, or -1
// when the child could not drop its privileges or did not exit normally. The body must only use
// async-signal-safe work or plain computation; it must not touch gtest.
int runUnprivileged(const std::function<int()>& body);

} // namespace ormivale::testing
