/*
 * Checks the arithmetic that decides how much space deleting a set of files would give back and
 * why the rest stays. Hand-made FileSpace values are added to a SpaceTally, which may be merged
 * with another, and spaceBack then settles it against a snapshot list. Plain files go straight
 * into the totals, while hard-linked files and clones are held apart until settling, when it is
 * known how many of their links or partners were seen. Settling does not change the tally.
 */
#include "OrmivaleCore/DiskSpace/SpaceTally.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using Snapshots = std::optional<std::vector<HiddenSpace::Snapshot>>;

// The device is fixed at 1, so two values with the same id stand for two names of one file.
FileSpace plainFile(uint64_t id, int64_t allocated, int64_t privateSize, int64_t links = 1) {
    FileSpace space;
    space.device = 1;
    space.fileID = id;
    space.linkCount = links;
    space.allocatedSize = allocated;
    space.privateSize = privateSize;
    return space;
}

// Passing 0 for both cloneID and cloneCount gives a file that may share blocks but does not say
// with how many others.
FileSpace clone(uint64_t id, int64_t allocated, int64_t privateSize, uint64_t cloneID, int64_t cloneCount) {
    FileSpace space = plainFile(id, allocated, privateSize);
    space.cloneID = cloneID;
    space.cloneCount = cloneCount;
    space.mayShareBlocks = true;
    return space;
}

const Snapshots noSnapshots = std::vector<HiddenSpace::Snapshot>{};
// One snapshot with a false flag is enough to keep blocks in use, even beside one with a true
// flag.
const Snapshots keptSnapshot = std::vector<HiddenSpace::Snapshot>{{"daily", false}, {"hourly", true}};
const Snapshots purgeableSnapshots = std::vector<HiddenSpace::Snapshot>{{"a", true}, {"b", true}};
// An unknown list is not an empty one: blocks that snapshots might hold are then counted as kept,
// as if a snapshot stayed.
const Snapshots unknownSnapshots = std::nullopt;

// The cases below fill these fields by position, so a change in their order must be made in
// figuresOf and in every case.
struct Figures {
    int64_t allocated = 0, freed = 0, inLocalSnapshots = 0, countedAgain = 0, sharedInside = 0, sharedWithClones = 0,
            keptBySnapshots = 0, keptByHardLinks = 0;
    bool operator==(const Figures&) const = default;
};

Figures figuresOf(const SpaceBack& back) {
    return {back.allocatedSize,       back.freedSize,          back.inLocalSnapshotsSize,
            back.countedAgainSize,    back.sharedInsideSize,   back.sharedWithClonesSize,
            back.keptBySnapshotsSize, back.keptByHardLinksSize};
}

// GoogleTest prints this when a comparison fails, instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Figures& f) {
    return out << "allocated " << f.allocated << ", freed " << f.freed << ", inLocalSnapshots " << f.inLocalSnapshots
               << ", countedAgain " << f.countedAgain << ", sharedInside " << f.sharedInside << ", sharedWithClones "
               << f.sharedWithClones << ", keptBySnapshots " << f.keptBySnapshots << ", keptByHardLinks "
               << f.keptByHardLinks;
}

