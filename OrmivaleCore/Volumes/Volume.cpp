/*
 * Describes a mount as a volume, and converts, orders and hashes such descriptions. The reading
 * functions gather capacities from statvfs, a label from the device links or the file system, and
 * ejectability from sysfs, then fromMount puts them together without touching the disk. A fact
 * that cannot be read does not stop the volume from being made: capacities stay unknown, the name
 * falls back to the folder's, and the device counts as not ejectable. The label map from
 * deviceLabels can be shared between calls, which spares a listing from reading the link folder
 * for each mount.
 */
#include "OrmivaleCore/Volumes/Volume.hpp"

#include "OrmivaleCore/Foundation/UTF8.hpp"
#include "OrmivaleCore/Volumes/MountTable.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <memory>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace ormivale {

// Available space excludes blocks reserved for the superuser, so those count as used. If available
// exceeds total, say 120 of 100, the result is 0 and not -20.
std::optional<int64_t> Volume::usedCapacity() const {
    if (!totalCapacity || !availableCapacity) return std::nullopt;
    return std::max<int64_t>(0, *totalCapacity - *availableCapacity);
}

nlohmann::json Volume::encoded() const {
    nlohmann::json record = {
        {"url", url.absoluteString()},
        {"name", name},
        {"fileSystemName", fileSystemName},
        {"isStartupDisk", isStartupDisk},
        {"isLocal", isLocal},
        {"isEjectable", isEjectable},
        {"isReadOnly", isReadOnly},
    };
    // An unknown capacity leaves its key out, which decoded reads back as unknown; a 0 would mean
    // a full or empty-sized disk.
    if (totalCapacity) record["totalCapacity"] = *totalCapacity;
    if (availableCapacity) record["availableCapacity"] = *availableCapacity;
    return record;
}

// Strict about types: a flag given as 1 or "true" rejects the whole record. The text pointers lead
// into `record` and are used before it can go away.
std::optional<Volume> Volume::decoded(const nlohmann::json& record) {
    if (!record.is_object()) return std::nullopt;
    const auto text = [&](const char* key) -> const nlohmann::json* {
        const auto found = record.find(key);
        return found != record.end() && found->is_string() ? &*found : nullptr;
    };
    const auto flag = [&](const char* key) -> std::optional<bool> {
        const auto found = record.find(key);
        if (found == record.end() || !found->is_boolean()) return std::nullopt;
        return found->get<bool>();
    };
    // Tells two kinds of nothing apart: a missing or null capacity is merely unknown, while a
    // wrong type or a number beyond int64_t clears `valid`.
    const auto capacity = [&](const char* key, bool& valid) -> std::optional<int64_t> {
        const auto found = record.find(key);
        if (found == record.end() || found->is_null()) return std::nullopt;
        // Parsed JSON holds a non-negative number as unsigned, but a record straight from encoded
        // holds it as signed, so both kinds are accepted. The limit is checked before the
        // conversion, which would otherwise wrap.
        if (found->is_number_unsigned() && found->get<uint64_t>() <= uint64_t(INT64_MAX)) return found->get<int64_t>();
        if (found->is_number_integer() && !found->is_number_unsigned()) return found->get<int64_t>();
        valid = false;
        return std::nullopt;
    };
    const auto* urlText = text("url");
    const auto* name = text("name");
    const auto* fileSystemName = text("fileSystemName");
    const auto isStartupDisk = flag("isStartupDisk"), isLocal = flag("isLocal"), isEjectable = flag("isEjectable"),
               isReadOnly = flag("isReadOnly");
    if (!urlText || !name || !fileSystemName || !isStartupDisk || !isLocal || !isEjectable || !isReadOnly)
        return std::nullopt;
    const auto url = URL::fromFileURLString(urlText->get<std::string>());
    if (!url) return std::nullopt;
    bool valid = true;
    // The values follow the order of the fields in Volume, so reordering those means reordering
    // these.
    Volume volume{*url,
                  name->get<std::string>(),
                  capacity("totalCapacity", valid),
                  capacity("availableCapacity", valid),
                  fileSystemName->get<std::string>(),
                  *isStartupDisk,
                  *isLocal,
                  *isEjectable,
                  *isReadOnly};
    // Can be tested only after the volume is built, because the capacity calls in its initialiser
    // are what clear `valid`.
    if (!valid) return std::nullopt;
    return volume;
}

