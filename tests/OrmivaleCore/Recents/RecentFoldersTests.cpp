#include "OrmivaleCore/Recents/RecentFolder.hpp"
#include "OrmivaleCore/Recents/RecentFolders.hpp"
#include "OrmivaleCore/Settings/SettingsFile.hpp"
#include "OrmivaleCore/Settings/SettingsKeys.hpp"

#include "Support/IssueCapture.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

URL folderURL(const std::string& path) { return URL::fileURL(path, true); }

// The last component, as a file manager names a folder; "Macintosh HD"-like names for roots
// come from the display-name function, so tests give the root a name of its own.
std::string displayName(const std::string& path) {
    if (path == "/") return "Disk";
    return URL::fileURL(path).lastPathComponent();
}

TEST(RecentFolderTitle, TellsNamesakesApartWithTheFewestEnclosingFolders) {
    const struct {
        std::vector<std::string> paths;
        std::vector<std::string> titles;
    } cases[] = {
        {{"/Users/me/Documents"}, {"Documents"}},
        {{"/Users/me/Documents", "/Volumes/Backup/Documents", "/Users/me/Music"},
         {"Documents \u2014 me", "Documents \u2014 Backup", "Music"}},
        // The nearest folders agree: one more level tells them apart.
        {{"/a/x/shared/Documents", "/b/x/shared/Documents"},
         {"Documents \u2014 a \u203A x \u203A shared", "Documents \u2014 b \u203A x \u203A shared"}},
        // Each is told apart from all the others, at its own depth.
        {{"/a/x/Documents", "/b/x/Documents", "/c/y/Documents", "/a/x/Documents"},
         {"Documents \u2014 a \u203A x", "Documents \u2014 b \u203A x", "Documents \u2014 y", "Documents \u2014 a \u203A x"}},
        // A shorter list of enclosing folders differs from a longer one.
        {{"/Documents", "/x/Documents"}, {"Documents \u2014 Disk", "Documents \u2014 x"}},
        // Never more enclosing folders than there are.
        {{"/x/Documents", "/y/x/Documents"}, {"Documents \u2014 Disk \u203A x", "Documents \u2014 y \u203A x"}},
        // The same folder twice is no namesake of itself.
        {{"/Users/me/Documents", "/Users/me/Documents/"}, {"Documents", "Documents"}},
        // The root has no enclosing folders.
        {{"/", "/Volumes/Disk"}, {"Disk", "Disk \u2014 Volumes"}},
        {{}, {}},
    };
    for (const auto& example : cases) {
        std::vector<URL> urls;
        for (const auto& path : example.paths) urls.push_back(folderURL(path));
        std::vector<std::string> titles;
        for (const auto& entry : RecentFolder::titled(urls, displayName)) titles.push_back(entry.title);
        EXPECT_EQ(titles, example.titles) << (example.paths.empty() ? "" : example.paths.front());
    }
}

// A long list is titled in time that grows with its length: each path's names are asked for a
// few times, never once for every other entry.
TEST(RecentFolderTitle, AsksForEachNameOnlyAFewTimesHoweverLongTheList) {
    std::vector<URL> urls;
    for (int index = 0; index < 2000; ++index) urls.push_back(folderURL("/home/" + std::to_string(index % 1000) + "/Documents"));
    size_t asked = 0;
    const auto titles = RecentFolder::titled(urls, [&](const std::string& path) {
        ++asked;
        return displayName(path);
    });
    ASSERT_EQ(titles.size(), urls.size());
    EXPECT_EQ(titles[7].title, "Documents \u2014 7");
    EXPECT_EQ(titles[1007].title, "Documents \u2014 7");
    // The name of each entry, and the three enclosing names of each folder.
    EXPECT_LE(asked, urls.size() + 1000 * 3);
}

TEST(RecentFolderTitle, ListsEnclosingFoldersNearestFirstFromTheStandardisedPath) {
    EXPECT_EQ(RecentFolder::enclosingFolderNames(folderURL("/Users/me/../you/Documents"), displayName),
              (std::vector<std::string>{"you", "Users", "Disk"}));
    EXPECT_EQ(RecentFolder::enclosingFolderNames(folderURL("/"), displayName), std::vector<std::string>{});
}

TEST(RecentFolderTitle, EntriesAreIdentifiedByTheirFolderAndEqualOnlyWithTheSameTitle) {
    const RecentFolder plain{folderURL("/a/Documents"), "Documents"};
    const RecentFolder told{folderURL("/a/Documents"), "Documents \u2014 a"};
    EXPECT_NE(plain, told);
    EXPECT_EQ(plain.id(), told.id());
    EXPECT_EQ((std::unordered_set<RecentFolder>{plain, told, plain}.size()), 2u);
}

