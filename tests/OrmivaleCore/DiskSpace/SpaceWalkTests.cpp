/*
 * Checks the walk that measures a file or folder on disk, mostly against real trees in temporary
 * folders, with expected sizes taken from the allocation the system reports. Most tests go through
 * measure, which gives an error, an empty value when the file system cannot tell which blocks a
 * file owns, or a SpaceTally; settled turns that tally into a SpaceBack with no snapshots. Limits,
 * worker width, the clock and the sharing method are set through SpaceWalkOptions, so cancellation
 * and progress can be tested without waiting. Tests that need mounts or formatting tools skip
 * themselves when the machine does not allow them.
 */
#include "OrmivaleCore/DiskSpace/ProcessOutput.hpp"
#include "OrmivaleCore/DiskSpace/SpaceBackClient.hpp"
#include "OrmivaleCore/DiskSpace/SpaceFolderReader.hpp"
#include "OrmivaleCore/DiskSpace/SpaceWalk.hpp"
#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"
#include "OrmivaleCore/Volumes/MountTable.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ormivale {
namespace {

using testing::allocationOf;

// The result has two layers: the outer one holds an error when the walk fails, and the inner one
// is empty when the walk succeeds but sizes cannot be told. Tests must check both before reading
// the tally.
Expected<std::optional<SpaceTally>, SpaceBackError> measure(const std::string& path, SpaceWalkOptions options = {},
                                                           const std::function<void(int64_t)>& progress = {},
                                                           std::stop_token stop = {}) {
    return measureSpace(path, ProtectedLocations::none(), options, progress, stop);
}

// A failure is recorded here and an empty SpaceBack returned, so the calling test goes on and its
// own comparisons fail too. The empty snapshot list means that no block is counted as kept by a
// snapshot.
SpaceBack settled(const std::string& path) {
    auto tally = measure(path);
    EXPECT_TRUE(tally.hasValue()) << path;
    if (!tally || !tally.value()) {
        ADD_FAILURE() << "nothing measured at " << path;
        return {};
    }
    return tally.value()->spaceBack(std::vector<HiddenSpace::Snapshot>{});
}

TEST(SpaceWalk, AddsUpAFolderTreeWithoutSharing) {
    testing::TemporaryFolder folder;
    folder.makeFolder("item");
    folder.makeFolder("item/a");
    folder.makeFolder("item/a/b");
    folder.makeFolder("item/empty");
    folder.writeFile("item/top", 10000);
    folder.writeFile("item/a/middle", 5000);
    folder.writeFile("item/a/b/deep", 70000);
    folder.writeFile("item/a/b/none", size_t(0));
    // Allocated sizes are compared, not the byte counts written, because a file system hands out
    // whole blocks. The empty file adds nothing here but still counts as an item.
    const int64_t expected =
        allocationOf(folder / "item/top") + allocationOf(folder / "item/a/middle") + allocationOf(folder / "item/a/b/deep");

    const SpaceBack back = settled(folder / "item");
    EXPECT_EQ(back.allocatedSize, expected);
    EXPECT_EQ(back.freedSize, expected);
    EXPECT_EQ(back.itemCount, 7); // a, empty, top, a/b, a/middle, b/deep, b/none
    EXPECT_FALSE(back.isPartial());

    // A single file as the item.
    const SpaceBack single = settled(folder / "item/top");
    // A folder given as the item is not counted itself, only what is in it; a file given as the
    // item counts as one.
    EXPECT_EQ(single.itemCount, 1);
    EXPECT_EQ(single.freedSize, allocationOf(folder / "item/top"));

    // An empty folder is measurable: all zeros.
    EXPECT_EQ(settled(folder / "item/empty"), SpaceBack{.snapshots = std::vector<HiddenSpace::Snapshot>{}});
}

TEST(SpaceWalk, HardLinksInsideAndOutsideTheItem) {
    testing::TemporaryFolder folder;
    folder.makeFolder("item");
    folder.makeFolder("item/sub");
    folder.makeFolder("outside");
    folder.writeFile("item/both", 8192);
    ASSERT_EQ(::link((folder / "item/both").c_str(), (folder / "item/sub/both-again").c_str()), 0);
    folder.writeFile("item/shared", 8192);
    ASSERT_EQ(::link((folder / "item/shared").c_str(), (folder / "outside/shared").c_str()), 0);
    const int64_t both = allocationOf(folder / "item/both");
    const int64_t shared = allocationOf(folder / "item/shared");

    const SpaceBack back = settled(folder / "item");
    // The shared file has one of its two links inside, so half its allocation, rounded up, is
    // counted and kept: with 8192 allocated, (8192 + 1) / 2 = 4096. The other file has both links
    // inside, counts once and is freed whole.
    EXPECT_EQ(back.keptByHardLinksSize, (shared + 1) / 2);
    EXPECT_EQ(back.allocatedSize, both + (shared + 1) / 2);
    EXPECT_EQ(back.freedSize, both);

    auto tally = measure(folder / "item");
    ASSERT_TRUE(tally && tally.value());
    // Two inodes have more than one link, but three names were visited, since both links of the
    // first file lie inside the item.
    EXPECT_EQ(tally.value()->linked.size(), 2u);
    EXPECT_EQ(tally.value()->fileCount, 3);
}

TEST(SpaceWalk, SymbolicLinksAreNeverFollowed) {
    testing::TemporaryFolder folder;
    folder.makeFolder("item");
    folder.makeFolder("target");
    folder.writeFile("target/big", 1 << 20);
    ASSERT_EQ(::symlink((folder / "target/big").c_str(), (folder / "item/link-to-file").c_str()), 0);
    ASSERT_EQ(::symlink((folder / "target").c_str(), (folder / "item/link-to-folder").c_str()), 0);
    ASSERT_EQ(::symlink((folder / "target").c_str(), (folder / "link-item").c_str()), 0);

    const SpaceBack inside = settled(folder / "item");
    EXPECT_EQ(inside.itemCount, 2);
    // A link may take up blocks of its own, so the test does not expect zero, only less than the 1
    // MiB file it points to.
    EXPECT_LT(inside.allocatedSize, 1 << 20);

    // The rule also holds for the starting path: the link is measured, not the folder behind it.
    const SpaceBack item = settled(folder / "link-item");
    EXPECT_EQ(item.itemCount, 1);
    EXPECT_EQ(item.allocatedSize, allocationOf(folder / "link-item"));
}

TEST(SpaceWalk, ItemThatCannotBeExaminedIsAnError) {
    testing::TemporaryFolder folder;
    const auto result = measure(folder / "missing");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), SpaceBackError::unreadable(POSIXError{ENOENT}));
}

