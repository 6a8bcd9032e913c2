#pragma once

#include <cstdio>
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
    // Passes when `run` gave 0, skips (saying why) when mounts were unavailable, else fails.
    static void expectPassed(int result);
};

// A check inside `PrivateMounts::run`'s body: prints the failed condition and ends the body.
#define REQUIRE_IN_CHILD(condition)                                                            \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition);      \
            return 1;                                                                          \
        }                                                                                      \
    } while (false)

} // namespace ormivale::testing
