#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ormivale {

struct MountEntry;
struct MountTable;

// A mounted volume as the file system describes it. Its identity is its mount point.
struct Volume {
    URL url;
    std::string name;
    std::optional<int64_t> totalCapacity;
    std::optional<int64_t> availableCapacity;
    std::string fileSystemName;
    bool isStartupDisk = false;
    bool isLocal = true;
    bool isEjectable = false;
    bool isReadOnly = false;

    const URL& id() const { return url; }
    // Total minus available, never below 0; none when either is unknown.
    std::optional<int64_t> usedCapacity() const;

    // A keyed record with the field names as keys; the capacities only when known.
    nlohmann::json encoded() const;
    // None when a key other than the capacities is missing or of the wrong type.
    static std::optional<Volume> decoded(const nlohmann::json& record);

    // What the file system says about a mount, without reading the disk: the capacities and the
    // label are given by the caller (none when they could not be read).
    struct Capacities {
        int64_t total = 0;
        int64_t available = 0;
        bool isReadOnly = false;
    };
    static Volume fromMount(const MountEntry& mount, const std::optional<std::string>& label,
                            const std::optional<Capacities>& capacities, bool isEjectable);

    // Reads a mount's capacities (statvfs: may block on a network mount, so never on the main
    // thread), label and ejectability.
    static Volume reading(const MountEntry& mount);
    // The same with the labels already read by `deviceLabels`, for a listing of many mounts.
    static Volume reading(const MountEntry& mount, const std::map<std::string, std::string>& labelsByDevice);
    // File-system labels by the resolved path of their device node, from the links of `folder`
    // ("\x20" and the other escapes of their names decoded).
    static std::map<std::string, std::string> deviceLabels(const std::string& folder = "/dev/disk/by-label");
    // A mount's label: the link naming its device in `labelsByDevice`, else what the file system
    // itself answers for its mount point (ext4, btrfs, XFS and others keep it in their own
    // records, which any user may read: no link folder exists where nothing maintains one).
    // None for a mount with neither, or with no device behind it.
    static std::optional<std::string> label(const MountEntry& mount,
                                            const std::map<std::string, std::string>& labelsByDevice);

    // The volume mounted exactly at `url`; none when nothing is mounted there.
    static std::optional<Volume> mountedAt(const URL& url);

    // Start-up disk first, then by name the way people sort ("Disk 2" before "Disk 10");
    // equal volumes keep their order.
    static void sort(std::vector<Volume>& volumes);

    bool operator==(const Volume&) const = default;
};

} // namespace ormivale

template <>
struct std::hash<ormivale::Volume> {
    size_t operator()(const ormivale::Volume& volume) const noexcept;
};
