#pragma once

#include "OrmivaleCore/DiskSpace/HiddenSpace.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Settings/AppEdition.hpp"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace ormivale {

// Reads the space a scanned folder's file system holds outside it, as a dependency. `read` may
// start child processes and wait for them: call it from a worker thread.
struct HiddenSpaceClient {
    std::function<std::optional<HiddenSpace>(const URL&)> read;

    // Any folder of the volume serves.
    std::optional<HiddenSpace> readVolume(const URL& folder) const { return read(folder); }

    // Reads this machine; a confined edition reads nothing and always gives none.
    static HiddenSpaceClient live(AppEdition edition = AppEdition::live());
    static HiddenSpaceClient unimplemented();
    static HiddenSpaceClient testValue() { return unimplemented(); }

    // The live reading: ZFS datasets and snapshots of the pool holding the folder; none for any
    // other file system, which keeps nothing outside its folders that the system could measure.
    static std::optional<HiddenSpace> readLive(const URL& folder);

    // The snapshots of the file system holding `path`: an empty list for a file system that
    // cannot have any, none when they exist but cannot be listed.
    static std::optional<std::vector<HiddenSpace::Snapshot>> snapshotsOfVolume(std::string_view path);
};

} // namespace ormivale
