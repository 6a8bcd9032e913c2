#include "OrmivaleCore/Volumes/VolumeClient.hpp"

#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"
#include "OrmivaleCore/Volumes/MountTable.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace ormivale {

std::vector<Volume> VolumeClient::listMountedVolumes(const MountTable& table) {
    const auto labels = Volume::deviceLabels();
    std::vector<Volume> volumes;
    for (const MountEntry* mount : table.volumeMounts()) volumes.push_back(Volume::reading(*mount, labels));
    Volume::sort(volumes);
    return volumes;
}

std::optional<Volume> VolumeClient::readVolume(const URL& url) {
    if (url.isEmpty()) return std::nullopt;
    const std::string path = url.standardized().path();
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, STATX_MNT_ID, &info) != 0) return std::nullopt;
    const MountTable table = MountTable::current();
    const MountEntry* mount = nullptr;
    if (info.stx_mask & STATX_MNT_ID) mount = table.entry(info.stx_mnt_id);
    if (!mount) {
        // Kernels before 5.8 do not name the mount: take the deepest mount point above the
        // resolved path.
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved)) mount = table.deepestMountHolding(resolved);
    }
    if (!mount) return std::nullopt;
    return Volume::reading(*mount);
}

VolumeClient VolumeClient::reading(VolumeChanges volumeChanges) {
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
