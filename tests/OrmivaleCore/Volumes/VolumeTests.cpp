/*
 * Checks the way from the system's mount table to the volumes shown to a user. Text is parsed into
 * mount entries, entries that are not volumes are left out, and the rest become Volume values with
 * a name, capacities and flags, which are then sorted or encoded. Most cases use fixed tables and
 * temporary folders. The client test reads the running machine, and the labelled disk test mounts
 * a real image in a child process.
 */
#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"
#include "OrmivaleCore/Volumes/MountTable.hpp"
#include "OrmivaleCore/Volumes/Volume.hpp"
#include "OrmivaleCore/Volumes/VolumeClient.hpp"

#include "Support/PrivateMounts.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace ormivale {
namespace {

// A desktop's table: pseudo file systems, a disk with a space in its mount point, a btrfs
// subvolume, bind mounts, a second mount of a whole file system, a network share.
constexpr const char* desktopTable =
    "22 1 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "23 1 0:22 / /sys rw,nosuid,nodev,noexec,relatime shared:2 - sysfs sysfs rw\n"
    "24 1 0:5 / /dev rw,nosuid shared:8 - devtmpfs udev rw,size=8000000k\n"
    "25 24 0:23 / /dev/pts rw,nosuid,noexec,relatime shared:9 - devpts devpts rw,gid=5,mode=620\n"
    "26 1 259:2 /@ / rw,relatime shared:1 - btrfs /dev/nvme0n1p2 rw,ssd,subvol=/@\n"
    "27 1 259:2 /@home /home rw,relatime shared:30 - btrfs /dev/nvme0n1p2 rw,ssd,subvol=/@home\n"
    "28 23 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw\n"
    "29 1 0:27 / /run rw,nosuid,nodev shared:5 - tmpfs tmpfs rw,mode=755\n"
    "30 1 259:1 / /boot/efi rw,relatime shared:31 - vfat /dev/nvme0n1p1 rw,fmask=0077\n"
    "31 29 8:17 / /media/me/My\\040Disk\\011Tab rw,nosuid,nodev shared:40 - exfat /dev/sdb1 rw,uid=1000\n"
    "32 1 8:17 /photos /srv/photos rw,relatime shared:40 - exfat /dev/sdb1 rw,uid=1000\n"
    "33 1 259:2 /@home/me/work /work rw,relatime shared:30 - btrfs /dev/nvme0n1p2 rw,ssd,subvol=/@home\n"
    "34 1 8:17 / /mnt/again rw,relatime - exfat /dev/sdb1 rw\n"
    "35 1 0:50 / /mnt/share rw,relatime - nfs4 server:/export\\040one rw,vers=4.2\n"
    "36 1 7:0 / /mnt/image ro,relatime - iso9660 /dev/loop0 ro\n"
    "37 24 0:24 / /dev/shm rw - tmpfs tmpfs rw\n"
    "38 1 8:33 / /mnt/back\\134slash rw - ext4 /dev/sdc1 rw\n";

TEST(MountTable, ParsesFieldsAndDecodesEscapes) {
    const auto table = MountTable::parse(desktopTable);
    ASSERT_EQ(table.entries.size(), 17u);
    // Entry n of desktopTable has mount ID 22 + n, so entries[9] is the line with ID 31. Several
    // tests pick entries by index, so a new line belongs at the end of the table.
    const MountEntry& disk = table.entries[9];
    EXPECT_EQ(disk.mountID, 31u);
    EXPECT_EQ(disk.parentID, 29u);
    EXPECT_EQ(disk.major, 8u);
    EXPECT_EQ(disk.minor, 17u);
    EXPECT_EQ(disk.root, "/");
    EXPECT_EQ(disk.mountPoint, "/media/me/My Disk\tTab");
    EXPECT_EQ(disk.fileSystemType, "exfat");
    EXPECT_EQ(disk.source, "/dev/sdb1");
    // This line has no "shared:" field, so the "-" comes one column earlier than in entry 9. The
    // type and source must be found from the separator, not by counting columns from the start.
    EXPECT_EQ(table.entries[13].source, "server:/export one");
    EXPECT_EQ(table.entries[16].mountPoint, "/mnt/back\\slash");

    // An escape is a backslash and three octal digits: 040 is 32, a blank, and 134 is 92, a
    // backslash. Anything else stays as written: "\04" is a digit short, 9 is not octal, and 400
    // is 256, which does not fit in a byte.
    const struct {
        const char* text;
        const char* decoded;
    } escapes[] = {
        {"a\\040b", "a b"}, {"\\012", "\n"}, {"\\134", "\\"}, {"end\\04", "end\\04"}, {"\\9ab", "\\9ab"},
        {"\\400", "\\400"},
    };
    for (const auto& e : escapes) EXPECT_EQ(MountTable::decodeEscapes(e.text), e.decoded) << e.text;
}

TEST(MountTable, SkipsMalformedLines) {
    // A bad line is dropped by itself and parsing goes on, so the good last line still arrives.
    // The "x" line has the right number of fields but a mount ID that is not a number.
    const auto table = MountTable::parse("garbage\n"
                                         "1 2 3:4 / /a rw - ext4\n" // too few fields after "-"
                                         "x 2 8:1 / /b rw - ext4 /dev/sda1 rw\n"
                                         "\n"
                                         "5 1 8:1 / /c rw - ext4 /dev/sda1 rw\n");
    ASSERT_EQ(table.entries.size(), 1u);
    EXPECT_EQ(table.entries[0].mountPoint, "/c");
}

TEST(MountTable, VolumesLeaveOutPseudoFileSystemsAndBindMounts) {
    const auto table = MountTable::parse(desktopTable);
    std::vector<std::string> mountPoints;
    for (const auto* mount : table.volumeMounts()) mountPoints.push_back(mount->mountPoint);
    // /srv/photos and /work are missing because they show a folder inside a file system, and
    // /mnt/again because device 8:17 is already listed at its first mount point. /home stays
    // although its root is /@home, since that is the whole subvolume named in its options. The
    // share stays although its device number starts with 0, as those of the pseudo file systems
    // do.
    EXPECT_EQ(mountPoints, (std::vector<std::string>{"/", "/home", "/boot/efi", "/media/me/My Disk\tTab",
                                                     "/mnt/share", "/mnt/image", "/mnt/back\\slash"}));

    // A container's root is an overlay, yet it is the start-up volume; its files come in by
    // bind mounts of the host's folders.
    const auto container = MountTable::parse(
        "100 90 0:40 / / rw,relatime - overlay overlay rw,lowerdir=/l,upperdir=/u\n"
        "101 100 0:41 / /proc rw - proc proc rw\n"
        "102 100 254:0 /var/lib/docker/containers/x/hosts /etc/hosts rw - ext4 /dev/vda rw\n"
        "103 100 254:0 /home/me/project /work rw - ext4 /dev/vda rw\n");
    const auto volumes = container.volumeMounts();
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0]->mountPoint, "/");
}

