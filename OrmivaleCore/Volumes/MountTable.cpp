/*
 * Turns the text of the kernel's mount table into entries, then tells which of them count as
 * volumes and which one holds a path. Text goes from current to parse, and the resulting vector
 * keeps the kernel's order. That order carries meaning: isBindMount looks at earlier entries,
 * while volumeMounts (for "/") and deepestMountHolding let a later mount cover an earlier one.
 * Lookups on a table return pointers into its entries, so the table must outlive them and stay
 * unchanged; mountHolding returns a copy because its table is local.
 */
#include "OrmivaleCore/Volumes/MountTable.hpp"

#include "OrmivaleCore/Foundation/URL.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ormivale {

namespace {

// The fields are views into `line`, so its text must outlive them. A run of spaces counts as one
// break, and an empty field is never produced.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t position = 0;
    while (position < line.size()) {
        while (position < line.size() && line[position] == ' ') ++position;
        if (position >= line.size()) break;
        const size_t end = std::min(line.find(' ', position), line.size());
        fields.push_back(line.substr(position, end - position));
        position = end;
    }
    return fields;
}

// The whole text must be a number that fits: "12a", an empty text and an overflowing value all
// fail.
template <typename Integer>
bool parseInteger(std::string_view text, Integer& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Compares whole items between commas, so "ro" is not found in "rw,errors=remount-ro".
bool hasListOption(std::string_view list, std::string_view option) {
    size_t position = 0;
    // `<=` lets the item after a final comma, which is empty, be compared too; `end + 1` then
    // passes the size and ends the loop.
    while (position <= list.size()) {
        const size_t end = std::min(list.find(',', position), list.size());
        if (list.substr(position, end - position) == option) return true;
        position = end + 1;
    }
    return false;
}

// Values of a "key=value" option, such as btrfs's "subvol=/@home".
std::optional<std::string_view> listOptionValue(std::string_view list, std::string_view key) {
    size_t position = 0;
    while (position <= list.size()) {
        const size_t end = std::min(list.find(',', position), list.size());
        const auto option = list.substr(position, end - position);
        // The size test comes first so that the index stays in range. The "=" test keeps the key
        // "subvol" from matching "subvolid=256", whose character at index 6 is "i".
        if (option.size() > key.size() && option.starts_with(key) && option[key.size()] == '=')
            return option.substr(key.size() + 1);
        position = end + 1;
    }
    return std::nullopt;
}

// Matched by exact name. squashfs and overlay are here too, so volumeMounts leaves them out unless
// they are mounted at "/".
constexpr std::array pseudoTypes{
    "proc",       "sysfs",     "cgroup",   "cgroup2",    "devpts",   "devtmpfs",    "tmpfs",      "ramfs",
    "securityfs", "debugfs",   "tracefs",  "pstore",     "bpf",      "mqueue",      "hugetlbfs",  "configfs",
    "fusectl",    "binfmt_misc", "autofs", "efivarfs",   "rpc_pipefs", "nsfs",      "selinuxfs",  "nfsd",
    "sunrpc",     "squashfs",  "overlay",  "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "fuse.snapfuse",
    "fuse.xdg-document-portal", "cpuset", "rootfs", "none",
};

// Being listed here does not hide a mount from volumeMounts; it makes the volume non-local and
// keeps its label from being asked of the file system.
constexpr std::array networkTypes{
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph", "glusterfs", "fuse.glusterfs", "9p",
    "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "davfs", "fuse.davfs2", "lustre", "gpfs", "fuse.ceph", "virtiofs",
};

template <size_t N>
bool isOneOf(std::string_view value, const std::array<const char*, N>& list) {
    return std::any_of(list.begin(), list.end(), [&](const char* item) { return value == item; });
}

} // namespace

// An option may belong to this mount or to the file system beneath it, so both lists are searched.
// isReadOnly does the same: "ro" in either is enough.
bool MountEntry::hasOption(std::string_view option) const {
    return hasListOption(options, option) || hasListOption(superOptions, option);
}

bool MountEntry::isReadOnly() const { return hasListOption(options, "ro") || hasListOption(superOptions, "ro"); }

bool MountEntry::isPseudo() const { return isOneOf(fileSystemType, pseudoTypes); }

bool MountEntry::isNetwork() const { return isOneOf(fileSystemType, networkTypes); }

