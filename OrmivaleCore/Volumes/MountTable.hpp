#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormivale {

// One line of the kernel's table of mounts as this process sees them, with the escaped
// characters of paths (space, tab, newline, backslash) decoded to their bytes.
struct MountEntry {
    uint64_t mountID = 0;
    uint64_t parentID = 0;
    unsigned major = 0;
    unsigned minor = 0;
    std::string root;       // the folder of the file system that is mounted here
    std::string mountPoint;
    std::string options;    // this mount's options, such as "ro,nosuid"
    std::string fileSystemType;
    std::string source;     // "/dev/sda1", "server:/export", "pool/data", "tmpfs", …
    std::string superOptions;

    bool hasOption(std::string_view option) const;
    bool isReadOnly() const;
    // A file system that holds no files of the user's (proc, sysfs, cgroup, devpts, tmpfs, …).
    bool isPseudo() const;
    bool isNetwork() const;

    bool operator==(const MountEntry&) const = default;
};

// The table of mounts, in the kernel's order.
struct MountTable {
    std::vector<MountEntry> entries;

    static MountTable parse(std::string_view text);
    // This process's table; empty when it cannot be read.
    static MountTable current(const std::string& path = "/proc/self/mountinfo");
    // Turns "\040" and the other three-digit octal escapes into their bytes.
    static std::string decodeEscapes(std::string_view text);

    // The mounts people think of as disks, in table order: "/" always, then every mount that is
    // neither a pseudo file system nor a second view of a file system already mounted (a bind
    // mount, or a mount of a folder inside one).
    std::vector<const MountEntry*> volumeMounts() const;
    // Whether the entry only shows again part of a file system mounted elsewhere.
    bool isBindMount(const MountEntry& entry) const;

    const MountEntry* entry(uint64_t mountID) const;
    // The mount that holds `path` (final links followed), read from this process's table; none
    // when the path cannot be examined.
    static std::optional<MountEntry> mountHolding(std::string_view path);
    // The mount whose mount point is the deepest folder holding `path` (an absolute, standardised
    // path); later mounts of one place cover earlier ones.
    const MountEntry* deepestMountHolding(std::string_view path) const;
};

} // namespace ormivale