// Runs `body` as an unprivileged user when this process is root (which reads every folder),
// in a child process whose output comes back as text.
std::string unprivileged(const std::function<std::string()>& body) {
    // Without root the permissions already apply, so no child process is needed.
    if (::geteuid() != 0) return body();
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    // Giving up root cannot be undone in this process, so it happens in a child and the tests that
    // follow keep their rights.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        std::string text = "could not drop privileges";
        // The group must change first, because after setuid the process no longer has the right to
        // change it. If either call fails, the fallback text is sent and the caller's comparison
        // fails.
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) text = body();
        // The child then leaves through _exit, so it neither runs the test program's exit handlers
        // nor goes on with the remaining tests.
        [[maybe_unused]] const auto written = ::write(fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    // Reading ends when every copy of the write end is closed: the parent's just above, and the
    // child's when it exits. If the parent kept its copy open, this loop would wait forever.
    ssize_t count;
    while ((count = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(count));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return text;
}

// A tally cannot be handed back from a child process as an object, so each of the three outcomes
// is turned into text that can be compared.
std::string describeTally(const Expected<std::optional<SpaceTally>, SpaceBackError>& result) {
    std::ostringstream out;
    if (!result) out << "error " << int(result.error().kind) << " " << result.error().posix.code;
    else if (!result.value()) out << "nothing";
    else out << "files " << result.value()->fileCount << " unreadable " << result.value()->unreadableFolderCount;
    return out.str();
}

TEST(SpaceWalk, UnreadableFolderCountsButTheUnreadableItemFails) {
    testing::TemporaryFolder folder;
    // The unprivileged user must be able to pass through this folder and the item, or the walk
    // would fail before it reached the closed folder.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    folder.makeFolder("item");
    folder.makeFolder("item/closed");
    folder.writeFile("item/open", 100);
    folder.writeFile("item/closed/secret", 100);
    ASSERT_EQ(::chmod((folder / "item").c_str(), 0755), 0);
    // With no permission bits the folder can still be examined from its parent but not listed. The
    // mode is put back at the end of the test.
    ASSERT_EQ(::chmod((folder / "item/closed").c_str(), 0), 0);

    // Only the open file is counted; the one in the closed folder is never seen, and the folder is
    // reported as unreadable instead of failing the walk.
    EXPECT_EQ(unprivileged([&] { return describeTally(measure(folder / "item")); }), "files 1 unreadable 1");
    // When the closed folder is the item itself there is nothing to report on, so the same EACCES
    // becomes an error.
    EXPECT_EQ(unprivileged([&] { return describeTally(measure(folder / "item/closed")); }),
              "error " + std::to_string(int(SpaceBackError::Kind::unreadableItem)) + " " + std::to_string(EACCES));
    ::chmod((folder / "item/closed").c_str(), 0755);
}

TEST(SpaceWalk, ItemLimit) {
    testing::TemporaryFolder folder;
    folder.makeFolder("item");
    for (int f = 0; f < 3; ++f) {
        const std::string sub = "item/sub" + std::to_string(f);
        folder.makeFolder(sub);
        for (int i = 0; i < 3; ++i) folder.writeFile(sub + "/file" + std::to_string(i), 10);
    }
    folder.makeFolder("wide");
    for (int i = 0; i < 5; ++i) folder.writeFile("wide/file" + std::to_string(i), 10);
    folder.makeFolder("wide/sub");

    // The limit is inclusive. The first tree has 3 folders and 9 files, 12 items, so 12 passes and
    // 11 fails; the wide folder has 5 files and 1 folder, so 6 passes and 5 fails.
    const struct {
        const char* item;
        int64_t limit;
        bool tooMany;
    } cases[] = {
        {"item", 12, false}, {"item", 11, true}, {"wide", 6, false}, {"wide", 5, true}, {"wide", 1, true},
    };
    for (const auto& c : cases) {
        SpaceWalkOptions options;
        options.itemLimit = c.limit;
        const auto result = measure(folder / c.item, options);
        EXPECT_EQ(!result && result.error() == SpaceBackError::tooManyItems(), c.tooMany) << c.item << " " << c.limit;
        if (result) {
            // The limits that pass are the exact item counts, so the limit doubles as the expected
            // count.
            EXPECT_EQ(result.value()->itemCount, c.limit) << c.item;
        }
    }
}

// Each subfolder adds two items, itself and its file, so 40 subfolders make 80 items.
void makeBroadTree(const testing::TemporaryFolder& folder, int subfolders) {
    folder.makeFolder("item");
    for (int i = 0; i < subfolders; ++i) {
        const std::string sub = "item/f" + std::to_string(i);
        folder.makeFolder(sub);
        folder.writeFile(sub + "/x", 10);
    }
}

TEST(SpaceWalk, Cancellation) {
    testing::TemporaryFolder folder;
    makeBroadTree(folder, 40);
    std::stop_source before;
    // The stop is requested before the walk begins, so it must end as cancelled and not with a
    // tally.
    before.request_stop();
    EXPECT_EQ(measure(folder / "item", {}, {}, before.get_token()).error(), SpaceBackError::cancelled());

    // Cancelled part way: the first progress report asks to stop.
    std::stop_source during;
    auto now = std::chrono::steady_clock::time_point();
    SpaceWalkOptions options;
    options.width = 2;
    // Each reading moves the clock on by a full second, longer than any wait between reports, so a
    // report comes early in the walk without real waiting.
    options.now = [&] { return now += std::chrono::seconds(1); };
    int reports = 0;
    const auto result = measure(folder / "item", options, [&](int64_t) {
        ++reports;
        during.request_stop();
    }, during.get_token());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), SpaceBackError::cancelled());
    // After the first report has asked to stop, no second one may arrive.
    EXPECT_EQ(reports, 1);
}

