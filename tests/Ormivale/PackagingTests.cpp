#include "Ormivale/Support/OrmivaleProgram.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/SavedScans/SavedScan.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace ormivale {
namespace {

using testing::ProgramOptions;
using testing::runCommand;
using testing::TemporaryFolder;

const std::string packaging = ORMIVALE_SOURCE_DIR "/packaging";

TEST(PackagingTest, DesktopEntryIsValid) {
    const auto run = runCommand({"desktop-file-validate", packaging + "/ormivale.desktop"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output + run.errors, "") << "not even a hint";
}

TEST(PackagingTest, SavedScansAreKnownByNameAndByContent) {
    const TemporaryFolder temporary;
    const std::string data = temporary / "data";
    std::filesystem::create_directories(data + "/mime/packages");
    std::filesystem::copy_file(packaging + "/ormivale-scan.xml", data + "/mime/packages/ormivale-scan.xml");
    ASSERT_EQ(runCommand({"update-mime-database", data + "/mime"}).exitStatus, 0);

    temporary.makeFolder("scanned");
    temporary.writeFile("scanned/a", size_t(5000));
    const FileNode root("scanned", URL::fileURL(temporary / "scanned"), true, 0, false, false, false, std::nullopt,
                        std::nullopt, {});
    ASSERT_TRUE(SavedScan(root, std::chrono::system_clock::now()).write(URL::fileURL(temporary / "March.ormivale")));
    std::filesystem::copy_file(temporary / "March.ormivale", temporary / "renamed-scan");
    temporary.writeFile("other-database", "SQLite format 3");
    {
        // Another program's SQLite database: same header, no application id.
        std::string bytes(100, '\0');
        bytes.replace(0, 16, std::string("SQLite format 3\0", 16));
        temporary.writeFile("plain-sqlite", bytes);
    }

    // The desktop's own query, as a GNOME session answers it, reading only the temporary database.
    ProgramOptions options;
    options.environment = {{"XDG_DATA_HOME", data},
                           {"XDG_DATA_DIRS", "/usr/share"},
                           {"XDG_CURRENT_DESKTOP", "GNOME"},
                           {"HOME", temporary.path()}};
    struct Case {
        std::string file;
        bool isSavedScan;
    };
    const std::vector<Case> cases{
        {"March.ormivale", true},
        {"renamed-scan", true},
        {"plain-sqlite", false},
        {"other-database", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto run = runCommand({"xdg-mime", "query", "filetype", temporary / c.file}, options);
        EXPECT_EQ(run.exitStatus, 0) << run.errors;
        EXPECT_EQ(run.output == "application/x-ormivale-scan\n", c.isSavedScan) << run.output;
    }
}

TEST(PackagingTest, InstallPutsEverythingUnderThePrefix) {
    const TemporaryFolder prefix;
    const std::string build = std::filesystem::path(ORMIVALE_TEST_BINARY_DIR).parent_path();
    ProgramOptions quiet;
    quiet.environment["DESTDIR"] = std::nullopt;
    const auto install = runCommand({"cmake", "--install", build, "--prefix", prefix.path()}, quiet);
    ASSERT_EQ(install.exitStatus, 0) << install.errors;
    for (const std::string relative :
         {"bin/ormivale", "bin/ormivale-mcp", "share/applications/ormivale.desktop",
          "share/mime/packages/ormivale-scan.xml", "share/icons/hicolor/16x16/apps/ormivale.png",
          "share/icons/hicolor/256x256/apps/ormivale.png"}) {
        EXPECT_TRUE(std::filesystem::exists(prefix / relative)) << relative;
    }
    EXPECT_TRUE(std::filesystem::exists(prefix / "share/mime/mime.cache")) << "the type database was brought up to date";
    const auto version = runCommand({prefix / "bin/ormivale", "--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.output, "ormivale " ORMIVALE_VERSION "\n");
}

} // namespace
} // namespace ormivale