namespace {

// Known types get a display name, "fuse.sshfs" becomes "sshfs", and the rest, such as "ext4", pass
// through unchanged.
std::string describeFileSystem(std::string_view type) {
    static const std::map<std::string_view, std::string_view> names{
        {"vfat", "FAT"},     {"msdos", "FAT"},     {"exfat", "exFAT"}, {"ntfs", "NTFS"},  {"ntfs3", "NTFS"},
        {"fuseblk", "FUSE"}, {"iso9660", "ISO 9660"}, {"udf", "UDF"},  {"hfsplus", "HFS+"}, {"nfs", "NFS"},
        {"nfs4", "NFS"},     {"cifs", "SMB"},      {"smb3", "SMB"},   {"zfs", "ZFS"},    {"xfs", "XFS"},
        {"btrfs", "Btrfs"},  {"f2fs", "F2FS"},     {"tmpfs", "tmpfs"},
    };
    if (const auto found = names.find(type); found != names.end()) return std::string(found->second);
    if (type.starts_with("fuse.")) return std::string(type.substr(5));
    return std::string(type);
}

// "/dev/disk/by-label" names escape bytes as "\xNN".
std::string decodeLabel(std::string_view text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        // The digit tests also guarantee that std::stoi has something to convert and does not
        // throw. The casts are needed because isxdigit is undefined for negative values, which a
        // plain char may hold.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && std::isxdigit(uint8_t(text[i + 2])) &&
            std::isxdigit(uint8_t(text[i + 3]))) {
            // "My\x20Disk" gives 0x20 = 32 and so "My Disk". Bytes are appended one at a time, so
            // a UTF-8 character escaped as several bytes comes out whole.
            decoded.push_back(char(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16)));
            i += 3;
            continue;
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

// The label the file system keeps for itself; only local file systems on a device are asked,
// since opening a network mount's root may wait on the server.
std::optional<std::string> fileSystemLabel(const MountEntry& mount) {
    // The slash test also turns away sources that are not device paths, such as "pool/data".
    if (mount.isPseudo() || mount.isNetwork() || !mount.source.starts_with('/')) return std::nullopt;
    const int fd = ::open(mount.mountPoint.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char label[FSLABEL_MAX + 1] = {};
    // Fails on a file system that does not support the request, which gives none. A supported but
    // unset label gives an empty string instead, and fromMount treats both alike.
    const bool read = ::ioctl(fd, FS_IOC_GETFSLABEL, label) == 0;
    ::close(fd);
    if (!read) return std::nullopt;
    label[FSLABEL_MAX] = '\0';
    return std::string(label);
}

// Looks at the first byte alone, so the newline that ends a sysfs value does not matter. A file
// that cannot be opened counts as no.
bool readsOne(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char value = 0;
    const bool one = ::read(fd, &value, 1) == 1 && value == '1';
    ::close(fd);
    return one;
}

bool isEjectableDevice(const MountEntry& mount) {
    if (mount.major == 0) return false; // no block device behind it
    // The link "/sys/dev/block/8:17" resolves to the device's place in the hardware tree, so the
    // path itself names the buses it hangs from.
    const auto device = resolvingSymlinks("/sys/dev/block/" + std::to_string(mount.major) + ":" + std::to_string(mount.minor));
    if (!device) return false;
    // USB disks often report themselves as not removable, so the bus is enough.
    if (device->find("/usb") != std::string::npos) return true;
    // A partition's folder lies inside its disk's, which says whether the medium is removable.
    if (readsOne(*device + "/removable")) return true;
    // For ".../block/sdb/sdb1" this asks ".../block/sdb/removable". For a whole disk the parent
    // folder is no disk, the file is absent and the answer is no.
    const auto slash = device->rfind('/');
    return slash != std::string::npos && readsOne(device->substr(0, slash) + "/removable");
}

} // namespace

Volume Volume::fromMount(const MountEntry& mount, const std::optional<std::string>& label,
                         const std::optional<Capacities>& capacities, bool isEjectable) {
    Volume volume;
    volume.url = URL::fileURL(mount.mountPoint, true);
    // An empty label counts as no label, so the volume is named after its mount folder.
    volume.name = decodeUTF8Replacing(label && !label->empty() ? *label : volume.url.lastPathComponent());
    if (capacities) {
        volume.totalCapacity = capacities->total;
        volume.availableCapacity = capacities->available;
    }
    volume.fileSystemName = describeFileSystem(mount.fileSystemType);
    volume.isStartupDisk = mount.mountPoint == "/";
    volume.isLocal = !mount.isNetwork();
    volume.isEjectable = isEjectable;
    // Either source is enough: the mount table's options or the flag statvfs reported.
    volume.isReadOnly = mount.isReadOnly() || (capacities && capacities->isReadOnly);
    return volume;
}

// Keys are resolved device paths: a link "My\x20Disk" to "../../sdb1" gives "/dev/sdb1" with "My
// Disk". A missing folder gives an empty map, and label then asks the file system.
std::map<std::string, std::string> Volume::deviceLabels(const std::string& folderPath) {
    std::map<std::string, std::string> labels;
    DIR* folder = ::opendir(folderPath.c_str());
    if (!folder) return labels;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // emplace keeps the first label when two links lead to one device.
        if (const auto device = resolvingSymlinks(folderPath + "/" + name)) labels.emplace(*device, decodeLabel(name));
    }
    ::closedir(folder);
    return labels;
}