TEST(SpaceWalk, ProgressCadenceFollowsTheClock) {
    testing::TemporaryFolder folder;
    makeBroadTree(folder, 60);
    using namespace std::chrono_literals;
    // A clock that stands still gives no reports. Otherwise the first comes at least 500 ms after
    // the start and later ones at least 200 ms apart. With steps of 130 ms the earliest readings
    // that qualify are 520 ms and then 780 ms.
    const struct {
        std::chrono::milliseconds step;
        bool reports;
    } cases[] = {{0ms, false}, {70ms, true}, {130ms, true}, {450ms, true}};
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::time_point() + 1h;
        auto now = start;
        SpaceWalkOptions options;
        // The reading is returned before the step is added, so the walk's first reading is exactly
        // the start time.
        options.now = [&] {
            const auto reading = now;
            now += c.step;
            return reading;
        };
        std::vector<std::pair<std::chrono::steady_clock::time_point, int64_t>> reports;
        const auto result = measure(folder / "item", options, [&](int64_t count) { reports.emplace_back(now, count); });
        ASSERT_TRUE(result && result.value());
        EXPECT_EQ(!reports.empty(), c.reports) << c.step.count();
        for (size_t i = 0; i < reports.size(); ++i) {
            // `now` has already moved one step past the reading that allowed the report.
            const auto reading = reports[i].first - c.step;
            if (i == 0) {
                EXPECT_GE(reading - start, 500ms) << c.step.count();
            } else {
                EXPECT_GE(reading - (reports[i - 1].first - c.step), 200ms) << c.step.count();
                // Counts may repeat between reports but must not go down, and none may exceed the
                // final count.
                EXPECT_GE(reports[i].second, reports[i - 1].second);
            }
            EXPECT_LE(reports[i].second, result.value()->itemCount);
        }
    }
}

