/*
 * Listing one folder is checked here against real temporary folders, and against hand-built
 * listings where no disk is needed. The disk tests create entries, call listFolder, and look
 * results up by name, because a directory gives its entries in no fixed order; expected sizes come
 * from lstat. A listing keeps its names in one byte buffer with an end offset per item, so
 * makeListing and the name checks depend on items and bytes staying in the same order. The
 * LongPath fixture must build its chain through descriptors before listing and opening by path can
 * be tried.
 */
#include "OrmivaleCore/Scanning/FolderListing.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

// Measures with lstat, so a symbolic link gives its own blocks and not those of its target.
// st_blocks counts units of 512 bytes whatever block size the file system uses.
int64_t allocatedOnDisk(const std::string& path) {
    struct stat status {};
    // EXPECT, because an ASSERT can only return from a void function. After a failure the zeroed
    // status makes the result 0.
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return static_cast<int64_t>(status.st_blocks) * 512;
}

// Keys are the raw name bytes, so names that are not valid UTF-8 stay distinct. emplace keeps the
// first of two equal names, which makes the map's size a count of distinct names.
std::map<std::string, FolderListing::Item> itemsByName(const FolderListing& listing) {
    std::map<std::string, FolderListing::Item> result;
    for (size_t index = 0; index < listing.items.size(); ++index) {
        result.emplace(std::string(listing.nameBytesOf(index)), listing.items[index]);
    }
    return result;
}

// Sets the access and the modification time, on a link itself rather than its target. A failed
// ASSERT here leaves this helper only; the calling test goes on.
void setModificationTime(const std::string& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path << ": " << strerror(errno);
}

// Seconds are squeezed into 32 unsigned bits: -5 becomes 0, and 4,294,967,296, one past the
// largest value, stays at UINT32_MAX instead of wrapping to 0.
TEST(FolderListing, HelpersClampAndDivide) {
    const struct {
        int64_t seconds;
        uint32_t expected;
    } times[] = {{-5, 0}, {0, 0}, {1, 1}, {1'700'000'000, 1'700'000'000}, {4'294'967'295, UINT32_MAX}, {4'294'967'296, UINT32_MAX}};
    for (const auto& c : times) EXPECT_EQ(clampedSeconds(c.seconds), c.expected) << c.seconds;

    // Shares round up: 10,000 over 3 links is 3,333.3, so 3,334. Zero links count as one. The last
    // case needs a division that does not first add links - 1 to the size, since INT64_MAX + 1
    // would overflow.
    const struct {
        int64_t size;
        uint64_t links;
        int64_t expected;
    } shares[] = {{10'000, 3, 3'334}, {10'000, 1, 10'000}, {10'000, 0, 10'000}, {0, 4, 0}, {1, 2, 1}, {4096, 2, 2048},
                  {INT64_MAX, 2, INT64_MAX / 2 + 1}};
    for (const auto& c : shares) EXPECT_EQ(allocationShare(c.size, c.links), c.expected) << c.size << "/" << c.links;
}

// An empty folder is a success with no items, unlike a failure, and "." and ".." do not show up as
// entries.
TEST(FolderListing, EmptyFolder) {
    TemporaryFolder folder;
    const auto listing = listFolder(folder.path());
    ASSERT_TRUE(listing);
    EXPECT_TRUE(listing->items.empty());
    EXPECT_TRUE(listing->nameBytes.empty());
    EXPECT_EQ(listing->byteCount, 0);
}