TEST(MountTable, DeepestMountHoldingAPath) {
    const auto table = MountTable::parse(desktopTable);
    // Paths are matched by whole components, so "/homework" is not inside "/home" and falls back
    // to "/". "/dev/pts/1" lies in "/", "/dev" and "/dev/pts", and the deepest wins. Pseudo file
    // systems count here, unlike in volumeMounts.
    const struct {
        const char* path;
        const char* mountPoint;
    } cases[] = {
        {"/home/me/file", "/home"}, {"/homework", "/"}, {"/", "/"}, {"/media/me/My Disk\tTab/x", "/media/me/My Disk\tTab"},
        {"/dev/pts/1", "/dev/pts"},
    };
    for (const auto& c : cases) {
        const auto* mount = table.deepestMountHolding(c.path);
        ASSERT_NE(mount, nullptr) << c.path;
        EXPECT_EQ(mount->mountPoint, c.mountPoint) << c.path;
    }
}

TEST(Volume, BuiltFromAMount) {
    const auto table = MountTable::parse(desktopTable);
    const auto& entries = table.entries;
    // The name is the label if there is one that is not empty, else the last part of the mount
    // point, with "/" standing for itself. The last flag comes out true for entry 14, which is
    // mounted ro, and for entry 16, which is mounted rw but has the flag set in its capacities.
    // Missing capacities stay unknown rather than becoming 0.
    const struct {
        const MountEntry& mount;
        std::optional<std::string> label;
        std::optional<Volume::Capacities> capacities;
        Volume expected;
    } cases[] = {
        {entries[4], std::nullopt, Volume::Capacities{1000, 400, false},
         Volume{URL::fileURL("/", true), "/", 1000, 400, "Btrfs", true, true, false, false}},
        {entries[9], "Holiday Photos", std::nullopt,
         Volume{URL::fileURL("/media/me/My Disk\tTab", true), "Holiday Photos", std::nullopt, std::nullopt, "exFAT",
                false, true, false, false}},
        {entries[9], "", std::nullopt,
         Volume{URL::fileURL("/media/me/My Disk\tTab", true), "My Disk\tTab", std::nullopt, std::nullopt, "exFAT",
                false, true, false, false}},
        {entries[13], std::nullopt, Volume::Capacities{10, 5, false},
         Volume{URL::fileURL("/mnt/share", true), "share", 10, 5, "NFS", false, false, false, false}},
        {entries[14], std::nullopt, Volume::Capacities{10, 0, false},
         Volume{URL::fileURL("/mnt/image", true), "image", 10, 0, "ISO 9660", false, true, false, true}},
        {entries[16], std::nullopt, Volume::Capacities{10, 5, true},
         Volume{URL::fileURL("/mnt/back\\slash", true), "back\\slash", 10, 5, "ext4", false, true, false, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Volume::fromMount(c.mount, c.label, c.capacities, false), c.expected) << c.mount.mountPoint;
    }
    // The mount alone does not make a volume ejectable; the caller's last argument decides, and
    // the same entry gave false above.
    EXPECT_TRUE(Volume::fromMount(entries[9], std::nullopt, std::nullopt, true).isEjectable);
}

// A folder of label links as udev keeps it: names escape blanks and slashes as "\xNN"; a
// device may be reached through a link of its own (LVM's /dev/mapper names).
TEST(Volume, LabelsComeFromTheLinkNamingTheMountsDevice) {
    testing::TemporaryFolder root;
    root.makeFolder("dev");
    root.makeFolder("dev/mapper");
    root.makeFolder("by-label");
    // Empty files are enough to stand for devices, because labels are found by where the links
    // lead and not by reading the device.
    for (const char* device : {"sdb1", "dm-0", "sdc1", "sdd1"}) root.writeFile(std::string("dev/") + device, "");
    const auto link = [&](const std::string& target, const std::string& name) {
        // A failed ASSERT leaves only this lambda, not the test. The target is resolved from the
        // folder holding the link, hence the leading "../".
        ASSERT_EQ(::symlink(target.c_str(), (root / name).c_str()), 0) << name;
    };
    // The mount names dev/mapper/vg-data while the label link names dev/dm-0. They meet only if
    // both are followed to the final device.
    link("../dm-0", "dev/mapper/vg-data");
    link("../dev/sdb1", "by-label/Holiday\\x20Photos");
    link("../dev/dm-0", "by-label/Backup\\x2fDaily");
    // These are the plain UTF-8 bytes of an accented letter, which must pass through undecoded.
    // The two names above hold a literal backslash and "x", which must be decoded.
    link("../dev/sdc1", "by-label/Caf\xC3\xA9");
    // No file sdz9 was made, so this link leads nowhere and must add no entry to the labels.
    link("../dev/sdz9", "by-label/Gone");
    const auto labels = Volume::deviceLabels(root / "by-label");

    const auto mount = [&](const std::string& source, const std::string& type) {
        MountEntry entry;
        // The tmpfs and network cases get this disk-like number too, so their missing label has to
        // follow from the source or type.
        entry.major = 8;
        entry.mountPoint = root / "nowhere"; // the file system is not asked: nothing is mounted there
        entry.fileSystemType = type;
        entry.source = source;
        return entry;
    };
    const struct {
        MountEntry mount;
        std::optional<std::string> label;
    } cases[] = {
        {mount(root / "dev/sdb1", "ext4"), "Holiday Photos"},
        {mount(root / "dev/mapper/vg-data", "xfs"), "Backup/Daily"},
        {mount(root / "dev/sdc1", "vfat"), "Caf\xC3\xA9"},
        {mount(root / "dev/sdd1", "ext4"), std::nullopt},
        {mount("tmpfs", "tmpfs"), std::nullopt},
        {mount("server:/export", "nfs4"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Volume::label(c.mount, labels), c.label) << c.mount.source;
    EXPECT_EQ(labels.size(), 3u) << "a link to no device names nothing";
}

// Where no link folder is kept (no udev: containers, minimal systems), the label is the one the
// file system records. Needs the right to mount a disk image, which stays in a mount namespace of
// the test's own, unseen by other tests and by a desktop session; skipped otherwise.
TEST(Volume, ALabelledFileSystemWithoutLinksIsNamedByItsLabel) {
    testing::TemporaryFolder root;
    root.makeFolder("mount");
    const std::string folder = root / "mount";
    testing::PrivateMounts::expectPassed(testing::PrivateMounts::run([&]() -> int {
        // The options after the type go to the tool that makes the file system: -q keeps it quiet
        // and -L sets the label looked for below. If no image can be made or mounted, the child
        // returns a code of its own instead of failing.
        if (!testing::PrivateMounts::mountDiskImage(root / "disk.img", 8, "ext4", {"-q", "-L", "My Backup"}, folder))
            return testing::PrivateMounts::noDiskImages;
        const auto volume = Volume::mountedAt(URL::fileURL(folder, true));
        REQUIRE_IN_CHILD(volume.has_value());
        REQUIRE_IN_CHILD(volume->name == "My Backup");
        // The label has to arrive by both routes, the lookup of one mount point and the full
        // listing. The table is read inside the child, since the mount exists only in its
        // namespace.
        const auto listed = VolumeClient::listMountedVolumes(MountTable::current());
        // The URL identifies the volume; a name could be shared with another disk.
        const auto found = std::find_if(listed.begin(), listed.end(), [&](const Volume& v) { return v.url == volume->url; });
        REQUIRE_IN_CHILD(found != listed.end());
        REQUIRE_IN_CHILD(found->name == "My Backup");
        return 0;
    }));
}

TEST(Volume, UsedCapacity) {
    // Used space is total minus available, 1000 - 400 = 600. It stops at 0 when more is reported
    // available than the total, and is unknown if either number is.
    const struct {
        std::optional<int64_t> total, available, used;
    } cases[] = {
        {1000, 400, 600}, {1000, 1200, 0}, {std::nullopt, 400, std::nullopt}, {1000, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        Volume volume;
        volume.totalCapacity = c.total;
        volume.availableCapacity = c.available;
        EXPECT_EQ(volume.usedCapacity(), c.used);
    }
}

TEST(Volume, StartUpDiskFirstThenNamesAsPeopleSortThem) {
    const auto named = [](const char* name, const char* path, bool startup = false) {
        Volume volume;
        volume.url = URL::fileURL(path, true);
        volume.name = name;
        volume.isStartupDisk = startup;
        return volume;
    };
    // "zeta" would come last by name but leads as the start-up disk. Plain byte order would put
    // "Backup 10" before "Backup 2" and "alpha" after "Same", so letter case is ignored and digits
    // compare as numbers. The two volumes called "Same" must come out as /m/3, then /m/5.
    std::vector<Volume> volumes{named("Backup 10", "/m/1"), named("zeta", "/", true), named("Backup 2", "/m/2"),
                                named("Same", "/m/3"), named("alpha", "/m/4"), named("Same", "/m/5")};
    Volume::sort(volumes);
    std::vector<std::string> order;
    // Paths are compared because two volumes share a name, which would hide a swap between them.
    for (const auto& volume : volumes) order.push_back(volume.url.path());
    EXPECT_EQ(order, (std::vector<std::string>{"/", "/m/4", "/m/2", "/m/1", "/m/3", "/m/5"}));
}

TEST(Volume, KeyedRecord) {
    const Volume volume{URL::fileURL("/media/me/Disk", true), "Disk", std::nullopt, 5, "ext4", false, true, true, false};
    const auto record = volume.encoded();
    // An unknown capacity is left out of the record, not written as null, and decoding turns the
    // missing key back into nullopt.
    EXPECT_FALSE(record.contains("totalCapacity"));
    EXPECT_EQ(record["availableCapacity"], 5);
    EXPECT_EQ(Volume::decoded(record), volume);

    auto withoutLocal = record;
    // Unlike a capacity, this key is required, so a record without it is refused as a whole.
    withoutLocal.erase("isLocal");
    EXPECT_EQ(Volume::decoded(withoutLocal), std::nullopt);
    auto wrongType = record;
    // A key that may be missing must still have the right type when present; text in place of a
    // number is not treated as an unknown capacity.
    wrongType["totalCapacity"] = "big";
    EXPECT_EQ(Volume::decoded(wrongType), std::nullopt);
    EXPECT_EQ(Volume::decoded(nlohmann::json::array()), std::nullopt);
}

TEST(VolumeClient, ReadsThisMachine) {
    // Only the lookups are used here, so the change signals come from a stream that has already
    // ended and nothing is watched.
    const auto client = VolumeClient::reading([] { return AsyncStream<VolumeClient::Signal>::finished(); });
    const auto volumes = client.mountedVolumes();
    ASSERT_FALSE(volumes.empty());
    EXPECT_TRUE(volumes.front().isStartupDisk);
    EXPECT_EQ(volumes.front().url.path(), "/");
    EXPECT_TRUE(volumes.front().totalCapacity.has_value());

    testing::TemporaryFolder folder;
    folder.writeFile("file", "x");
    // The path must exist to have a volume: the written file gives one, while "missing" below
    // gives nullopt although its folder is on the same disk.
    const auto holding = client.volumeContaining(URL::fileURL(folder / "file"));
    ASSERT_TRUE(holding.has_value());
    EXPECT_TRUE(URL::fileURL(folder.path()).isInside(holding->url));
    EXPECT_EQ(client.volumeContaining(URL::fileURL(folder / "missing")), std::nullopt);
    EXPECT_TRUE(client.volumeContaining(URL::fileURL("/"))->isStartupDisk);

    EXPECT_TRUE(Volume::mountedAt(URL::fileURL("/"))->isStartupDisk);
    // mountedAt answers for mount points only. A file inside a volume gives nullopt here, where
    // volumeContaining found the volume around it.
    EXPECT_EQ(Volume::mountedAt(URL::fileURL(folder / "file")), std::nullopt);
}

TEST(VolumeClient, UnimplementedMembersReportThemselves) {
    std::vector<std::string> issues;
    // The handler refers to the local issues list, so the previous one has to be put back before
    // this test returns. The checks in between are EXPECTs, which carry on after a failure and so
    // still reach that step.
    auto previous = setRuntimeIssueHandler([&](const std::string& message) { issues.push_back(message); });
    const auto client = VolumeClient::testValue();
    EXPECT_TRUE(client.mountedVolumes().empty());
    EXPECT_EQ(client.volumeContaining(URL::fileURL("/")), std::nullopt);
    auto changes = client.volumeChanges();
    setRuntimeIssueHandler(previous);
    // The stream is read after the handler was put back, so the third message must come from
    // calling volumeChanges and not from reading its result. The stream it returns has already
    // ended.
    EXPECT_EQ(changes.next(), std::nullopt);
    EXPECT_EQ(issues, (std::vector<std::string>{"Unimplemented: 'VolumeClient.mountedVolumes'",
                                                "Unimplemented: 'VolumeClient.volume'",
                                                "Unimplemented: 'VolumeClient.volumeChanges'"}));
}

} // namespace
} // namespace ormivale
