/*
 * Builds a small home folder on disk and checks which saved scans SavedScanFinder returns, and in
 * what order. FinderFixture lays out the files and supplies options that name this home and a list
 * file in a second folder. Tests that need recorded files add them through SavedScanList before
 * they call find(), since both work on the same list file.
 */
#include "OrmivaleCore/SavedScans/SavedScanList.hpp"
#include "OrmivaleMCP/Tools/SavedScanFinder.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

// Keeps the order and any duplicates, so comparing the result also checks how the finder sorts and
// merges.
std::vector<std::string> paths(const std::vector<URL>& urls) {
    std::vector<std::string> result;
    for (const auto& url : urls) result.push_back(url.path());
    return result;
}

// A home folder with saved scans where a person keeps them and in places the walk must not go.
struct FinderFixture {
    TemporaryFolder home;
    // Separate from home, so the list file is not among the files the walk meets.
    TemporaryFolder data;
    FinderFixture() {
        home.writeFile("a.ormivale", "x");
        home.makeFolder("Documents");
        home.makeFolder("Documents/deeper");
        home.writeFile("Documents/deeper/b.ORMIVALE", "x");
        home.writeFile("Documents/notes.txt", "x");
        home.writeFile("Documents/.ormivale", "x");
        home.makeFolder(".hidden");
        home.writeFile(".hidden/c.ormivale", "x");
        home.makeFolder("Caches");
        home.writeFile("Caches/d.ormivale", "x");
        home.makeFolder("web-cache");
        home.writeFile("web-cache/e.ormivale", "x");
        home.makeFolder("f.ormivale");
        // ASSERT_EQ can't be used in a constructor because it returns from the function, so a
        // failed setup step is reported and the rest still runs.
        EXPECT_EQ(symlink((home / "a.ormivale").c_str(), (home / "link.ormivale").c_str()), 0);
        // Following this link would reach b.ORMIVALE a second time under another path.
        EXPECT_EQ(symlink((home / "Documents").c_str(), (home / "linked-folder").c_str()), 0);
        EXPECT_EQ(mkfifo((home / "pipe.ormivale").c_str(), 0600), 0);
    }
    SavedScanFinder::Options options() const {
        SavedScanFinder::Options options;
        options.listFile = data / "saved-scans.json";
        options.homeFolder = home.path();
        return options;
    }
};

TEST(SavedScanFinder, WalksTheHomeFolderForRegularSavedScansOnly) {
    FinderFixture fixture;
    const std::vector<std::string> expected = {fixture.home / "a.ormivale", fixture.home / "Documents/deeper/b.ORMIVALE"};
    EXPECT_EQ(paths(SavedScanFinder(fixture.options()).find()), expected);
}

TEST(SavedScanFinder, PutsRecordedFilesFirstAndDropsThoseThatAreGoneOrNotFiles) {
    FinderFixture fixture;
    const SavedScanList list(fixture.data / "saved-scans.json");
    ASSERT_TRUE(list.record(URL::fileURL(fixture.home / "pipe.ormivale")));
    ASSERT_TRUE(list.record(URL::fileURL(fixture.home / "gone.ormivale")));
    ASSERT_TRUE(list.record(URL::fileURL(fixture.home / "a.ormivale")));
    ASSERT_TRUE(list.record(URL::fileURL(fixture.home / ".hidden/c.ormivale")));
    // The file recorded last comes first, and what the walk adds follows. a.ormivale is both
    // recorded and found by the walk but is listed once. The file in .hidden appears because it
    // was recorded; the walk alone passes it over.
    const std::vector<std::string> expected = {
        fixture.home / ".hidden/c.ormivale",
        fixture.home / "a.ormivale",
        fixture.home / "Documents/deeper/b.ORMIVALE",
    };
    EXPECT_EQ(paths(SavedScanFinder(fixture.options()).find()), expected);
}

TEST(SavedScanFinder, StopsAtItsBounds) {
    FinderFixture fixture;
    const SavedScanList list(fixture.data / "saved-scans.json");
    // The walk skips Caches, so this file can reach a result only through the list.
    ASSERT_TRUE(list.record(URL::fileURL(fixture.home / "Caches/d.ormivale")));

    auto noTime = fixture.options();
    // With no time left the walk adds nothing, but the recorded file is still returned.
    noTime.timeBudget = std::chrono::steady_clock::duration::zero();
    EXPECT_EQ(paths(SavedScanFinder(noTime).find()), std::vector<std::string>{fixture.home / "Caches/d.ormivale"});

    auto fewFiles = fixture.options();
    // One recorded file and two from the walk would make 3, so the limit of 2 has to cut one off.
    fewFiles.maximumFiles = 2;
    EXPECT_EQ(SavedScanFinder(fewFiles).find().size(), 2u);

    auto noHome = fixture.options();
    // Without a home folder there is no walk, which leaves the one recorded file.
    noHome.homeFolder.reset();
    EXPECT_EQ(SavedScanFinder(noHome).find().size(), 1u);
}

} // namespace
} // namespace ormivale