std::string MountTable::decodeEscapes(std::string_view text) {
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs a backslash and three octal digits; anything shorter or different is
        // copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && isOctal(text[i + 1]) && isOctal(text[i + 2]) &&
            isOctal(text[i + 3])) {
            const int value = (text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0');
            // Three octal digits reach 511, more than a byte holds. "\040" gives 0*64 + 4*8 + 0 =
            // 32, a space, while "\777" stays as text.
            if (value < 256) {
                decoded.push_back(char(value));
                i += 3;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

// A line that fails a check is skipped and the rest are still read, so one odd line does not cost
// the whole table.
MountTable MountTable::parse(std::string_view text) {
    MountTable table;
    size_t position = 0;
    while (position < text.size()) {
        const size_t end = std::min(text.find('\n', position), text.size());
        const auto fields = splitFields(text.substr(position, end - position));
        // Moves on before the checks below, since their `continue` would otherwise read the same
        // line for ever.
        position = end + 1;
        // mount ID, parent ID, major:minor, root, mount point, options, optional fields…, "-",
        // type, source, super options
        const auto separator = std::find(fields.begin(), fields.end(), std::string_view("-"));
        // The number of optional fields varies, so the type and source are found from the "-". In
        // "36 25 8:1 / /data rw - ext4 /dev/sda1 rw" it stands at index 6, the earliest place
        // allowed, and two fields must follow it.
        if (fields.size() < 6 || separator == fields.end() || separator - fields.begin() < 6 ||
            fields.end() - separator < 3)
            continue;
        MountEntry entry;
        const auto colon = fields[2].find(':');
        if (!parseInteger(fields[0], entry.mountID) || !parseInteger(fields[1], entry.parentID) ||
            colon == std::string_view::npos || !parseInteger(fields[2].substr(0, colon), entry.major) ||
            !parseInteger(fields[2].substr(colon + 1), entry.minor))
            continue;
        // Decoding waits until the line is split; a decoded space would otherwise break a path in
        // two.
        entry.root = decodeEscapes(fields[3]);
        entry.mountPoint = decodeEscapes(fields[4]);
        entry.options = std::string(fields[5]);
        entry.fileSystemType = decodeEscapes(separator[1]);
        entry.source = decodeEscapes(separator[2]);
        entry.superOptions = separator + 3 < fields.end() ? std::string(separator[3]) : std::string();
        table.entries.push_back(std::move(entry));
    }
    return table;
}

MountTable MountTable::current(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    char buffer[16384];
    for (;;) {
        // The kernel makes this text as it is read, so its length is not known beforehand: read
        // until nothing more comes, and again after an interrupting signal.
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        text.append(buffer, size_t(count));
    }
    ::close(fd);
    return parse(text);
}

// `entry` must be an element of this table, not a copy: its address marks where the earlier
// entries end.
bool MountTable::isBindMount(const MountEntry& entry) const {
    if (entry.root != "/") {
        // A btrfs subvolume mounted by name shows its own path as the root and is a volume of
        // its own, not a view of a folder.
        const auto subvolume = listOptionValue(entry.superOptions, "subvol");
        // With "subvol=/@home", the root "/@home" goes on to the test below, while "/@home/docs"
        // is a view of a folder.
        if (!(entry.fileSystemType == "btrfs" && subvolume && *subvolume == entry.root)) return true;
    }
    // A second mount of a file system (or of a folder inside it) already mounted earlier.
    for (const auto& other : entries) {
        // Reaching the entry itself means no earlier one shows its files, so the first mount of a
        // file system is the one that counts as the volume.
        if (&other == &entry) return false;
        if (other.major == entry.major && other.minor == entry.minor && isPathInside(entry.root, other.root))
            return true;
    }
    return false;
}

std::vector<const MountEntry*> MountTable::volumeMounts() const {
    std::vector<const MountEntry*> mounts;
    for (const auto& entry : entries) {
        // Tested before the type, so a root on overlay or tmpfs is still listed.
        if (entry.mountPoint == "/") {
            // Only the last mount of "/" is the one this process sees.
            std::erase_if(mounts, [](const MountEntry* m) { return m->mountPoint == "/"; });
            mounts.push_back(&entry);
            continue;
        }
        if (entry.isPseudo() || isBindMount(entry)) continue;
        mounts.push_back(&entry);
    }
    return mounts;
}

const MountEntry* MountTable::entry(uint64_t mountID) const {
    for (const auto& entry : entries) {
        if (entry.mountID == mountID) return &entry;
    }
    return nullptr;
}

std::optional<MountEntry> MountTable::mountHolding(std::string_view path) {
    const std::string text(path);
    struct statx info {};
    // AT_NO_AUTOMOUNT keeps the question from mounting something at an automount point.
    if (::statx(AT_FDCWD, text.c_str(), AT_NO_AUTOMOUNT, STATX_MNT_ID, &info) != 0) return std::nullopt;
    const MountTable table = current();
    const MountEntry* mount = nullptr;
    // The kernel sets this bit when it filled in the ID. The table is read after the ID, so a
    // mount gone in between is not found and the path decides below.
    if (info.stx_mask & STATX_MNT_ID) mount = table.entry(info.stx_mnt_id);
    if (!mount) {
        // Kernels before 5.8 do not name the mount: take the deepest mount point above the
        // resolved path.
        if (const auto resolved = resolvingSymlinks(text)) mount = table.deepestMountHolding(*resolved);
    }
    if (!mount) return std::nullopt;
    return *mount;
}

const MountEntry* MountTable::deepestMountHolding(std::string_view path) const {
    const MountEntry* best = nullptr;
    for (const auto& entry : entries) {
        if (!isPathInside(path, entry.mountPoint)) continue;
        // All candidates lie above the same path, so the longer one is deeper. `>=` lets the later
        // of two mounts at one place win.
        if (!best || entry.mountPoint.size() >= best->mountPoint.size()) best = &entry;
    }
    return best;
}

} // namespace ormivale
