#pragma once

#include <functional>
#include <string>

namespace ormivale::testing {

// Runs `body` in a forked child with a mount namespace of its own, so that the mounts it makes
// (see mountMemoryVolume) are seen by nobody else and vanish with it. Gives the body's result,
// or `unavailable` when this machine does not let a process make its own mounts. The body must
// not touch gtest: it prints what went wrong to standard error and returns non-zero.
struct PrivateMounts {
    static constexpr int unavailable = 254;
    static int run(const std::function<int()>& body);
    // Mounts a tmpfs of `kilobytes` at an existing folder; false (and errno) when refused.
    static bool mountMemoryVolume(const std::string& folder, int kilobytes);
};

} // namespace ormivale::testing