// With two of three links to 10000 bytes inside, each link's share is rounded up to 3334, so 6668
// is counted and all of it stays. With all three inside, the file counts once as 10000. A pair of
// 1000000-byte clones counts 2000000 allocated: 1000000 is the same blocks counted again, and the
// other 1000000 is freed only if no lasting snapshot holds it.
TEST(SpaceTally, SettlesFilesAgainstSnapshotsHardLinksAndClones) {
    const struct {
        const char* name;
        std::vector<FileSpace> files;
        Snapshots snapshots;
        Figures expected;
    } cases[] = {
        {"one ordinary file", {plainFile(1, 8192, 8192)}, noSnapshots, {8192, 8192, 0, 0, 0, 0, 0, 0}},
        {"snapshot-held blocks, a snapshot stays", {plainFile(1, 10000, 4096)}, keptSnapshot, {10000, 4096, 0, 0, 0, 0, 5904, 0}},
        {"snapshot-held blocks, all purgeable", {plainFile(1, 10000, 4096)}, purgeableSnapshots, {10000, 10000, 5904, 0, 0, 0, 0, 0}},
        {"snapshot-held blocks, no snapshots", {plainFile(1, 10000, 4096)}, noSnapshots, {10000, 10000, 0, 0, 0, 0, 0, 0}},
        {"snapshot-held blocks, list missing", {plainFile(1, 10000, 4096)}, unknownSnapshots, {10000, 4096, 0, 0, 0, 0, 5904, 0}},
        {"two of three hard links inside",
         {plainFile(7, 10000, 10000, 3), plainFile(7, 10000, 10000, 3)},
         keptSnapshot,
         {6668, 0, 0, 0, 0, 0, 0, 6668}},
        {"all three hard links inside",
         {plainFile(7, 10000, 4096, 3), plainFile(7, 10000, 4096, 3), plainFile(7, 10000, 4096, 3)},
         keptSnapshot,
         {10000, 4096, 0, 0, 0, 0, 5904, 0}},
        {"a clone pair inside, snapshots purgeable",
         {clone(1, 1000000, 0, 42, 2), clone(2, 1000000, 0, 42, 2)},
         purgeableSnapshots,
         {2000000, 1000000, 0, 1000000, 0, 0, 0, 0}},
        {"a clone pair inside, a snapshot stays",
         {clone(1, 1000000, 0, 42, 2), clone(2, 1000000, 0, 42, 2)},
         keptSnapshot,
         {2000000, 0, 0, 1000000, 1000000, 0, 0, 0}},
        {"one clone of a pair inside", {clone(1, 1000000, 0, 42, 2)}, keptSnapshot, {1000000, 0, 0, 0, 0, 1000000, 0, 0}},
        {"clone count of one", {clone(1, 1000000, 250000, 42, 1)}, purgeableSnapshots, {1000000, 250000, 0, 0, 0, 750000, 0, 0}},
        {"clone count not reported", {clone(1, 4096, 0, 0, 0)}, noSnapshots, {4096, 0, 0, 0, 0, 4096, 0, 0}},
        {"hard-linked clone with every link inside",
         {[] {
              // Both entries are links to inode 3, so 4096 is counted once. Only the private 1024
              // is freed; the other 3072 goes to clones, although there are no snapshots.
              auto f = clone(3, 4096, 1024, 0, 0);
              f.linkCount = 2;
              return f;
          }(),
          [] {
              auto f = clone(3, 4096, 1024, 0, 0);
              f.linkCount = 2;
              return f;
          }()},
         noSnapshots,
         {4096, 1024, 0, 0, 0, 3072, 0, 0}},
    };
    for (const auto& c : cases) {
        SpaceTally tally;
        for (const auto& f : c.files) tally.add(f);
        const SpaceTally before = tally;
        const SpaceBack back = tally.spaceBack(c.snapshots);
        EXPECT_EQ(figuresOf(back), c.expected) << c.name;
        EXPECT_EQ(back.snapshots, c.snapshots) << c.name;
        // Whatever the reason for keeping blocks, the kept and freed sizes must add up to the
        // allocated size.
        EXPECT_EQ(back.keptSize(), back.allocatedSize - back.freedSize) << c.name;
        EXPECT_FALSE(back.isPartial()) << c.name;
        EXPECT_EQ(tally, before) << c.name << ": settling changed the tally";
    }
}

// The three links to inode 9 are split between the tallies, one on the left and two on the right.
// Neither side alone could free the file; the merged one can.
TEST(SpaceTally, MergingAddsCountersAndHardLinkSightings) {
    SpaceTally left, right;
    left.add(plainFile(1, 100, 100));
    left.add(plainFile(9, 3000, 3000, 3));
    left.itemCount = 4;
    left.unreadableFolderCount = 1;
    right.add(plainFile(9, 3000, 3000, 3));
    right.add(plainFile(9, 3000, 3000, 3));
    right.add(clone(2, 50, 10, 0, 0));
    right.addUnmeasured(700);
    right.itemCount = 6;

    left.merge(right);
    // Two files from the left and three from the right; the unmeasured one is not part of this
    // count.
    EXPECT_EQ(left.fileCount, 5);
    EXPECT_EQ(left.itemCount, 10);
    // Only the plain file is in the running total. The 3000 and the clone's 50 join it when the
    // tally is settled.
    EXPECT_EQ(left.allocatedSize, 100);
    EXPECT_EQ(left.linked.size(), 1u);
    EXPECT_EQ(left.linked.begin()->second.seen, 3);
    EXPECT_EQ(left.clones.size(), 1u);

    const SpaceBack back = left.spaceBack(std::vector<HiddenSpace::Snapshot>{});
    EXPECT_EQ(back.allocatedSize, 100 + 3000 + 50);
    EXPECT_EQ(back.freedSize, 100 + 3000 + 10);
    EXPECT_EQ(back.unmeasuredFileCount, 1);
    EXPECT_EQ(back.unmeasuredSize, 700);
    EXPECT_EQ(back.unreadableFolderCount, 1);
    EXPECT_EQ(back.itemCount, 10);
    EXPECT_TRUE(back.isPartial());

    // The same inode number on another device (a btrfs subvolume) is another file.
    SpaceTally subvolumes;
    // Each file has one of its two links inside, so each keeps 2048 and together 4096. Matching by
    // inode number alone would take them for both links of one file and keep nothing.
    FileSpace a = plainFile(256, 4096, 4096, 2), b = a;
    b.device = 2;
    subvolumes.add(a);
    subvolumes.add(b);
    EXPECT_EQ(subvolumes.spaceBack(std::vector<HiddenSpace::Snapshot>{}).keptByHardLinksSize, 4096);
}

} // namespace
} // namespace ormivale
