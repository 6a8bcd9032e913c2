#pragma once

#include "OrmivaleCore/Volumes/VolumeClient.hpp"

#include <string>

namespace ormivale {

// Signals of mounts and unmounts, watched by poll(2) on a mount table file (the kernel marks it
// with POLLPRI on every change). Every mount or unmount gives one signal; the watch ends, and its
// thread with it, when the consumer stops reading.
struct MountChanges {
    static AsyncStream<VolumeClient::Signal> watching(const std::string& mountInfoPath = "/proc/self/mountinfo");
};

} // namespace ormivale
