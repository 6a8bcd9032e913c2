/*
 * Checks that a file with another file system mounted over it counts for nothing, both in a scan
 * and in the reckoning of space freed by deletion. The fixture sets up the mounts when constructed
 * and takes them down when destroyed; each test asks isMounted() first and skips with the reason
 * where mounting is not allowed. Expected sizes come from the plain file's real allocation, which
 * depends on the file system.
 */
#include "OrmivaleCore/DiskSpace/SpaceWalk.hpp"
#include "OrmivaleCore/Scanning/FolderTreeReading.hpp"
#include "Support/TemporaryFolder.hpp"
#include "ScanFixture.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/mount.h>

namespace ormivale {
namespace {

using testing::factsOf;
using testing::TemporaryFolder;

// "scan/mounted" is a file with a 32 KiB file of another file system mounted over it, beside a
// plain file "scan/plain"; unmounted again when the object goes.
class MountedFile {
public:
    MountedFile() {
        folder_.makeFolder("other");
        folder_.makeFolder("scan");
        // A bind mount of a file needs an existing file to cover, so an empty one is made.
        folder_.writeFile("scan/mounted", 0);
        folder_.writeFile("scan/plain", 4096);
        if (::mount("none", (folder_ / "other").c_str(), "tmpfs", 0, "size=1m") != 0) {
            reason_ = std::strerror(errno);
            return;
        }
        // Written after the tmpfs is mounted, because a file written earlier would lie hidden
        // beneath the mount. Its 32 KiB fit within the 1 MiB allowed.
        folder_.writeFile("other/payload", 32 * 1024);
        if (::mount((folder_ / "other/payload").c_str(), (folder_ / "scan/mounted").c_str(), nullptr, MS_BIND, nullptr) != 0) {
            reason_ = std::strerror(errno);
            // The destructor does nothing while mounted_ is false, so the first mount has to be
            // undone here.
            umount2((folder_ / "other").c_str(), MNT_DETACH);
            return;
        }
        mounted_ = true;
    }
    // The body runs before folder_ is destroyed, so the mounts are detached by the time the
    // temporary folder goes.
    ~MountedFile() {
        if (!mounted_) return;
        umount2((folder_ / "scan/mounted").c_str(), MNT_DETACH);
        umount2((folder_ / "other").c_str(), MNT_DETACH);
    }
    // A copy would unmount the same places a second time.
    MountedFile(const MountedFile&) = delete;
    MountedFile& operator=(const MountedFile&) = delete;

    bool isMounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    std::string operator/(std::string_view relative) const { return folder_ / relative; }

private:
    TemporaryFolder folder_;
    bool mounted_ = false;
    std::string reason_;
};

using testing::allocationOf;

TEST(MountedFile, IsAMountPointOfNoSizeInAScan) {
    const MountedFile fixture;
    if (!fixture.isMounted()) GTEST_SKIP() << "this machine does not let the test mount: " << fixture.reason();
    // The second source is the disk source with its descriptors reset; both ways of reading must
    // agree.
    for (const auto& [name, source] : {std::pair{"through descriptors", FolderSource::disk()},
                                       std::pair{"by path", [] {
                                                     FolderSource byPath = FolderSource::disk();
                                                     byPath.descriptors.reset();
                                                     return byPath;
                                                 }()}}) {
        SCOPED_TRACE(name);
        ScanProgressReporter quiet(nullptr);
        const auto result = rescanFolder(URL::fileURL(fixture / "scan", true), source, ProtectedLocations::none(), quiet,
                                         std::nullopt, {}, {});
        ASSERT_TRUE(result.hasValue());
        const auto facts = factsOf(result.value().scan);
        EXPECT_EQ(facts.at("mounted").kind, FileRecordKind::mountPoint);
        EXPECT_EQ(facts.at("mounted").size, 0);
        // The root's total is the plain file alone; the 32 KiB payload would show up here if it
        // were counted.
        EXPECT_EQ(facts.at("").size, allocationOf(fixture / "scan/plain"));
    }
}

TEST(MountedFile, FreesNothingWhenDeleted) {
    const MountedFile fixture;
    if (!fixture.isMounted()) GTEST_SKIP() << "this machine does not let the test mount: " << fixture.reason();
    struct Case {
        const char* item;
        int64_t freed;
    };
    // On 4 KiB blocks, deleting scan frees 4096 bytes, not 4096 + 32768 = 36864.
    for (const Case& c : {Case{"scan", allocationOf(fixture / "scan/plain")}, Case{"scan/mounted", 0}}) {
        SCOPED_TRACE(c.item);
        const auto tally = measureSpace(fixture / c.item, ProtectedLocations::none(), {}, {}, {});
        ASSERT_TRUE(tally.hasValue());
        ASSERT_TRUE(tally.value().has_value());
        const SpaceBack back = tally.value()->spaceBack(std::vector<HiddenSpace::Snapshot>{});
        EXPECT_EQ(back.freedSize, c.freed);
        EXPECT_EQ(back.allocatedSize, c.freed);
    }
}

} // namespace
} // namespace ormivale