TEST(SpaceWalk, FileSystemsThatCannotTellOwnBlocksGiveNothing) {
    testing::TemporaryFolder folder;
    folder.makeFolder("item");
    folder.makeFolder("item/sub");
    folder.writeFile("item/a", 5000);
    folder.writeFile("item/sub/b", 5000);
    folder.writeFile("item/zero", size_t(0));
    SpaceWalkOptions options;
    options.sharing = BlockSharing::unmeasurable;
    const auto result = measure(folder / "item", options);
    ASSERT_TRUE(result);
    // This is a success without a value, not an error: the walk could read the item but has no
    // figure to offer. A single file given as the item gets the same answer.
    EXPECT_FALSE(result.value().has_value());
    EXPECT_FALSE(measure(folder / "item/a", options).value().has_value());
    EXPECT_EQ(fileSpace(folder / "item/a", BlockSharing::unmeasurable), std::nullopt);

    // The extent map of a file system that shares nothing flags nothing as shared.
    options.sharing = BlockSharing::extents;
    const auto extents = measure(folder / "item", options);
    ASSERT_TRUE(extents && extents.value());
    const SpaceBack back = extents.value()->spaceBack(std::vector<HiddenSpace::Snapshot>{});
    // Some file systems, tmpfs among them, do not answer extent map requests. Exact sizes are
    // compared only when every file could be measured.
    if (back.unmeasuredFileCount == 0) {
        EXPECT_EQ(back.freedSize, allocationOf(folder / "item/a") + allocationOf(folder / "item/sub/b"));
        EXPECT_EQ(back.sharedWithClonesSize, 0);
    }
}

