/*
 * Checks how the sidebar-like suggestions are built from two pure functions and one injected
 * value. `listing` turns a home folder and an optional downloads folder into ordered entries,
 * while `downloadsFolder` gets that optional folder from the text of a user directories file and
 * the home path. Both are given plain values here, so neither test touches the disk. The last
 * tests settle what makes two entries the same and what the test value does when it is called.
 */
#include "OrmivaleCore/Home/SuggestedFolders.hpp"

#include "Support/IssueCapture.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

TEST(SuggestedFolders, OffersHomeThenDownloadsWhenThereIsOne) {
    const URL home = URL::fileURL("/home/me", true);
    const URL downloads = URL::fileURL("/home/me/Downloads", true);
    EXPECT_EQ(SuggestedFolders::listing(home, downloads),
              (std::vector<SuggestedFolder>{{"Home", "user-home", home}, {"Downloads", "folder-download", downloads}}));
    EXPECT_EQ(SuggestedFolders::listing(home, std::nullopt),
              (std::vector<SuggestedFolder>{{"Home", "user-home", home}}));
}

// The second row shows the parsing in full: spaces before the key and around the equals sign are
// skipped, `\"` becomes a quote and `\\` one backslash, giving `/home/me/T"l\chargements`. The
// third has no final newline and loses its trailing slash.
TEST(SuggestedFolders, FindsTheDownloadsFolderAsTheUserDirectoriesFileNamesIt) {
    const struct {
        const char* contents;
        std::optional<std::string> folder;
    } cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", "/home/me/Downloads"},
        {"# written by the desktop\n  XDG_DOWNLOAD_DIR = \"$HOME/T\\\"l\\\\chargements\"\n", "/home/me/T\"l\\chargements"},
        {"XDG_DOWNLOAD_DIR=\"/data/incoming/\"", "/data/incoming"},
        // As when a shell reads the file, the last line wins.
        {"XDG_DOWNLOAD_DIR=\"$HOME/Old\"\nXDG_DOWNLOAD_DIR=\"$HOME/New\"\n", "/home/me/New"},
        // The home folder itself means the folder is turned off.
        {"XDG_DOWNLOAD_DIR=\"$HOME\"\n", std::nullopt},
        {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", std::nullopt},
        {"XDG_DOWNLOAD_DIR=\"relative/path\"\n", std::nullopt},
        {"XDG_DOWNLOAD_DIR=$HOME/Unquoted\n", std::nullopt},
        {"#XDG_DOWNLOAD_DIR=\"$HOME/Commented\"\n", std::nullopt},
        {"XDG_DOWNLOAD_DIRECTORY=\"$HOME/Other\"\n", std::nullopt},
        // Nothing is run: a command in the value is only text.
        {"XDG_DOWNLOAD_DIR=\"$HOME/$(touch x)\"\n", "/home/me/$(touch x)"},
        {"", std::nullopt},
    };
    for (const auto& example : cases) {
        const auto found = SuggestedFolders::downloadsFolder(example.contents, "/home/me");
        // Leaves the test on a mismatch, so `*example.folder` below is read only when it holds a
        // value.
        ASSERT_EQ(found.has_value(), example.folder.has_value()) << example.contents;
        if (found) {
            EXPECT_EQ(found->path(), *example.folder) << example.contents;
            EXPECT_TRUE(found->hasDirectoryPath());
        }
    }
}

TEST(SuggestedFolders, EntriesAreIdentifiedByTheirFolder) {
    const SuggestedFolder home{"Home", "user-home", URL::fileURL("/home/me", true)};
    const SuggestedFolder renamed{"Start", "user-home", URL::fileURL("/home/me", true)};
    // The name counts for equality but not for the id, so a renamed entry keeps its identity.
    EXPECT_EQ(home.id(), renamed.id());
    EXPECT_NE(home, renamed);
}

TEST(SuggestedFolders, TheTestValueReportsItsMember) {
    IssueCapture issues;
    EXPECT_TRUE(SuggestedFolders::testValue().load().empty());
    EXPECT_EQ(issues.issues(), std::vector<std::string>{"Unimplemented: 'SuggestedFolders.load'"});
}

} // namespace
} // namespace ormivale
