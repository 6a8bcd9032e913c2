/*
 * Checks the cache of finished scans: how a folder's path becomes a file name, where the files
 * live, which are pruned, and what saving, loading and clearing do on disk. The naming tests and
 * the table of pruning cases work on values alone, while the others use a temporary folder. There
 * a scan built by one helper is saved, which also prunes the cache, and is then loaded back
 * through its root path. Modification times decide what is oldest, so tests that prune on disk set
 * them by hand instead of trusting the clock.
 */
#include "AppFeature/Services/ScanCache.hpp"

#include "OrmivaleCore/Home/UserFolders.hpp"
#include "OrmivaleCore/SQLite/SQLiteDatabase.hpp"
#include "Support/IssueCapture.hpp"
#include "Support/StoppedSave.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace ormivale {
namespace {

using testing::namesIn;
using testing::TemporaryFolder;
using ScanCacheClock = std::chrono::system_clock;

// Seconds count from the Unix epoch, which is where system_clock starts.
ScanCacheClock::time_point timeAt(int64_t seconds) { return ScanCacheClock::time_point(std::chrono::seconds(seconds)); }

// Builds the smallest useful scan: a root folder with one file of 4096 bytes. The root gets no
// size of its own, so a root size of 4096 after loading has come from the child. Leaving out
// scanTime gives a scan that doesn't know how long it took.
SavedScan scanOf(const std::string& rootPath, std::optional<SavedScan::Seconds> scanTime = std::nullopt) {
    FileNode::Description file;
    file.name = "notes.txt";
    file.url = URL::fileURL(rootPath + "/notes.txt", false);
    file.size = 4096;
    FileNode::Description root;
    root.name = URL::fileURL(rootPath).lastPathComponent();
    root.url = URL::fileURL(rootPath, true);
    root.isDirectory = true;
    root.children = {FileNode(file)};
    return SavedScan(FileNode(root), timeAt(1'700'000'000), std::nullopt, scanTime);
}

// The mask drops the file type and keeps the permission bits with set-user-ID, set-group-ID and
// sticky. If stat fails, the zeroed struct gives mode 0, which matches neither 0700 nor 0600, so a
// missing file fails the check.
mode_t modeOf(const std::string& path) {
    struct stat status{};
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// Sets access and modification time alike. A failed assertion here leaves this helper but not the
// test that called it, which is why the path is printed.
void setModificationTime(const std::string& path, int64_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST(ScanCacheNaming, NamesEachFolderByTheDigestOfItsPathAsTheURLSpellsIt) {
    const URL cache = URL::fileURL("/cache/Scans", true);
    const struct {
        URL folder;
        std::string name;
    } cases[] = {
        // The first 16 bytes of SHA-256("/home/me/Documents/").
        {URL::fileURL("/home/me/Documents", true), "847c14d3e1e352a6252aa008536eb483.ormivale"},
        // Without the trailing "/", another text and another file.
        {URL::fileURL("/home/me/Documents", false), "5e56bafb6651514faccd7358cd0a0928.ormivale"},
        {URL::fileURL("/home/me/Pictures/../Documents/./", true), "847c14d3e1e352a6252aa008536eb483.ormivale"},
        {URL::fileURL("/", true), "8a5edab282632443219e051e4ade2d1d.ormivale"},
        {URL::fileURL("/home/me/caf\xC3\xA9", true), "0c1e72308708b95336eb6678c8cb45a2.ormivale"},
    };
    // Each name is 32 hex digits, two for each of the 16 bytes. The first and third cases share a
    // name because "Pictures/../Documents/./" resolves to the same folder, so one folder spelled
    // two ways finds one scan.
    for (const auto& example : cases) {
        EXPECT_EQ(ScanCache::file(example.folder, cache), cache.appendingPathComponent(example.name, false))
            << example.folder.path();
    }
}

TEST(ScanCacheNaming, KeepsScansInThePrivateCacheFolder) {
    // Decides the folder from the two given values and not from the real environment, so the
    // results don't depend on who runs the test. The fallback lookup finds nothing.
    const auto cacheFolder = [](const char* xdgCacheHome, const char* home) {
        return ScanCache::defaultFolder(
            UserFolders::deciding({home, nullptr, nullptr, xdgCacheHome}, [] { return std::optional<std::string>(); }));
    };
    EXPECT_EQ(cacheFolder("/custom/cache", "/home/me").path(), "/custom/cache/ormivale/Scans");
    EXPECT_EQ(cacheFolder(nullptr, "/home/me").path(), "/home/me/.cache/ormivale/Scans");
    // A relative XDG_CACHE_HOME is ignored, as the XDG Base Directory rules ask, and the home
    // folder's .cache is used.
    EXPECT_EQ(cacheFolder("relative", "/home/me").path(), "/home/me/.cache/ormivale/Scans");
    EXPECT_TRUE(cacheFolder(nullptr, "/home/me").hasDirectoryPath());
}

TEST(ScanCachePruning, KeepsTheNewestEightWithinTheSizeLimit) {
    const int64_t limit = ScanCache::maximumTotalSize;
    const auto file = [](int index) { return URL::fileURL("/cache/" + std::to_string(index) + ".ormivale"); };
    // Entries are (index, date in seconds or -1 for none, size).
    using Listing = std::vector<std::tuple<int, int64_t, int64_t>>;
    // Two limits apply while going from newest to oldest: eight files, and a total size. In
    // "exactly the limit through the third", limit - 30 + 10 + 20 equals the limit, so index 2
    // stays and the next byte is too much. With 21 instead of 20 the total is limit + 1, so index
    // 2 goes, and index 3 goes with it although its size is 0: nothing older than a pruned file is
    // kept. The newest file stays even when it alone is above the limit.
    const struct {
        const char* name;
        Listing listing;
        std::vector<int> pruned;
    } cases[] = {
        {"eight stay", {{0, 10, 1024}, {1, 11, 1024}, {2, 12, 1024}, {3, 13, 1024}, {4, 14, 1024}, {5, 15, 1024},
                        {6, 16, 1024}, {7, 17, 1024}}, {}},
        {"the oldest of nine goes", {{0, 15, 1024}, {1, 11, 1024}, {2, 19, 1024}, {3, 13, 1024}, {4, 14, 1024},
                                     {5, 10, 1024}, {6, 16, 1024}, {7, 17, 1024}, {8, 18, 1024}}, {5}},
        {"a newest file above the limit stays alone", {{0, 20, limit + 5}, {1, 10, 1}, {2, 5, 1}}, {1, 2}},
        {"exactly the limit through the third", {{0, 30, limit - 30}, {1, 20, 10}, {2, 10, 20}, {3, 5, 1}}, {3}},
        {"one byte more goes, with every older one", {{0, 30, limit - 30}, {1, 20, 10}, {2, 10, 21}, {3, 5, 0}},
         {2, 3}},
        {"no date is the oldest", {{0, -1, 1}, {1, 11, 1}, {2, 12, 1}, {3, 13, 1}, {4, 14, 1}, {5, 15, 1}, {6, 16, 1},
                                   {7, 17, 1}, {8, 18, 1}}, {0}},
        {"equal dates keep the listing order", {{0, 10, 1}, {1, 10, 1}, {2, 10, 1}, {3, 10, 1}, {4, 10, 1},
                                                {5, 10, 1}, {6, 10, 1}, {7, 10, 1}, {8, 10, 1}, {9, 10, 1}}, {8, 9}},
    };
    for (const auto& example : cases) {
        std::vector<ScanCache::Entry> entries;
        for (const auto& [index, seconds, size] : example.listing) {
            // A negative number in the table stands for an entry without a date, which must rank
            // below all dated ones.
            entries.push_back({file(index), seconds < 0 ? std::nullopt : std::optional(timeAt(seconds)), size});
        }
        std::vector<URL> expected;
        for (const int index : example.pruned) expected.push_back(file(index));
        auto pruned = ScanCache::entriesToPrune(entries);
        // Both lists are sorted, so the test checks which files go and not the order in which they
        // are named.
        std::sort(pruned.begin(), pruned.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(pruned, expected) << example.name;
    }
}

TEST(ScanCachePruning, CountsOnlyItsOwnFilesOnDisk) {
    TemporaryFolder cacheFolder;
    for (int index = 0; index < 9; ++index) {
        const std::string name = "scan" + std::to_string(index) + ".ormivale";
        cacheFolder.writeFile(name, "x");
        setModificationTime(cacheFolder / name, 1'000 + index);
    }
    // These two are given the oldest date of all, so they would be pruned first if they counted.
    // The suffix is matched by case, which makes "OLD.ORMIVALE" a foreign file.
    for (const char* other : {"notes.txt", "OLD.ORMIVALE"}) {
        cacheFolder.writeFile(other, "y");
        setModificationTime(cacheFolder / other, 1);
    }
    ScanCache::prune(URL::fileURL(cacheFolder.path(), true));
    const auto names = namesIn(cacheFolder.path());
    // Nine scans and two other files make eleven; one scan over the limit of eight goes, which
    // leaves ten.
    EXPECT_EQ(names.size(), 10u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "scan0.ormivale"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "notes.txt"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "OLD.ORMIVALE"), 1);
}

// The members are initialized in the order they are declared: the folder's URL needs the temporary
// folder, and the cache needs the URL. The Scans folder does not exist at first, so the first save
// has to make it.
struct CacheFixture {
    TemporaryFolder temporary;
    URL folder = URL::fileURL(temporary / "cache/ormivale/Scans", true);
    ScanCache cache = ScanCache::inFolder(folder);
    URL fileFor(const std::string& rootPath) const { return ScanCache::file(URL::fileURL(rootPath, true), folder); }
};

TEST(ScanCacheKeeping, GivesBackTheKeptScanOfAFolderPrivately) {
    CacheFixture fixture;
    // Nothing has been saved yet, so even the cache folder is missing; that is a plain miss.
    EXPECT_FALSE(fixture.cache.load(URL::fileURL("/home/me/never", true)));

    fixture.cache.save(scanOf("/home/me/projects", SavedScan::Seconds(12.5)));
    // The scan was saved under a path without a trailing "/" and is asked for with one. Both are
    // folder URLs, so they lead to the same file.
    auto kept = fixture.cache.load(URL::fileURL("/home/me/projects/", true));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->root().url().path(), "/home/me/projects");
    EXPECT_EQ(kept->root().size(), 4096);
    EXPECT_EQ(kept->scanTime(), SavedScan::Seconds(12.5));
    EXPECT_EQ(modeOf(fixture.folder.path()), 0700u);
    EXPECT_EQ(modeOf(fixture.fileFor("/home/me/projects").path()), 0600u);
}

TEST(ScanCacheKeeping, ASaveWithoutAScanTimeKeepsTheOneItReplaces) {
    CacheFixture fixture;
    fixture.cache.save(scanOf("/home/me/projects", SavedScan::Seconds(42)));
    // This scan carries no time, so the 42 seconds already in the file must be carried over. The
    // save after it brings its own 7, which wins.
    fixture.cache.save(scanOf("/home/me/projects"));
    EXPECT_EQ(SavedScan::scanTimeOfFile(fixture.fileFor("/home/me/projects")), SavedScan::Seconds(42));
    fixture.cache.save(scanOf("/home/me/projects", SavedScan::Seconds(7)));
    EXPECT_EQ(SavedScan::scanTimeOfFile(fixture.fileFor("/home/me/projects")), SavedScan::Seconds(7));
}

TEST(ScanCacheKeeping, MissesWhatItCannotUseWithoutFailing) {
    CacheFixture fixture;
    fixture.cache.save(scanOf("/home/me/a"));
    const std::string fileOfB = fixture.fileFor("/home/me/b").path();
    const std::string fileOfC = fixture.fileFor("/home/me/c").path();
    const std::string fileOfD = fixture.fileFor("/home/me/d").path();
    // b's name holds a's scan; c's a newer format; d's is damaged.
    ASSERT_EQ(link(fixture.fileFor("/home/me/a").path().c_str(), fileOfB.c_str()), 0);
    // The file is first written as a valid scan and then changed only in its version number, so
    // the version alone can be the reason for the miss.
    ASSERT_TRUE(scanOf("/home/me/c").write(URL::fileURL(fileOfC)));
    {
        // The inner block closes the database before the cache loads the file.
        auto database = SQLiteDatabase::open(URL::fileURL(fileOfC), SQLiteDatabase::Access::readWriteCreate);
        ASSERT_TRUE(database);
        ASSERT_TRUE((*database)->execute("PRAGMA user_version = 99;"));
    }
    fixture.temporary.writeFile("cache/ormivale/Scans/" + URL::fileURL(fileOfD).lastPathComponent(), "not a scan");

    // The capture starts after the preparation. A scan of another folder or of a newer format is
    // an expected miss and reports nothing, while a damaged file is reported once.
    IssueCapture issues;
    EXPECT_FALSE(fixture.cache.load(URL::fileURL("/home/me/b", true)));
    EXPECT_FALSE(fixture.cache.load(URL::fileURL("/home/me/c", true)));
    EXPECT_TRUE(issues.issues().empty());
    EXPECT_FALSE(fixture.cache.load(URL::fileURL("/home/me/d", true)));
    EXPECT_EQ(issues.issues().size(), 1u);
    // A damaged kept scan would fail the same way again: it is gone.
    struct stat status{};
    // lstat must fail, which shows that the load also deleted the damaged file.
    EXPECT_NE(lstat(fileOfD.c_str(), &status), 0);
}

TEST(ScanCacheKeeping, AnUnwritableCacheFolderIsReportedAndLosesNothing) {
    TemporaryFolder temporary;
    temporary.writeFile("cache", "a file where the cache folder should be");
    // The path runs through a regular file, so the folder can't be created. The save returns
    // nothing, so the captured issue is how its failure is seen.
    const ScanCache cache = ScanCache::inFolder(URL::fileURL(temporary / "cache/Scans", true));
    IssueCapture issues;
    cache.save(scanOf("/home/me/projects"));
    ASSERT_EQ(issues.issues().size(), 1u);
    EXPECT_NE(issues.issues().front().find("could not be made"), std::string::npos) << issues.issues().front();
    EXPECT_FALSE(cache.load(URL::fileURL("/home/me/projects", true)));
}

TEST(ScanCacheKeeping, PrunesAfterEachSave) {
    CacheFixture fixture;
    for (int index = 0; index < 9; ++index) {
        fixture.cache.save(scanOf("/home/me/folder" + std::to_string(index)));
        // The time is set after each save because the save writes the file anew. During the ninth
        // save the earlier files are dated 1000 to 1007 and the new one has the current time, so
        // folder0 with 1000 is the oldest.
        setModificationTime(fixture.fileFor("/home/me/folder" + std::to_string(index)).path(), 1'000 + index);
    }
    // The ninth save pruned the first folder's scan, the oldest.
    fixture.cache.save(scanOf("/home/me/folder8"));
    EXPECT_EQ(namesIn(fixture.folder.path()).size(), 8u);
    EXPECT_FALSE(fixture.cache.load(URL::fileURL("/home/me/folder0", true)));
    EXPECT_TRUE(fixture.cache.load(URL::fileURL("/home/me/folder1", true)));
}

// A save killed while it kept a scan leaves a hidden copy, outside the cache's bound; the next
// scan kept removes it.
TEST(ScanCacheKeeping, AKeptScanRemovesWhatAStoppedSaveLeft) {
    CacheFixture fixture;
    fixture.cache.save(scanOf("/home/me/projects"));
    // The leftover is made beside an existing scan under a hidden name, as if a save of that scan
    // had stopped halfway.
    ASSERT_TRUE(testing::leaveStoppedSave(fixture.folder.path(), fixture.fileFor("/home/me/projects").lastPathComponent(),
                                          1'000'000, ".ormivale-saving-k1LLed"));

    // Another folder is saved, so the cleanup can't depend on the leftover belonging to the scan
    // being kept.
    fixture.cache.save(scanOf("/home/me/music"));
    std::vector<std::string> kept{fixture.fileFor("/home/me/music").lastPathComponent(),
                                  fixture.fileFor("/home/me/projects").lastPathComponent()};
    // Digest names have no order that follows the paths, so the expected names are sorted before
    // the listing is compared.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(namesIn(fixture.folder.path()), kept);
}

TEST(ScanCacheKeeping, ClearingRemovesTheFolderAndForgivesOnlyItsAbsence) {
    CacheFixture fixture;
    // Clearing a cache that was never made succeeds, since the wanted state is already there.
    EXPECT_TRUE(fixture.cache.clear());
    fixture.cache.save(scanOf("/home/me/projects"));
    EXPECT_TRUE(fixture.cache.clear());
    struct stat status{};
    EXPECT_NE(stat(fixture.folder.path().c_str(), &status), 0);
    // The cache stays usable after clearing: the next save makes the folder again.
    fixture.cache.save(scanOf("/home/me/projects"));
    EXPECT_TRUE(fixture.cache.load(URL::fileURL("/home/me/projects", true)));

    TemporaryFolder other;
    other.writeFile("file", "x");
    // Here the path leads through a file. The folder can't exist either, but this is not counted
    // as mere absence and must give an error.
    const auto failed = ScanCache::inFolder(URL::fileURL(other / "file/Scans", true)).clear();
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().description().find("couldn\u2019t be deleted"), std::string::npos);
}

TEST(ScanCacheTestValue, ReportsEveryMemberATestDidNotSet) {
    const ScanCache cache = ScanCache::testValue();
    IssueCapture issues;
    // A test value has no result to give, so load finds nothing and clear fails, and each call
    // still leaves its report.
    EXPECT_FALSE(cache.load(URL::fileURL("/a", true)));
    cache.save(scanOf("/a"));
    EXPECT_FALSE(cache.clear());
    EXPECT_EQ(issues.issues(), (std::vector<std::string>{"Unimplemented: 'ScanCache.load'",
                                                         "Unimplemented: 'ScanCache.save'",
                                                         "Unimplemented: 'ScanCache.clear'"}));
}

} // namespace
} // namespace ormivale
