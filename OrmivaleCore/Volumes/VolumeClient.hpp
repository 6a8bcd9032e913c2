#pragma once

#include "OrmivaleCore/Foundation/AsyncStream.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Volumes/Volume.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace ormivale {

// The mounted volumes, as a dependency. Listing and lookup read the file system afresh on every
// call and may block on a network mount: call them from a worker thread, never the main one.
struct VolumeClient {
    // One empty signal per mount, unmount or rename.
    struct Signal {
        bool operator==(const Signal&) const = default;
    };
    using VolumeChanges = std::function<AsyncStream<Signal>()>;

    std::function<std::vector<Volume>()> mountedVolumes;
    std::function<std::optional<Volume>(const URL&)> volume; // the volume containing a URL
    VolumeChanges volumeChanges;

    std::optional<Volume> volumeContaining(const URL& url) const { return volume(url); }

    // A client that lists and looks up volumes on this machine, with the change signals the
    // application supplies.
    static VolumeClient reading(VolumeChanges volumeChanges);
    // Reading, with a signal for every mount and unmount on this machine (MountChanges).
    static VolumeClient liveValue();

    // Every member reports that a test did not set it, then gives an empty list, none, or a
    // stream that has already ended.
    static VolumeClient unimplemented();
    static VolumeClient testValue() { return unimplemented(); }

    // The live operations, usable on their own.
    static std::vector<Volume> listMountedVolumes(const MountTable& table);
    static std::optional<Volume> readVolume(const URL& url);
};

} // namespace ormivale