TEST(SpaceWalk, PathsLongerThanOneOpenAllows) {
    testing::TemporaryFolder folder;
    // 200 characters fit within the limit for a single name, and 25 levels with their slashes add
    // 25 * 201 = 5025 characters, more than the 4096 of PATH_MAX on Linux.
    const std::string name(200, 'n');
    int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    std::string path = folder.path();
    for (int level = 0; level < 25; ++level) {
        // Each level is made relative to its open parent, because a call with the full path would
        // fail once it passed the limit.
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
        path += "/" + name;
    }
    const int file = ::openat(fd, "deep", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "data", 4), 4);
    ::close(file);
    ::close(fd);
    ASSERT_GT(path.size(), size_t(PATH_MAX));

    // Here the starting path is short and the walk itself goes past the limit on its way down. A
    // folder it could not open would show up in the unreadable count.
    auto tally = measure(folder.path());
    ASSERT_TRUE(tally && tally.value());
    EXPECT_EQ(tally.value()->fileCount, 1);
    EXPECT_EQ(tally.value()->unreadableFolderCount, 0);
    // The deepest folder as the item, opened piece by piece.
    auto deep = measure(path);
    ASSERT_TRUE(deep && deep.value()) << (deep ? "" : deep.error().description());
    EXPECT_EQ(deep.value()->fileCount, 1);
    // Measuring one file directly must cope with such a path too.
    EXPECT_TRUE(fileSpace(path + "/deep", BlockSharing::none).has_value());
}