// The source is resolved just like the map's keys, so "/dev/mapper/data" and a label link meet at
// the same node, such as "/dev/dm-0". The map is tried first because it needs no opening of the
// mount point.
std::optional<std::string> Volume::label(const MountEntry& mount, const std::map<std::string, std::string>& labels) {
    if (mount.source.starts_with('/')) {
        if (const auto device = resolvingSymlinks(mount.source)) {
            if (const auto found = labels.find(*device); found != labels.end()) return found->second;
        }
    }
    return fileSystemLabel(mount);
}

Volume Volume::reading(const MountEntry& mount) { return reading(mount, deviceLabels()); }

Volume Volume::reading(const MountEntry& mount, const std::map<std::string, std::string>& labels) {
    std::optional<Capacities> capacities;
    struct statvfs info {};
    if (::statvfs(mount.mountPoint.c_str(), &info) == 0) {
        // Block counts are in units of f_frsize; f_bsize stands in when that is 0. With 1000
        // blocks of 4096 bytes the total is 4096000.
        const auto unit = int64_t(info.f_frsize ? info.f_frsize : info.f_bsize);
        capacities = Capacities{int64_t(info.f_blocks) * unit, int64_t(info.f_bavail) * unit,
                                (info.f_flag & ST_RDONLY) != 0};
    }
    return fromMount(mount, label(mount, labels), capacities, isEjectableDevice(mount));
}

// The path must equal a mount point; a folder inside a volume gives none here, whereas
// VolumeClient::readVolume finds the volume holding it.
std::optional<Volume> Volume::mountedAt(const URL& url) {
    if (url.isEmpty()) return std::nullopt;
    const std::string path = url.standardized().path();
    const MountTable table = MountTable::current();
    // The last mount of a place is the one that shows.
    for (auto entry = table.entries.rbegin(); entry != table.entries.rend(); ++entry) {
        if (entry->mountPoint == path) return reading(*entry);
    }
    return std::nullopt;
}

void Volume::sort(std::vector<Volume>& volumes) {
    UErrorCode status = U_ZERO_ERROR;
    // The C locale's collation is byte order; people sort names without regard to case.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_SUCCESS(status) && collator) {
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        // Secondary strength ignores case but still tells accents apart, so "disk" and "Disk" tie
        // and the stable sort keeps their order.
        collator->setAttribute(UCOL_STRENGTH, UCOL_SECONDARY, status);
    }
    // Read after both settings, so a failure in any step makes the whole sort use byte order
    // instead of a half-configured collator.
    const bool useCollator = U_SUCCESS(status) && collator;
    std::stable_sort(volumes.begin(), volumes.end(), [&](const Volume& a, const Volume& b) {
        // Decides before names are looked at; two volumes with the same flag go on to the name
        // comparison.
        if (a.isStartupDisk != b.isStartupDisk) return a.isStartupDisk;
        if (!useCollator) return a.name < b.name;
        UErrorCode compareStatus = U_ZERO_ERROR;
        const auto order = collator->compareUTF8(a.name, b.name, compareStatus);
        return U_SUCCESS(compareStatus) && order == UCOL_LESS;
    });
}

} // namespace ormivale

// Covers the capacities as well, so a volume read again after its free space changed usually
// hashes differently. A field that equality ignores must not be added, or equal volumes could hash
// apart.
size_t std::hash<ormivale::Volume>::operator()(const ormivale::Volume& volume) const noexcept {
    size_t seed = 0;
    const auto combine = [&](size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    combine(std::hash<std::string>()(volume.url.path()));
    combine(std::hash<bool>()(volume.url.hasDirectoryPath()));
    combine(std::hash<std::string>()(volume.name));
    // The extra bit separates an unknown capacity from a known -1, which value_or alone would make
    // the same.
    combine(std::hash<int64_t>()(volume.totalCapacity.value_or(-1)) ^ (volume.totalCapacity ? 1 : 0));
    combine(std::hash<int64_t>()(volume.availableCapacity.value_or(-1)) ^ (volume.availableCapacity ? 1 : 0));
    combine(std::hash<std::string>()(volume.fileSystemName));
    // Each flag has its own bit: a local start-up disk with neither other flag gives 1 | 2 = 3.
    combine(size_t(volume.isStartupDisk) | size_t(volume.isLocal) << 1 | size_t(volume.isEjectable) << 2 |
            size_t(volume.isReadOnly) << 3);
    return seed;
}
