#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace ormivale::testing {

// Runs `body` in a forked child with a mount namespace of its own, so that the mounts it makes
// (see mountMemoryVolume) are seen by nobody else and vanish with it. Gives the body's result,
// or `unavailable` when this machine does not let a process make its own mounts. The body must
// not touch gtest: it prints what went wrong to standard error and returns non-zero.
struct PrivateMounts {
    static constexpr int unavailable = 254;
    // What a body gives when `mountDiskImage` failed.
    static constexpr int noDiskImages = 253;
    static int run(const std::function<int()>& body);
    // Mounts a tmpfs of `kilobytes` at an existing folder; false (and errno) when refused.
    static bool mountMemoryVolume(const std::string& folder, int kilobytes);
    // Makes a file system of `type` (mkfs.TYPE, given `options` before the image) in a new sparse
    // image file of `megabytes` and mounts it at an existing folder through a loop device, which
    // the kernel lets go with the mount. False when the maker is not installed or this machine
    // has no loop devices.
    static bool mountDiskImage(const std::string& image, int megabytes, const std::string& type,
                               const std::vector<std::string>& options, const std::string& folder);
    // Passes when `run` gave 0, skips (saying why) when mounts or disk images were unavailable,
    // else fails.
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