TEST(SpaceWalk, ADeepChainWithASideFolderAtEveryLevel) {
    // Every level leaves a folder waiting beside the one entered next, so many folders wait on
    // their parents at once; with few descriptors to spare, more than may stay open, which are
    // then opened from their nearest open ancestor.
    testing::TemporaryFolder folder;
    // Each level adds three items: the side folder, its file and the next folder. That makes 300
    // files and 900 items, and far more levels than the 64 descriptors allowed below.
    constexpr int depth = 300;
    int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int level = 0; level < depth; ++level) {
        ASSERT_EQ(::mkdirat(fd, "side", 0755), 0);
        const int file = ::openat(fd, "side/file", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, "data", 4), 4);
        ::close(file);
        ASSERT_EQ(::mkdirat(fd, "next", 0755), 0);
        const int next = ::openat(fd, "next", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
    }
    ::close(fd);
    // The answer is a plain bool and not a set of expectations, because a failure recorded in the
    // child process would not reach the parent; only the exit status does.
    const auto measuresWhole = [&](unsigned width) {
        SpaceWalkOptions options;
        options.width = width;
        auto tally = measure(folder.path(), options);
        return tally && tally.value() && tally.value()->fileCount == depth && tally.value()->itemCount == 3 * depth &&
               tally.value()->unreadableFolderCount == 0;
    };
    for (const unsigned width : {1u, 4u}) {
        EXPECT_TRUE(measuresWhole(width)) << width;
        // The descriptor limit is lowered in a child, so that it ends with the child and does not
        // affect the parent or later tests.
        const pid_t child = fork();
        if (child == 0) {
            const rlimit few{64, 64};
            _exit(setrlimit(RLIMIT_NOFILE, &few) == 0 && measuresWhole(width) ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // Checking WIFEXITED first keeps a child killed by a signal from passing as a success.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "few descriptors, width " << width;
    }
}

TEST(SpaceWalk, AnotherMountInsideTheItemIsNotFreed) {
    testing::TemporaryFolder folder;
    folder.makeFolder("item");
    folder.makeFolder("item/mounted");
    folder.writeFile("item/own", 4096);
    // Mounting needs privileges that an ordinary user or a container often lacks, so a failure
    // here skips the test.
    if (::mount("tmpfs", (folder / "item/mounted").c_str(), "tmpfs", 0, "size=8m") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
    }
    // Written after the mount, so the file lands on the tmpfs and not in the folder beneath it.
    folder.writeFile("item/mounted/other", 1 << 20);
    const SpaceBack back = settled(folder / "item");
    ::umount2((folder / "item/mounted").c_str(), MNT_DETACH);
    // The items are the own file and the mount point. The walk does not enter the other file
    // system, so the 1 MiB file is neither counted nor added to the size.
    EXPECT_EQ(back.itemCount, 2);
    EXPECT_EQ(back.allocatedSize, allocationOf(folder / "item/own"));
}

TEST(SpaceBackClient, LiveMeasuresAFolder) {
    testing::TemporaryFolder folder;
    folder.writeFile("a", 9000);
    const auto result = SpaceBackClient::live(AppEdition{false}).measure(URL::fileURL(folder.path()), {}, {});
    ASSERT_TRUE(result);
    ASSERT_TRUE(result.value().has_value());
    EXPECT_EQ(result.value()->itemCount, 1);
    const auto mount = MountTable::mountHolding(folder.path());
    // Where files can share blocks, the freed size may depend on more than the allocation, so the
    // exact figure is checked only on file systems without sharing.
    if (mount && blockSharingOf(mount->fileSystemType) == BlockSharing::none) {
        EXPECT_EQ(result.value()->freedSize, allocationOf(folder / "a"));
    }
    const auto confined = SpaceBackClient::live(AppEdition{true}).measure(URL::fileURL(folder.path()), {}, {});
    ASSERT_TRUE(confined && confined.value());
    // With the edition flag set, the folder is still measured, but the snapshot list is unknown
    // rather than empty.
    EXPECT_EQ(confined.value()->snapshots, std::nullopt);
}

TEST(SpaceBackClient, UnimplementedMeasureReportsItself) {
    std::vector<std::string> issues;
    auto previous = setRuntimeIssueHandler([&](const std::string& message) { issues.push_back(message); });
    const auto result = SpaceBackClient::testValue().measure(URL::fileURL("/"), {}, {});
    // The handler refers to the local vector, so the previous one goes back before any check can
    // end the test.
    setRuntimeIssueHandler(previous);
    EXPECT_FALSE(result);
    EXPECT_EQ(issues, std::vector<std::string>{"Unimplemented: 'SpaceBackClient.measure'"});
}

} // namespace
} // namespace ormivale

namespace ormivale {
namespace {

// The order of the list is the order of preference; a path that is missing or may not be executed
// is passed over.
std::optional<std::string> firstExecutable(std::initializer_list<const char*> paths) {
    for (const char* path : paths) {
        if (::access(path, X_OK) == 0) return std::string(path);
    }
    return std::nullopt;
}

// A small btrfs or XFS file system on a loop device, unmounted when the test ends.
class ReflinkVolume {
public:
    // Filled in on every early return of the constructor. The test looks at mountPoint to see
    // whether the volume is usable and shows this text when it is not.
    std::string skipReason;
    std::string mountPoint;

