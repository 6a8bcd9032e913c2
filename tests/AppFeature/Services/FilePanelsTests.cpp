#include "AppFeature/Services/FolderPicker.hpp"
#include "AppFeature/Services/SavedScanFiles.hpp"

#include "Support/IssueCapture.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

TEST(SavedScanFiles, ASavedScanNameAlwaysEndsWithTheExtension) {
    const struct {
        const char* given;
        const char* saved;
    } cases[] = {
        {"Macintosh HD", "Macintosh HD.ormivale"},
        {"projects.ormivale", "projects.ormivale"},
        {"projects.ORMIVALE", "projects.ORMIVALE.ormivale"},
        {".ormivale", ".ormivale.ormivale"},
        {"", ".ormivale"},
    };
    for (const auto& example : cases) EXPECT_EQ(SavedScanFiles::withSavedScanExtension(example.given), example.saved);
}

TEST(SavedScanFiles, ReadingPassesTheReadersErrorOn) {
    TemporaryFolder temporary;
    temporary.writeFile("notes.ormivale", "plain text");
    const auto read = SavedScanFiles::liveValue().read(URL::fileURL(temporary / "notes.ormivale", false));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), SavedScanError::notASavedScan);
}

TEST(SavedScanFiles, TheTestValueReportsEveryMember) {
    const SavedScanFiles files = SavedScanFiles::testValue();
    IssueCapture issues;
    EXPECT_EQ(files.chooseDestination("x"), std::nullopt);
    EXPECT_EQ(files.chooseScan(), std::nullopt);
    EXPECT_FALSE(files.read(URL::fileURL("/a.ormivale", false)));
    EXPECT_EQ(issues.issues(), (std::vector<std::string>{"Unimplemented: 'SavedScanFiles.chooseDestination'",
                                                         "Unimplemented: 'SavedScanFiles.chooseScan'",
                                                         "Unimplemented: 'SavedScanFiles.read'"}));
}

TEST(FolderPicker, TellsFoldersFromEverythingElse) {
    TemporaryFolder temporary;
    temporary.makeFolder("folder");
    temporary.makeFolder("App.app");
    temporary.writeFile("file.txt", "x");
    ASSERT_EQ(symlink((temporary / "folder").c_str(), (temporary / "link").c_str()), 0);
    const struct {
        std::string path;
        bool isFolder;
    } cases[] = {
        {temporary / "folder", true},   {temporary / "App.app", true}, {temporary / "file.txt", false},
        {temporary / "link", false},    {temporary / "missing", false},
    };
    const FolderPicker picker = FolderPicker::liveValue();
    for (const auto& example : cases) EXPECT_EQ(picker.isFolder(URL::fileURL(example.path)), example.isFolder) << example.path;
}

TEST(FolderPicker, OutsideASandboxConfirmsTheSameFolderWithoutAPanel) {
    const URL folder = URL::fileURL("/nowhere/at all", true);
    EXPECT_EQ(FolderPicker::liveValue().confirmFolder(folder), folder);
}

TEST(FolderPicker, TheTestValueReportsEveryMember) {
    const FolderPicker picker = FolderPicker::testValue();
    IssueCapture issues;
    EXPECT_EQ(picker.chooseFolder(), std::nullopt);
    EXPECT_EQ(picker.confirmFolder(URL::fileURL("/a", true)), std::nullopt);
    EXPECT_FALSE(picker.isFolder(URL::fileURL("/", true)));
    EXPECT_EQ(issues.issues(), (std::vector<std::string>{"Unimplemented: 'FolderPicker.chooseFolder'",
                                                         "Unimplemented: 'FolderPicker.confirmFolder'",
                                                         "Unimplemented: 'FolderPicker.isFolder'"}));
}

} // namespace
} // namespace ormivale