TEST(FolderListing, EntriesWithSizesKindsAndTimes) {
    TemporaryFolder folder;
    folder.writeFile("small", 100);
    folder.writeFile("large", 100'000);
    folder.writeFile("linked", 40'000);
    // The links must exist before the listing, so that it sees a link count of 3 on each name. If
    // the file takes 40,960 bytes, each name carries 13,654, and the three together 2 bytes more
    // than the file.
    ASSERT_EQ(link((folder / "linked").c_str(), (folder / "second link").c_str()), 0);
    ASSERT_EQ(link((folder / "linked").c_str(), (folder / "third link").c_str()), 0);
    folder.makeFolder("sub");
    // These bytes must not show up anywhere: a listing covers one level, and "sub" itself counts
    // as 0.
    folder.writeFile("sub/inside", 200'000);
    ASSERT_EQ(symlink("sub", (folder / "link to sub").c_str()), 0);
    ASSERT_EQ(symlink("/nonexistent/target", (folder / "dangling").c_str()), 0);
    // Times are set after the contents are written, because writing would move them to now. The
    // second one lies a day before 1970 and has to come out as 0.
    setModificationTime(folder / "small", 1'600'000'000);
    setModificationTime(folder / "large", -86'400);

    const auto listing = listFolder(folder.path());
    ASSERT_TRUE(listing);
    const auto items = itemsByName(*listing);
    // ASSERT, since the lookups with at() below would throw on a missing name. "sub/inside" is not
    // among the eight.
    ASSERT_EQ(items.size(), 8u);

    // Sizes are read back from the disk instead of being written down, as the blocks a file takes
    // depend on the file system.
    const int64_t linkedShare = allocationShare(allocatedOnDisk(folder / "linked"), 3);
    const struct {
        const char* name;
        FileRecordKind kind;
        int64_t allocatedSize;
    } cases[] = {
        {"small", FileRecordKind::file, allocatedOnDisk(folder / "small")},
        {"large", FileRecordKind::file, allocatedOnDisk(folder / "large")},
        {"linked", FileRecordKind::file, linkedShare},
        {"second link", FileRecordKind::file, linkedShare},
        {"third link", FileRecordKind::file, linkedShare},
        {"sub", FileRecordKind::folder, 0},
        {"link to sub", FileRecordKind::file, allocatedOnDisk(folder / "link to sub")},
        {"dangling", FileRecordKind::file, allocatedOnDisk(folder / "dangling")},
    };
    // Sums the expected sizes, not the listed ones, so byteCount is checked independently of the
    // items.
    int64_t total = 0;
    for (const auto& c : cases) {
        ASSERT_TRUE(items.count(c.name)) << c.name;
        EXPECT_EQ(items.at(c.name).kind, c.kind) << c.name;
        EXPECT_EQ(items.at(c.name).allocatedSize, c.allocatedSize) << c.name;
        total += c.allocatedSize;
    }
    // Keeps the comparisons above from passing with zeros on both sides.
    EXPECT_GT(items.at("large").allocatedSize, 0);
    EXPECT_EQ(listing->byteCount, total);
    EXPECT_EQ(items.at("small").modificationTime, 1'600'000'000u);
    EXPECT_EQ(items.at("large").modificationTime, 0u) << "before 1970";

    // Names are back to back in listing order and the ends agree with them.
    size_t nameTotal = 0;
    for (size_t index = 0; index < listing->items.size(); ++index) nameTotal += listing->nameBytesOf(index).size();
    EXPECT_EQ(nameTotal, listing->nameBytes.size());
    EXPECT_EQ(listing->items.back().nameEnd, listing->nameBytes.size());
}

TEST(FolderListing, NamesAreBytes) {
    TemporaryFolder folder;
    // The bytes FF and FE never occur in UTF-8, so this name can be stored on disk but not shown
    // as it is.
    const std::string invalid = "bad\xFF\xFEname";
    folder.writeFile(invalid, "x");
    folder.writeFile("caf\xC3\xA9", "x");
    const auto listing = listFolder(folder.path());
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->items.size(), 2u);
    std::map<std::string, std::string> shownByBytes;
    for (size_t index = 0; index < listing->items.size(); ++index) {
        shownByBytes.emplace(std::string(listing->nameBytesOf(index)), listing->name(index));
    }
    ASSERT_TRUE(shownByBytes.count(invalid));
    // Each bad byte becomes its own replacement character, EF BF BD, so two bad bytes give two of
    // them. The shown name is therefore lossy, and only nameBytesOf can lead back to the file.
    EXPECT_EQ(shownByBytes.at(invalid), "bad\xEF\xBF\xBD\xEF\xBF\xBDname");
    EXPECT_EQ(shownByBytes.at("caf\xC3\xA9"), "caf\xC3\xA9");
}

TEST(FolderListing, FailuresGiveTheirCode) {
    TemporaryFolder folder;
    folder.writeFile("file", "x");
    folder.makeFolder("real");
    ASSERT_EQ(symlink("real", (folder / "link").c_str()), 0);
    // The 300-byte name exceeds the 255 bytes that one path component may have. The last path
    // needs its explicit length of 8, or the string would end at the zero byte; passed on as a C
    // string it would name "nul", so it has to be refused with EINVAL.
    const struct {
        std::string path;
        int code;
    } cases[] = {
        {folder / "vanished", ENOENT},
        {folder / "file", ENOTDIR},
        {folder / "link", ENOTDIR}, // never followed into the folder
        {folder / std::string(300, 'n'), ENAMETOOLONG},
        {std::string("nul\0byte", 8), EINVAL},
    };
    for (const auto& c : cases) {
        const auto listing = listFolder(c.path);
        ASSERT_FALSE(listing) << c.path;
        EXPECT_EQ(listing.error().code, c.code) << c.path << ": " << listing.error().description();
    }
    // A listed folder that goes away before it is listed itself.
    folder.makeFolder("short-lived");
    const auto parent = listFolder(folder.path());
    ASSERT_TRUE(parent);
    ASSERT_EQ(rmdir((folder / "short-lived").c_str()), 0);
    const auto gone = listFolder(folder / "short-lived");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().code, ENOENT);
}

// The process runs as root in CI, where permissions do not stop it: a child that gives up its
// privileges tries instead.
TEST(FolderListing, UnreadableFolderIsPermissionDenied) {
    TemporaryFolder folder;
    folder.makeFolder("closed");
    folder.writeFile("closed/secret", "x");
    // Mode 0700 shuts out the unprivileged child when root owns the folder. Without root the child
    // is still the owner, so the mode has to drop to 0 below.
    ASSERT_EQ(chmod((folder / "closed").c_str(), 0700), 0);
    // The outer folder must let the child through, or EACCES would come from there and say nothing
    // about "closed".
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    const std::string path = folder / "closed";
    const bool isRoot = geteuid() == 0;
    if (!isRoot) {
        ASSERT_EQ(chmod(path.c_str(), 0), 0);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user ID is given up, the process may no longer change its
        // group. Exit code 2 tells the parent to skip.
        if (isRoot && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        const auto listing = listFolder(path);
        // _exit ends the child without running destructors or exit handlers, so it neither removes
        // the temporary folder nor carries on with the test run.
        _exit(!listing && listing.error().code == EACCES ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The mode is restored before the next assertion can return, so that the folder can still be
    // cleaned up.
    if (!isRoot) chmod(path.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the listing of a folder without read permission did not fail with EACCES";
}

// A chain of folders whose path is longer than one system call takes.
class LongPath : public ::testing::Test {
protected:
    // Goes down one folder at a time, each made and opened relative to its parent's descriptor,
    // because the full path soon becomes too long to pass to the system. Each round adds 201
    // bytes: from a 30-byte start, 23 rounds reach 4,653.
    void SetUp() override {
        path = folder.path();
        int current = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(current, 0);
        const std::string component(200, 'd');
        while (path.size() <= 4'500) {
            ASSERT_EQ(mkdirat(current, component.c_str(), 0755), 0) << strerror(errno);
            const int next = openat(current, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // Closed before the check on next, so a failed open leaks nothing and only one level
            // is held open at a time.
            close(current);
            ASSERT_GE(next, 0);
            current = next;
            path += "/" + component;
        }
        const int file = openat(current, "deep file", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(write(file, "hello", 5), 5);
        close(file);
        const timespec times[2] = {{1'234'567'890, 0}, {1'234'567'890, 0}};
        ASSERT_EQ(utimensat(current, "deep file", times, 0), 0);
        close(current);
    }

    TemporaryFolder folder;
    std::string path;
};

TEST_F(LongPath, ListsAndOpensPieceByPiece) {
    // Linux takes at most 4,096 bytes including the ending zero. With a shorter path the test
    // would pass without any cutting into pieces.
    ASSERT_GT(path.size(), 4'096u);
    const auto listing = listFolder(path);
    ASSERT_TRUE(listing) << listing.error().description();
    ASSERT_EQ(listing->items.size(), 1u);
    EXPECT_EQ(listing->name(0), "deep file");

    // Trailing slashes must not count as another, empty component. The caller owns the descriptor
    // and closes it.
    const int descriptor = openFolderInPieces(path + "//");
    ASSERT_GE(descriptor, 0);
    close(descriptor);

    EXPECT_EQ(itemTimes(path + "/deep file").modification, 1'234'567'890u);

    // The parent of the chain lists the first folder, whatever lies below it.
    const auto top = listFolder(folder.path());
    ASSERT_TRUE(top);
    ASSERT_EQ(top->items.size(), 1u);
    EXPECT_EQ(top->items[0].kind, FileRecordKind::folder);
    EXPECT_EQ(top->items[0].allocatedSize, 0);
}

TEST(FolderListing, PiecesOfImpossiblePaths) {
    // AT_FDCWD stands for the current folder, so an empty path has nothing to open. The value is
    // negative but no failure, and it must not be closed.
    EXPECT_EQ(openFolderInPieces(""), AT_FDCWD);
    const std::string noSlash = "/" + std::string(5'000, 'x');
    // errno is cleared before each call, so a value left by an earlier one cannot satisfy the
    // check.
    errno = 0;
    EXPECT_EQ(openFolderInPieces(noSlash), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    errno = 0;
    // This path has a slash to cut at, but the piece after it is still too long for any call.
    EXPECT_EQ(openFolderInPieces("/tmp/" + std::string(4'200, 'x')), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    errno = 0;
    EXPECT_EQ(openFolderInPieces("/nonexistent-ormivale/a"), -1);
    EXPECT_EQ(errno, ENOENT);
    const int root = openFolderInPieces("/");
    EXPECT_GE(root, 0);
    if (root >= 0) close(root);
}

TEST(FolderListing, ItemTimesOfTheItemItself) {
    TemporaryFolder folder;
    folder.writeFile("file", "x");
    setModificationTime(folder / "file", 1'500'000'000);
    ASSERT_EQ(symlink("file", (folder / "link").c_str()), 0);
    // The link gets a time different from its target's, so following it would show.
    setModificationTime(folder / "link", 1'400'000'000);
    EXPECT_EQ(itemTimes(folder / "file").modification, 1'500'000'000u);
    EXPECT_EQ(itemTimes(folder / "link").modification, 1'400'000'000u);
    // A failure has no code here: a missing item and an empty path both give default times.
    EXPECT_EQ(itemTimes(folder / "missing"), ItemTimes{});
    EXPECT_EQ(itemTimes(""), ItemTimes{});
}

// Mount points are found by the mount root flag or a change of mount, not followed into.
TEST(FolderListing, MountPointsAreMarked) {
    std::ifstream mountInfo("/proc/self/mountinfo");
    std::string line;
    bool procIsMounted = false;
    while (std::getline(mountInfo, line)) {
        // The spaces on both sides keep mounts below it, such as /proc/sys, from matching.
        if (line.find(" /proc ") != std::string::npos) procIsMounted = true;
    }
    if (!procIsMounted) GTEST_SKIP() << "/proc is not a mount point here";
    const auto listing = listFolder("/");
    ASSERT_TRUE(listing);
    const auto items = itemsByName(*listing);
    ASSERT_TRUE(items.count("proc"));
    EXPECT_EQ(items.at("proc").kind, FileRecordKind::mountPoint);
    EXPECT_EQ(items.at("proc").allocatedSize, 0);
}

// Builds a listing the way the tests expect one to be laid out. nameEnd is set after the name is
// appended and replaces whatever the entry held: "a.txt", "docs", "mnt" end at 5, 9, 12. Entries
// are copied in the loop so that they can be changed.
FolderListing makeListing(std::initializer_list<std::pair<std::string_view, FolderListing::Item>> entries) {
    FolderListing listing;
    for (auto [name, item] : entries) {
        listing.nameBytes.insert(listing.nameBytes.end(), name.begin(), name.end());
        item.nameEnd = listing.nameBytes.size();
        listing.byteCount += item.allocatedSize;
        listing.items.push_back(item);
    }
    return listing;
}

TEST(FolderListing, SubfoldersAndRemoving) {
    using Item = FolderListing::Item;
    const FolderListing listing = makeListing({
        {"a.txt", Item{10, 0, 1, 2, FileRecordKind::file}},
        {"docs", Item{0, 0, 3, 4, FileRecordKind::folder}},
        {"mnt", Item{0, 0, 0, 0, FileRecordKind::mountPoint}},
        {"b\xFF", Item{20, 0, 5, 6, FileRecordKind::file}},
        {"src", Item{0, 0, 7, 8, FileRecordKind::folder}},
    });
    // Offsets are positions in the full listing, here 1 and 4, while the second part is a listing
    // of its own whose name ends start again: 4 and 7. The mount point is left out.
    const auto [offsets, folders] = listing.subfolders();
    EXPECT_EQ(offsets, (std::vector<size_t>{1, 4}));
    EXPECT_EQ(folders, makeListing({{"docs", Item{0, 0, 3, 4, FileRecordKind::folder}},
                                    {"src", Item{0, 0, 7, 8, FileRecordKind::folder}}}));

    EXPECT_EQ(listing.removing({"nothing"}), listing);
    // Names are matched as shown, so the item stored as b, FF is removed by its
    // replacement-character form. Name ends and byteCount must be rebuilt: the ends become 5, 8,
    // 11 and the bytes fall from 30 to 10.
    EXPECT_EQ(listing.removing({"docs", "b\xEF\xBF\xBD"}),
              makeListing({{"a.txt", Item{10, 0, 1, 2, FileRecordKind::file}},
                           {"mnt", Item{0, 0, 0, 0, FileRecordKind::mountPoint}},
                           {"src", Item{0, 0, 7, 8, FileRecordKind::folder}}}));
    // Removing everything must equal a default listing, with no name bytes or byte count left
    // behind.
    EXPECT_EQ(listing.removing({"a.txt", "docs", "mnt", "b\xEF\xBF\xBD", "src"}), FolderListing{});
}

} // namespace
} // namespace ormivale
