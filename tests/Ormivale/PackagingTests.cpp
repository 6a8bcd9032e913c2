#include "Ormivale/Support/OrmivaleProgram.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/SavedScans/SavedScan.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace ormivale {
namespace {

using testing::ProgramOptions;
using testing::runCommand;
using testing::readFile;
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

// Installs the build under the prefix (staged under `destdir` when one is given) and returns what
// the install's manifest lists. The build has one manifest, which another install running at the
// same time may write over: the install is repeated until the manifest is this one's.
std::vector<std::string> installInto(const std::string& prefix, const std::string& destdir = {}) {
    const std::string build = std::filesystem::path(ORMIVALE_TEST_BINARY_DIR).parent_path();
    ProgramOptions options;
    options.environment["DESTDIR"] = destdir.empty() ? std::nullopt : std::optional(destdir);
    for (int attempt = 0; attempt < 5; ++attempt) {
        const auto install = runCommand({"cmake", "--install", build, "--prefix", prefix}, options);
        EXPECT_EQ(install.exitStatus, 0) << install.errors;
        if (install.exitStatus != 0) return {};
        // The manifest names the files as installed, without the staging folder.
        std::vector<std::string> listed;
        std::istringstream manifest(readFile(build + "/install_manifest.txt"));
        for (std::string line; std::getline(manifest, line);) listed.push_back(destdir + line);
        if (!listed.empty() && std::all_of(listed.begin(), listed.end(), [&](const std::string& path) {
                return path.starts_with(destdir + prefix + "/");
            }))
            return listed;
    }
    ADD_FAILURE() << "another install kept writing over the manifest";
    return {};
}

// The desktop's own lists, reading only the applications and types under `share`, with a PATH
// that holds no installed Ormivale.
ProgramOptions desktopLookingAt(const std::string& share, const TemporaryFolder& session) {
    ProgramOptions options;
    options.environment = {{"XDG_DATA_DIRS", share},
                           {"XDG_DATA_HOME", session / "data"},
                           {"XDG_CONFIG_HOME", session / "config"},
                           {"XDG_CONFIG_DIRS", session / "config-dirs"},
                           {"XDG_CURRENT_DESKTOP", "X-Generic"},
                           {"HOME", session.path()},
                           {"PATH", "/usr/bin:/bin"}};
    return options;
}

bool listsOrmivaleForFolders(const ProgramOptions& desktop) {
    const auto run = runCommand({"gio", "mime", "inode/directory"}, desktop);
    return run.output.find("ormivale.desktop") != std::string::npos;
}

// The entry is what the desktop starts: with bin off the PATH (any prefix but /usr, until the
// next login or for good), it must name the program by its full path, quoted as entries quote.
TEST(PackagingTest, InstalledEntryNamesTheInstalledProgram) {
    const TemporaryFolder temporary;
    temporary.makeFolder("session");
    temporary.makeFolder("staged");
    // (CMake takes a backslash in a path for a slash, so it installs into no such prefix; GLib
    // looks for the program of an entry without turning its "%%" back into "%", so it drops an
    // entry whose path holds one, however it is written.)
    temporary.makeFolder("odd prefix $HOME \"`x`\"");
    const std::string odd = temporary / "odd prefix $HOME \"`x`\"";
    std::string oddQuoted = odd + "/bin/ormivale";
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"\"", "\\\\\""}, {"$", "\\\\$"}, {"`", "\\\\`"}}) {
        for (size_t at = oddQuoted.find(from); at != std::string::npos; at = oddQuoted.find(from, at + to.size()))
            oddQuoted.replace(at, from.size(), to);
    }
    struct Case {
        const char* name;
        std::string prefix;
        std::string destdir;
        std::string exec;
        std::string tryExec;
    };
    const std::vector<Case> cases{
        {"the system's prefix, staged as a package is", "/usr", temporary / "staged", "Exec=ormivale %F",
         "TryExec=ormivale"},
        {"a prefix off the PATH", temporary / "session/local", "",
         "Exec=\"" + temporary / "session/local/bin/ormivale" + "\" %F",
         "TryExec=" + temporary / "session/local/bin/ormivale"},
        {"a prefix of characters an entry escapes", odd, "", "Exec=\"" + oddQuoted + "\" %F",
         "TryExec=" + odd + "/bin/ormivale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installInto(c.prefix, c.destdir);
        const std::string share = c.destdir + c.prefix + "/share";
        const std::string entry = readFile(share + "/applications/ormivale.desktop");
        EXPECT_NE(entry.find("\n" + c.exec + "\n"), std::string::npos) << entry;
        EXPECT_NE(entry.find("\n" + c.tryExec + "\n"), std::string::npos) << entry;
        const auto valid = runCommand({"desktop-file-validate", share + "/applications/ormivale.desktop"});
        EXPECT_EQ(valid.exitStatus, 0);
        EXPECT_EQ(valid.output + valid.errors, "");
        if (c.destdir.empty()) {
            EXPECT_TRUE(listsOrmivaleForFolders(desktopLookingAt(share, temporary)))
                << "the desktop does not offer the installed program for folders";
        }
    }
}

// What install put in place goes again, and the desktop's caches no longer name it: a stale
// cache naming the entry for folders makes opening a folder fail.
TEST(PackagingTest, UninstallRemovesWhatInstallPut) {
    const TemporaryFolder temporary;
    temporary.makeFolder("session");
    const std::string prefix = temporary / "prefix";
    const std::vector<std::string> installed = installInto(prefix);
    ASSERT_FALSE(installed.empty());
    const std::string manifest = temporary / "install_manifest.txt";
    std::filesystem::copy_file(std::filesystem::path(ORMIVALE_TEST_BINARY_DIR).parent_path() / "install_manifest.txt",
                               manifest);
    const ProgramOptions desktop = desktopLookingAt(prefix + "/share", temporary);
    const auto defaultForFolders = [&] {
        return runCommand({"xdg-mime", "query", "default", "inode/directory"}, desktop).output;
    };
    ASSERT_TRUE(listsOrmivaleForFolders(desktop));
    ASSERT_EQ(defaultForFolders(), "ormivale.desktop\n");
    ASSERT_TRUE(std::filesystem::exists(prefix + "/share/mime/application/x-ormivale-scan.xml"));

    const auto uninstall =
        runCommand({"cmake", "-DMANIFEST=" + manifest, "-P", ORMIVALE_SOURCE_DIR "/packaging/uninstall.cmake"});
    EXPECT_EQ(uninstall.exitStatus, 0) << uninstall.errors;
    for (const std::string& path : installed) EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_FALSE(listsOrmivaleForFolders(desktop));
    EXPECT_EQ(defaultForFolders(), "") << "a cache still names the removed entry";
    EXPECT_EQ(readFile(prefix + "/share/applications/mimeinfo.cache").find("ormivale"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(prefix + "/share/mime/application/x-ormivale-scan.xml"))
        << "the type database still knows saved scans";
}

} // namespace
} // namespace ormivale
