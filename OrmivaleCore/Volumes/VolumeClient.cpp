/*
 * Connects the client's replaceable functions to the mount table and the volume reader. Listing
 * goes from the table's volume mounts through Volume::reading to the sort, while lookup finds the
 * mount holding a path and reads that one alone. Neither keeps state between calls.
 */
#include "OrmivaleCore/Volumes/VolumeClient.hpp"

#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"
#include "OrmivaleCore/Volumes/MountTable.hpp"


namespace ormivale {

std::vector<Volume> VolumeClient::listMountedVolumes(const MountTable& table) {
    // Read once and shared by all mounts below; the one-argument Volume::reading would scan the
    // link folder again for each.
    const auto labels = Volume::deviceLabels();
    std::vector<Volume> volumes;
    for (const MountEntry* mount : table.volumeMounts()) volumes.push_back(Volume::reading(*mount, labels));
    Volume::sort(volumes);
    return volumes;
}

std::optional<Volume> VolumeClient::readVolume(const URL& url) {
    if (url.isEmpty()) return std::nullopt;
    const auto mount = MountTable::mountHolding(url.standardized().path());
    if (!mount) return std::nullopt;
    return Volume::reading(*mount);
}

VolumeClient VolumeClient::reading(VolumeChanges volumeChanges) {
    // The table is read inside the function, so each call sees the mounts of that moment.
    return VolumeClient{
        [] { return listMountedVolumes(MountTable::current()); },
        [](const URL& url) { return readVolume(url); },
        std::move(volumeChanges),
    };
}

VolumeClient VolumeClient::unimplemented() {
    return VolumeClient{
        [] {
            reportUnimplemented("VolumeClient", "mountedVolumes");
            return std::vector<Volume>{};
        },
        [](const URL&) -> std::optional<Volume> {
            reportUnimplemented("VolumeClient", "volume");
            return std::nullopt;
        },
        [] {
            reportUnimplemented("VolumeClient", "volumeChanges");
            return AsyncStream<Signal>::finished();
        },
    };
}

} // namespace ormivale
