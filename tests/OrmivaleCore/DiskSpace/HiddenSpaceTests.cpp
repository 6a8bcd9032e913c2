/*
 * Checks how tab-separated ZFS listings become a HiddenSpace, how dataset names are vetted, how a
 * child program's output is captured, and what the live client reads from a real volume. The
 * parsing tests pass literal text to static functions, so they run without ZFS. The client tests
 * use the volume that holds a temporary folder and work out the expected value from the mount
 * table and statvfs, so what they check depends on the machine.
 */
#include "OrmivaleCore/DiskSpace/HiddenSpace.hpp"
#include "OrmivaleCore/DiskSpace/HiddenSpaceClient.hpp"
#include "OrmivaleCore/DiskSpace/ProcessOutput.hpp"
#include "OrmivaleCore/DiskSpace/ZFSPool.hpp"
#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"
#include "OrmivaleCore/Volumes/MountTable.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

namespace ormivale {
namespace {

using Part = HiddenSpace::Part;

// The result leaves out the scanned dataset, zero sizes and lines without a readable number. The
// rest is ordered by size, largest first; at the tie of 2000000000, docker stays ahead of also, as
// in the listing.
TEST(HiddenSpace, PoolDatasetsBesideTheScannedOne) {
    const char* datasets = "tank\t98304\n"
                           "tank/home\t5000000000\n"
                           "tank/docker\t2000000000\n"
                           "tank/empty\t0\n"
                           "tank/vm disk\t6000000000\n"
                           "tank/also\t2000000000\n"
                           "malformed line\n"
                           "tank/bad\tlots\n";
    const struct {
        const char* scanned;
        // A scanned name that the listing does not contain gives no result at all, rather than a
        // result with every dataset in it.
        std::optional<HiddenSpace> expected;
    } cases[] = {
        {"tank/home",
         HiddenSpace{{Part{"tank/vm disk", 6000000000}, Part{"tank/docker", 2000000000},
                      Part{"tank/also", 2000000000}, Part{"tank", 98304}},
                     {},
                     std::nullopt,
                     std::nullopt}},
        {"tank/elsewhere", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HiddenSpace::fromZFS(datasets, std::nullopt, c.scanned), c.expected) << c.scanned;
    }
}

TEST(HiddenSpace, ThePoolsUsedSpaceFromItsOwnLine) {
    const struct {
        const char* datasets;
        const char* scanned;
        // The used size is the third column of the line named exactly like the pool: 9000 for
        // tank, not the 6000 of tank/home. Without that column, or with text in it, the value is
        // absent but the rest still parses. The tankful case shows that a shared prefix is not a
        // match.
        std::optional<int64_t> used;
    } cases[] = {
        {"tank\t98304\t9000\ntank/home\t5000\t6000\n", "tank/home", 9000},
        {"tank\t98304\t9000\ntank/home\t5000\t6000\n", "tank", 9000},
        {"tank\t98304\ntank/home\t5000\n", "tank/home", std::nullopt},
        {"tank\t98304\tlots\ntank/home\t5000\t6000\n", "tank/home", std::nullopt},
        {"tankful\t1\t9000\ntank/home\t5000\t6000\n", "tank/home", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto space = HiddenSpace::fromZFS(c.datasets, std::nullopt, c.scanned);
        ASSERT_TRUE(space.has_value()) << c.datasets;
        EXPECT_EQ(space->usedSize, c.used) << c.datasets;
    }
    // The third column does not hide a dataset's own size.
    const auto space = HiddenSpace::fromZFS("tank\t98304\t9000\ntank/home\t5000\t6000\n", std::nullopt, "tank/home");
    EXPECT_EQ(space->volumes, std::vector<Part>{(Part{"tank", 98304})});
}

TEST(HiddenSpace, SnapshotsOfTheScannedDataset) {
    const auto space = HiddenSpace::fromZFS("tank/home\t10\n", std::string("tank/home@daily-1\ntank/home@com.apple.TimeMachine.x\n"),
                                            "tank/home");
    ASSERT_TRUE(space.has_value());
    // The names lose everything up to the @. The flag stays false even for a name in the Time
    // Machine style, so the name does not decide it here.
    EXPECT_EQ(space->snapshots, (std::vector<HiddenSpace::Snapshot>{{"daily-1", false}, {"com.apple.TimeMachine.x", false}}));
    EXPECT_TRUE(space->volumes.empty());

    // A snapshot list that cannot be read leaves the snapshots empty and keeps the rest.
    const auto unreadable = HiddenSpace::fromZFS("tank/home\t10\ntank\t5\n", std::string("no snapshot here\n"), "tank/home");
    ASSERT_TRUE(unreadable.has_value());
    EXPECT_TRUE(unreadable->snapshots.empty());
    EXPECT_EQ(unreadable->volumes.size(), 1u);
    EXPECT_EQ(HiddenSpace::snapshotsFromZFS(""), std::vector<HiddenSpace::Snapshot>{});
}

TEST(ZFSPool, DatasetNamesNeverReadAsOptions) {
    // A name starting with a dash would be read as an option on a command line, and one starting
    // with a slash is a path. A space inside a name is accepted, a semicolon is not.
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"tank", true}, {"tank/home", true}, {"rpool/ROOT/debian", true}, {"-o", false},
        {"", false},    {"/dev/sda1", false}, {"tank/a;b", false},       {"tank/vm disk", true},
    };
    for (const auto& c : cases) EXPECT_EQ(ZFSPool::isDatasetName(c.name), c.valid) << c.name;
    EXPECT_EQ(ZFSPool::poolOf("tank/home/me"), "tank");
    EXPECT_EQ(ZFSPool::poolOf("tank"), "tank");
}

TEST(ProcessOutput, OutputOnlyOnSuccess) {
    // Arguments reach the program unchanged because no shell is involved: the space does not split
    // the first one and $HOME is not expanded.
    EXPECT_EQ(processOutput("/bin/echo", {"one two", "$HOME;"}), "one two $HOME;\n");
    // A program that starts but exits with a failure status gives the same answer as one that
    // cannot be started.
    EXPECT_EQ(processOutput("/bin/false", {}), std::nullopt);
    EXPECT_EQ(processOutput("/nonexistent/program", {}), std::nullopt);
    EXPECT_EQ(processOutput("/bin/sh", {"-c", "echo hidden >&2; exit 0"}), "");
    // More than the caller will hold: the program is stopped and nothing is returned.
    EXPECT_EQ(processOutput("/bin/sh", {"-c", "yes"}, 1 << 20), std::nullopt);
}

TEST(HiddenSpaceClient, LiveReadsOnlyWhatTheSystemTells) {
    testing::TemporaryFolder folder;
    const auto mount = MountTable::mountHolding(folder.path());
    ASSERT_TRUE(mount.has_value());
    if (mount->fileSystemType != "zfs") {
        // Only the blocks kept for the superuser, when the file system keeps any.
        struct statvfs info {};
        ASSERT_EQ(::statvfs(mount->mountPoint.c_str(), &info), 0);
        std::optional<HiddenSpace> expected;
        if (info.f_bfree > info.f_bavail) {
            expected = HiddenSpace{};
            // The counts are in units of f_frsize, with f_bsize used when that is zero. With 1000
            // free blocks, 950 available and 4096-byte units, the reserve is 50 * 4096 = 204800
            // bytes.
            expected->reservedSize = int64_t(info.f_bfree - info.f_bavail) * int64_t(info.f_frsize ? info.f_frsize : info.f_bsize);
        }
        EXPECT_EQ(HiddenSpaceClient::live(AppEdition{false}).readVolume(URL::fileURL(folder.path())), expected);
    }
    // With the edition flag set, the client returns nothing whatever the file system is.
    EXPECT_EQ(HiddenSpaceClient::live(AppEdition{true}).readVolume(URL::fileURL(folder.path())), std::nullopt);
    if (mount->fileSystemType == "ext4" || mount->fileSystemType == "tmpfs") {
        EXPECT_EQ(HiddenSpaceClient::snapshotsOfVolume(folder.path()), std::vector<HiddenSpace::Snapshot>{});
    }
    // A missing path gives no list, which differs from the empty list of a volume without
    // snapshots.
    EXPECT_EQ(HiddenSpaceClient::snapshotsOfVolume(folder / "missing"), std::nullopt);
}

TEST(HiddenSpaceClient, UnimplementedReadReportsItself) {
    std::vector<std::string> issues;
    auto previous = setRuntimeIssueHandler([&](const std::string& message) { issues.push_back(message); });
    EXPECT_EQ(HiddenSpaceClient::testValue().readVolume(URL::fileURL("/")), std::nullopt);
    // The handler captures the local vector by reference, so the previous one must be back before
    // this test returns.
    setRuntimeIssueHandler(previous);
    EXPECT_EQ(issues, std::vector<std::string>{"Unimplemented: 'HiddenSpaceClient.read'"});
}

} // namespace
} // namespace ormivale