    // The steps build on each other: find a formatting tool, make the image, format it, mount it.
    // mountPoint is set only after the last one succeeds, so the destructor does not try to
    // unmount something that was never mounted.
    explicit ReflinkVolume(const testing::TemporaryFolder& folder) {
        const auto btrfs = firstExecutable({"/usr/sbin/mkfs.btrfs", "/sbin/mkfs.btrfs"});
        const auto xfs = firstExecutable({"/usr/sbin/mkfs.xfs", "/sbin/mkfs.xfs"});
        if (!btrfs && !xfs) {
            skipReason = "neither mkfs.btrfs nor mkfs.xfs is installed (btrfs-progs, xfsprogs)";
            return;
        }
        const std::string image = folder / "volume.img";
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT, 0600);
        // ftruncate gives the file a size of 320 MiB without writing data, so it takes up real
        // space only as the new file system fills it.
        if (fd < 0 || ::ftruncate(fd, 320L << 20) != 0) {
            skipReason = "cannot make the image file";
            if (fd >= 0) ::close(fd);
            return;
        }
        ::close(fd);
        // Btrfs is preferred when both tools are present. For XFS, block sharing is requested
        // explicitly. Only the presence of a result matters, since a successful quiet run may
        // print nothing.
        const bool made = btrfs ? processOutput(*btrfs, {"-q", image}).has_value()
                                : processOutput(*xfs, {"-q", "-m", "reflink=1", image}).has_value();
        if (!made) {
            skipReason = "making the file system failed";
            return;
        }
        folder.makeFolder("mounted");
        const auto mount = firstExecutable({"/usr/bin/mount", "/bin/mount"});
        // The loop option makes mount attach the image to a free loop device itself.
        if (!mount || !processOutput(*mount, {"-o", "loop", image, folder / "mounted"})) {
            skipReason = "cannot mount a loop device here (needs root and loop devices)";
            return;
        }
        mountPoint = folder / "mounted";
    }
    ~ReflinkVolume() {
        // A lazy unmount takes the volume out of the tree at once, even if a failed assertion left
        // a file on it open.
        if (!mountPoint.empty()) ::umount2(mountPoint.c_str(), MNT_DETACH);
    }
};

TEST(SpaceWalk, ReflinkedCopyCountsAsShared) {
    testing::TemporaryFolder folder;
    // Declared after the folder and so destroyed before it: the volume is unmounted before the
    // folder that holds its image and mount point goes away.
    ReflinkVolume volume(folder);
    if (volume.mountPoint.empty()) GTEST_SKIP() << volume.skipReason;

    const std::string item = volume.mountPoint + "/item";
    ASSERT_EQ(::mkdir(item.c_str(), 0755), 0);
    const std::string original = item + "/original", copy = item + "/copy";
    {
        const int fd = ::open(original.c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::string data(1 << 20, 'x');
        ASSERT_EQ(::write(fd, data.data(), data.size()), ssize_t(data.size()));
        // Syncing makes the file system allocate the blocks; data still waiting in memory may have
        // no final place on disk to share.
        ASSERT_EQ(::fsync(fd), 0);
        const int target = ::open(copy.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(target, 0);
        // FICLONE makes the copy refer to the same blocks as the original, so neither file has
        // data blocks of its own.
        ASSERT_EQ(::ioctl(target, FICLONE, fd), 0) << std::strerror(errno);
        ::fsync(target);
        ::close(target);
        ::close(fd);
    }
    const auto client = SpaceBackClient::live(AppEdition{false});
    const int64_t size = allocationOf(copy);

    const auto both = client.measure(URL::fileURL(item), {}, {});
    ASSERT_TRUE(both && both.value());
    // An extent map tells that blocks are shared but not with which file, so the walk cannot see
    // that both partners are inside. Both files count in full as shared, and nothing is promised
    // as freed: with 1048576 bytes allocated to each, 2097152 is shared and 0 freed.
    EXPECT_EQ(both.value()->sharedWithClonesSize, 2 * size);
    EXPECT_EQ(both.value()->freedSize, 0);
    EXPECT_EQ(both.value()->allocatedSize, 2 * size);

    const auto one = client.measure(URL::fileURL(copy), {}, {});
    ASSERT_TRUE(one && one.value());
    // Here the partner really is outside the item, so the whole copy stays in use and deleting it
    // frees nothing.
    EXPECT_EQ(one.value()->sharedWithClonesSize, size);
    EXPECT_EQ(one.value()->freedSize, 0);
}

} // namespace
} // namespace ormivale