TEST(RecentFoldersList, KeepsTheMostRecentFirstOnceEachAndOnlyWhatExists) {
    TemporaryFolder temporary;
    for (const char* name : {"one", "two", "three"}) temporary.makeFolder(name);
    const auto file = std::make_shared<SettingsFile>(temporary / "config/settings.json");
    const RecentFolders recents = RecentFolders::keptIn(file);

    EXPECT_EQ(recents.load(), std::vector<URL>{});
    recents.add(folderURL(temporary / "one"));
    recents.add(folderURL(temporary / "two"));
    recents.add(folderURL(temporary / "one/"));
    recents.add(folderURL(temporary / "gone"));
    EXPECT_EQ(recents.load(), (std::vector<URL>{folderURL(temporary / "one"), folderURL(temporary / "two")}));
    // The list itself keeps the folder that is gone, as a list of documents would.
    EXPECT_EQ(file->value(SettingsKeys::recentFolders).size(), 3u);

    for (int index = 0; index < 12; ++index) recents.add(folderURL(temporary / ("gone" + std::to_string(index))));
    EXPECT_EQ(file->value(SettingsKeys::recentFolders).size(), size_t(recents.maximumCount()));

    recents.clear();
    EXPECT_EQ(recents.load(), std::vector<URL>{});
    EXPECT_FALSE(file->value("recentFolders"));
}

// A list grown past its maximum (by hand, or by another program) is cut when read: only the
// most recent entries are looked at, shown and kept.
TEST(RecentFoldersList, AStoredListIsCutToItsMaximumWhenRead) {
    TemporaryFolder temporary;
    auto stored = nlohmann::json::array({42, "not a URL"});
    std::vector<URL> folders;
    for (int index = 0; index < 15; ++index) {
        temporary.makeFolder("f" + std::to_string(index));
        folders.push_back(folderURL(temporary / ("f" + std::to_string(index))));
        stored.push_back(folders.back().absoluteString());
    }
    const auto file = std::make_shared<SettingsFile>(temporary / "config/settings.json");
    ASSERT_TRUE(file->setValue("recentFolders", stored));
    const RecentFolders recents = RecentFolders::keptIn(file);

    const std::vector<URL> mostRecent(folders.begin(), folders.begin() + 10);
    EXPECT_EQ(recents.load(), mostRecent);
    EXPECT_EQ(RecentFolders::storedFolders(*file, 3), std::vector<URL>(folders.begin(), folders.begin() + 3));
    EXPECT_EQ(RecentFolders::storedFolders(*file, 0), std::vector<URL>{});

    recents.add(folders[12]);
    std::vector<URL> kept{folders[12]};
    kept.insert(kept.end(), folders.begin(), folders.begin() + 9);
    EXPECT_EQ(file->value(SettingsKeys::recentFolders), kept);
}

TEST(RecentFoldersList, AnUnwritableSettingsFileIsReported) {
    TemporaryFolder temporary;
    temporary.writeFile("config", "a file where the folder should be");
    const RecentFolders recents = RecentFolders::keptIn(std::make_shared<SettingsFile>(temporary / "config/settings.json"));
    IssueCapture issues;
    recents.add(folderURL("/home/me"));
    EXPECT_TRUE(issues.contains("The recent folders could not be saved"));
    EXPECT_EQ(recents.load(), std::vector<URL>{});
}

TEST(RecentFoldersList, NamesAnItemByItsLastComponentAsPeopleReadIt) {
    EXPECT_EQ(RecentFolders::liveDisplayName("/home/me/Documents"), "Documents");
    EXPECT_EQ(RecentFolders::liveDisplayName("/home/me/Documents/"), "Documents");
    EXPECT_EQ(RecentFolders::liveDisplayName("/home/me/bad\xFF"), "bad\uFFFD");
    EXPECT_EQ(RecentFolders::liveDisplayName("/"), "/");
}

TEST(RecentFoldersList, TheTestValueReportsEveryMember) {
    const RecentFolders recents = RecentFolders::testValue();
    IssueCapture issues;
    recents.add(folderURL("/a"));
    recents.clear();
    EXPECT_EQ(recents.load(), std::vector<URL>{});
    EXPECT_EQ(recents.maximumCount(), 10);
    EXPECT_EQ(recents.displayName("/a"), "");
    EXPECT_EQ(issues.issues(),
              (std::vector<std::string>{"Unimplemented: 'RecentFolders.add'", "Unimplemented: 'RecentFolders.clear'",
                                        "Unimplemented: 'RecentFolders.load'",
                                        "Unimplemented: 'RecentFolders.maximumCount'",
                                        "Unimplemented: 'RecentFolders.displayName'"}));
}

} // namespace
} // namespace ormivale
