#include "Ormivale/Support/OrmivaleProgram.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/SavedScans/SavedScan.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ormivale {
namespace {

using testing::ProgramOptions;
using testing::ProgramRun;
using testing::runCommand;
using testing::readFile;
using testing::TemporaryFolder;

const std::string packaging = ORMIVALE_SOURCE_DIR "/packaging";
const std::string builtTree = std::filesystem::path(ORMIVALE_TEST_BINARY_DIR).parent_path();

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
    ProgramOptions quiet;
    quiet.environment["DESTDIR"] = std::nullopt;
    const auto install = runCommand({"cmake", "--install", builtTree, "--prefix", prefix.path()}, quiet);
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

// Installs the build under the prefix (staged under `destdir` when one is given) and returns the
// files the install's record lists, where they were put.
std::vector<std::string> installInto(const std::string& prefix, const std::string& destdir = {}) {
    ProgramOptions options;
    options.environment["DESTDIR"] = destdir.empty() ? std::nullopt : std::optional(destdir);
    const auto install = runCommand({"cmake", "--install", builtTree, "--prefix", prefix}, options);
    EXPECT_EQ(install.exitStatus, 0) << install.errors;
    std::vector<std::string> listed;
    std::istringstream record(readFile(destdir + prefix + "/share/ormivale/install-record"));
    for (std::string line; std::getline(record, line);) {
        // file=SIZE SHA-256 PATH
        if (!line.starts_with("file=")) continue;
        const size_t path = line.find(' ', line.find(' ') + 1) + 1;
        listed.push_back(destdir + line.substr(path));
    }
    EXPECT_FALSE(listed.empty()) << "no record of the install";
    return listed;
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
    // (The install refuses a prefix holding a backslash, which CMake takes for a slash, or "%",
    // since GLib looks for an entry's program without turning its "%%" back into "%": the
    // uninstall's table below tries both.)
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
        // A second start hands its folders to the running window and shows none of its own, so a
        // desktop waiting for it to announce a window would show a busy pointer until it gives up.
        EXPECT_NE(entry.find("\nStartupNotify=false\n"), std::string::npos) << entry;
        const auto valid = runCommand({"desktop-file-validate", share + "/applications/ormivale.desktop"});
        EXPECT_EQ(valid.exitStatus, 0);
        EXPECT_EQ(valid.output + valid.errors, "");
        if (c.destdir.empty()) {
            EXPECT_TRUE(listsOrmivaleForFolders(desktopLookingAt(share, temporary)))
                << "the desktop does not offer the installed program for folders";
        }
    }
}

// `make` in the source folder with the build in `build`, whose tools are stand-ins: nothing is
// configured or built, and `cmake --install` installs this suite's build. The build's record of
// its last install is then `build`'s, never the one of the build the person installed from.
class MakeInFolder {
public:
    explicit MakeInFolder(const TemporaryFolder& temporary) : build_(temporary / "build"), stubs_(temporary / "stubs") {
        std::filesystem::create_directories(build_);
        std::filesystem::create_directories(stubs_);
        temporary.writeFile("stubs/cmake", "#!/bin/sh\n"
                                           "[ \"$1\" = --install ] || exit 0\n"
                                           "shift 2\n"
                                           "PATH=${PATH#*:} exec cmake --install '" +
                                               builtTree + "' \"$@\"\n");
        temporary.writeFile("stubs/dpkg-query", "#!/bin/sh\nprintf 'install ok installed'\n");
        for (const char* stub : {"cmake", "dpkg-query"}) {
            std::filesystem::permissions(stubs_ + "/" + stub, std::filesystem::perms::owner_all);
        }
    }

    ProgramRun operator()(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"make", "-s", "-C", ORMIVALE_SOURCE_DIR, "BUILD_DIR=" + build_});
        ProgramOptions options;
        options.environment = {{"PATH", stubs_ + ":" + ::getenv("PATH")},
                               {"DESTDIR", std::nullopt},
                               {"PREFIX", std::nullopt},
                               {"MAKEFLAGS", std::nullopt},
                               {"MAKELEVEL", std::nullopt},
                               {"MFLAGS", std::nullopt}};
        return runCommand(arguments, options);
    }

    const std::string& build() const { return build_; }

private:
    std::string build_;
    std::string stubs_;
};

// What install put in place goes again, and the desktop's caches no longer name it: a stale
// cache naming the entry for folders makes opening a folder fail.
TEST(PackagingTest, UninstallRemovesWhatInstallPut) {
    const TemporaryFolder temporary;
    temporary.makeFolder("session");
    const std::string prefix = temporary / "prefix";
    const std::vector<std::string> installed = installInto(prefix);
    ASSERT_FALSE(installed.empty());
    const ProgramOptions desktop = desktopLookingAt(prefix + "/share", temporary);
    const auto defaultForFolders = [&] {
        return runCommand({"xdg-mime", "query", "default", "inode/directory"}, desktop).output;
    };
    ASSERT_TRUE(listsOrmivaleForFolders(desktop));
    ASSERT_EQ(defaultForFolders(), "ormivale.desktop\n");
    ASSERT_TRUE(std::filesystem::exists(prefix + "/share/mime/application/x-ormivale-scan.xml"));
    // Someone else's entry keeps the list of applications by type, which then must not name ours.
    temporary.writeFile("prefix/share/applications/other.desktop",
                        "[Desktop Entry]\nType=Application\nName=Other\nExec=true %F\nMimeType=text/plain;\n");

    const auto uninstall = MakeInFolder(temporary)({"uninstall", "PREFIX=" + prefix});
    EXPECT_EQ(uninstall.exitStatus, 0) << uninstall.errors;
    for (const std::string& path : installed) EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_FALSE(listsOrmivaleForFolders(desktop));
    EXPECT_EQ(defaultForFolders(), "") << "a cache still names the removed entry";
    EXPECT_NE(readFile(prefix + "/share/applications/mimeinfo.cache").find("other.desktop"), std::string::npos);
    EXPECT_EQ(readFile(prefix + "/share/applications/mimeinfo.cache").find("ormivale"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(prefix + "/share/mime/application/x-ormivale-scan.xml"))
        << "the type database still knows saved scans";
}

// Every way an install is recorded and undone: an uninstall removes what that install put in
// place, where it put it and as it put it, the folders and caches it made for it, and nothing else.
TEST(PackagingTest, UninstallUndoesTheRecordedInstallOnly) {
    // Steps, with {P} and {Q} standing for two prefixes, {stage} for a staging folder, {T} for the
    // temporary folder that holds them and {relative P} for {P} relative to the source folder,
    // where make runs:
    //   make ARGUMENTS…   status and a piece of what it prints
    //   change FILE       appends to a file; delete PATH removes it; own FILE writes a file of the
    //                     person's own; later FILE dates it an hour ahead, as an install and an
    //                     uninstall in the same second leave a cache; clean removes the build folder
    //   entry PREFIX      the entry installed there names the installed program by its full path
    struct Step {
        std::vector<std::string> command;
        int status = 0;
        std::string says = {};
    };
    struct Case {
        const char* name;
        std::string prefixName;
        std::vector<Step> steps;
        std::vector<std::string> installed; // an install is whole there
        std::vector<std::string> gone;      // nothing is there
        std::vector<std::string> kept = {}; // files that stay
        std::vector<std::string> forget = {}; // caches that stay and no longer name Ormivale
    };
    const std::vector<Case> cases{
        {"a staged install, then an uninstall without its DESTDIR",
         "prefix",
         {{{"make", "install", "PREFIX={P}"}},
          {{"make", "install", "PREFIX={P}", "DESTDIR={stage}"}},
          {{"make", "uninstall"}, 2, "make uninstall DESTDIR={stage}"},
          {{"make", "uninstall", "PREFIX={P}", "DESTDIR={stage}"}}},
         {"{P}"},
         {"{stage}{P}"}},
        {"a staged install from a cleaned build",
         "prefix",
         {{{"make", "install", "PREFIX={P}", "DESTDIR={stage}"}},
          {{"clean"}},
          {{"make", "uninstall", "PREFIX={P}"}, 2, "Nothing to uninstall: {P} holds no record"},
          {{"make", "uninstall", "DESTDIR={stage}"}, 2, "Nothing to uninstall: no install from this build"},
          {{"make", "uninstall", "PREFIX={P}", "DESTDIR={stage}"}}},
         {},
         {"{stage}{P}", "{P}"}},
        {"a real install, then an uninstall of a staged one",
         "prefix",
         {{{"make", "install", "PREFIX={P}"}}, {{"make", "uninstall", "DESTDIR={stage}"}, 2, "not staged in {stage}"}},
         {"{P}"},
         {"{stage}"}},
        {"installs into two prefixes",
         "prefix",
         {{{"make", "install", "PREFIX={P}"}},
          {{"make", "install", "PREFIX={Q}"}},
          {{"make", "uninstall"}},
          {{"make", "uninstall"}, 2, "Nothing to uninstall"},
          {{"make", "uninstall", "PREFIX={P}"}}},
         {},
         {"{P}", "{Q}"}},
        {"another install into the prefix since",
         "prefix",
         {{{"make", "install", "PREFIX={P}"}},
          {{"change", "{P}/share/ormivale/install-record"}},
          {{"make", "uninstall"}, 2, "Another install into {P} came after"}},
         {"{P}"},
         {}},
        {"a cleaned build",
         "prefix",
         {{{"make", "install", "PREFIX={P}"}}, {{"clean"}}, {{"make", "uninstall"}, 2, "Nothing to uninstall"},
          {{"make", "uninstall", "PREFIX={P}"}}},
         {},
         {"{P}"}},
        {"the same prefix twice", "prefix",
         {{{"make", "install", "PREFIX={P}"}}, {{"make", "install", "PREFIX={P}"}}, {{"make", "uninstall"}}},
         {},
         {"{P}"}},
        {"a prefix of characters a shell, CMake or a record reads",
         "odd ;prefix $HOME \"q\" 'q' #x [a] *",
         {{{"make", "install", "PREFIX={P}"}}, {{"make", "uninstall", "PREFIX={P}"}}},
         {},
         {"{P}"}},
        {"the same, staged and removed by the build's record",
         "odd ;prefix $HOME \"q\" 'q' #x [a] *",
         {{{"make", "install", "PREFIX={P}", "DESTDIR={stage}/a;b"}}, {{"make", "uninstall", "DESTDIR={stage}/a;b"}}},
         {},
         {"{stage}/a;b{P}"}},
        {"a file changed since the install",
         "prefix",
         {{{"make", "install", "PREFIX={P}"}},
          {{"change", "{P}/bin/ormivale-mcp"}},
          {{"make", "uninstall"}, 0, "Changed since the install, kept: {P}/bin/ormivale-mcp"}},
         {},
         {"{P}/bin/ormivale", "{P}/share"},
         {"{P}/bin/ormivale-mcp"}},
        {"every file changed since the install",
         "prefix",
         {{{"make", "install", "PREFIX={P}"}},
          {{"change", "{P}/bin/ormivale-mcp"}},
          {{"delete", "{P}/bin/ormivale"}},
          {{"delete", "{P}/share/applications"}},
          {{"delete", "{P}/share/mime/packages"}},
          {{"delete", "{P}/share/icons"}},
          {{"make", "uninstall"}, 2, "is still as it was installed: nothing was removed"}},
         {},
         {},
         {"{P}/bin/ormivale-mcp", "{P}/share/ormivale/install-record"}},
        {"a file removed since the install",
         "prefix",
         {{{"make", "install", "PREFIX={P}"}},
          {{"delete", "{P}/bin/ormivale-mcp"}},
          {{"make", "uninstall"}, 0, "Already gone: {P}/bin/ormivale-mcp"}},
         {},
         {"{P}"}},
        {"every file removed since the install",
         "prefix",
         {{{"make", "install", "PREFIX={P}"}},
          {{"delete", "{P}/bin"}},
          {{"delete", "{P}/share/applications"}},
          {{"delete", "{P}/share/mime/packages"}},
          {{"delete", "{P}/share/icons"}},
          {{"make", "uninstall"}, 2, "None of the files"}},
         {},
         {},
         {"{P}/share/ormivale/install-record"}},
        {"the person's own files beside the install",
         "prefix",
         {{{"own", "{P}/share/applications/own.desktop"}},
          {{"own", "{P}/share/mime/packages/own.xml"}},
          {{"own", "{P}/share/icons/hicolor/index.theme"}},
          {{"own", "{P}/share/icons/hicolor/48x48/apps/own.png"}},
          {{"own", "{P}/bin/own"}},
          {{"make", "install", "PREFIX={P}"}},
          {{"later", "{P}/share/icons/hicolor/icon-theme.cache"}},
          {{"make", "uninstall"}}},
         {},
         {"{P}/bin/ormivale", "{P}/share/ormivale", "{P}/share/icons/hicolor/256x256"},
         {"{P}/share/applications/own.desktop", "{P}/share/mime/packages/own.xml", "{P}/bin/own",
          "{P}/share/icons/hicolor/index.theme", "{P}/share/icons/hicolor/48x48/apps/own.png"},
         {"{P}/share/applications/mimeinfo.cache", "{P}/share/mime/globs2",
          "{P}/share/icons/hicolor/icon-theme.cache"}},
        {"a relative prefix",
         "prefix",
         {{{"make", "install", "PREFIX={relative P}"}},
          {{"entry", "{P}"}},
          {{"make", "uninstall", "PREFIX={relative P}"}}},
         {},
         {"{P}"}},
        {"a prefix holding %",
         "100% mine",
         {{{"make", "install", "PREFIX={P}"}, 2, "holds \"%\""}},
         {},
         {"{P}"}},
        {"a prefix holding a backslash, which CMake reads as a slash",
         "back\\slash",
         {{{"make", "install", "PREFIX={P}"}, 2, "holds a backslash"}},
         {},
         {"{P}", "{T}/back"}},
        {"a prefix holding a line break", "line\nbreak", {{{"make", "install", "PREFIX={P}"}, 2, "line break"}}, {},
         {"{P}"}},
    };

    const std::string ownEntry = "[Desktop Entry]\nType=Application\nName=Own\nExec=own %F\nMimeType=text/x-own;\n";
    const std::string ownType = "<?xml version=\"1.0\"?>\n"
                                "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                                "  <mime-type type=\"text/x-own\"><glob pattern=\"*.own\"/></mime-type>\n"
                                "</mime-info>\n";
    const std::string ownIcon = readFile(packaging + "/icons/ormivale-48.png");
    const std::string ownTheme = "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\n";

    // The record of the build this suite runs from is the person's: the suite never writes it.
    const std::string personsRecord = builtTree + "/ormivale-install-record";
    const bool personHadRecord = std::filesystem::exists(personsRecord);
    const std::string personsRecordBefore = readFile(personsRecord);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TemporaryFolder temporary;
        const MakeInFolder make(temporary);
        const std::string prefix = temporary / c.prefixName;
        const auto filled = [&](std::string text) {
            const std::vector<std::pair<std::string, std::string>> names{
                {"{P}", prefix},
                {"{Q}", temporary / "second prefix"},
                {"{stage}", temporary / "stage"},
                {"{T}", temporary.path()},
                {"{relative P}", std::filesystem::path(prefix).lexically_relative(ORMIVALE_SOURCE_DIR).string()}};
            for (const auto& [name, value] : names) {
                for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
                    text.replace(at, name.size(), value);
            }
            return text;
        };
        for (const Step& step : c.steps) {
            std::vector<std::string> command;
            for (const std::string& word : step.command) command.push_back(filled(word));
            SCOPED_TRACE(command.front() + " " + (command.size() > 1 ? command[1] : ""));
            const std::string action = command.front();
            if (action == "make") {
                const auto run = make({command.begin() + 1, command.end()});
                EXPECT_EQ(run.exitStatus, step.status) << run.output << run.errors;
                EXPECT_NE((run.output + run.errors).find(filled(step.says)), std::string::npos)
                    << run.output << run.errors;
                // The shell names its script only in its own complaints (an unset variable, a
                // missing command), never in the sentences the record's script says.
                EXPECT_EQ(run.errors.find("install-record.sh:"), std::string::npos) << run.errors;
            } else if (action == "change") {
                std::ofstream(command[1], std::ios::app) << "changed";
            } else if (action == "delete") {
                ASSERT_TRUE(std::filesystem::remove_all(command[1]) > 0) << command[1];
            } else if (action == "own") {
                std::filesystem::create_directories(std::filesystem::path(command[1]).parent_path());
                std::ofstream(command[1]) << (command[1].ends_with(".xml")     ? ownType
                                              : command[1].ends_with(".theme") ? ownTheme
                                              : command[1].ends_with(".png")   ? ownIcon
                                                                               : ownEntry);
            } else if (action == "later") {
                std::filesystem::last_write_time(command[1], std::filesystem::last_write_time(command[1]) +
                                                                 std::chrono::hours(1));
            } else if (action == "clean") {
                std::filesystem::remove_all(make.build());
            } else if (action == "entry") {
                const std::string entry = readFile(command[1] + "/share/applications/ormivale.desktop");
                EXPECT_NE(entry.find("\nTryExec=/"), std::string::npos) << entry;
                const size_t start = entry.find("\nTryExec=") + 9;
                const std::string program = entry.substr(start, entry.find('\n', start) - start);
                EXPECT_TRUE(std::filesystem::equivalent(program, command[1] + "/bin/ormivale")) << program;
            }
        }
        for (const std::string& root : c.installed) {
            for (const std::string relative :
                 {"bin/ormivale", "bin/ormivale-mcp", "share/applications/ormivale.desktop",
                  "share/mime/packages/ormivale-scan.xml", "share/icons/hicolor/48x48/apps/ormivale.png",
                  "share/ormivale/install-record"}) {
                EXPECT_TRUE(std::filesystem::exists(filled(root) + "/" + relative)) << filled(root) << "/" << relative;
            }
        }
        for (const std::string& path : c.gone) {
            EXPECT_FALSE(std::filesystem::exists(filled(path))) << filled(path) << " is left";
        }
        for (const std::string& path : c.kept) {
            EXPECT_TRUE(std::filesystem::exists(filled(path))) << filled(path) << " was removed";
        }
        for (const std::string& path : c.forget) {
            EXPECT_TRUE(std::filesystem::exists(filled(path))) << filled(path) << " was removed";
            EXPECT_EQ(readFile(filled(path)).find("ormivale"), std::string::npos) << filled(path) << " names Ormivale";
        }
    }
    EXPECT_EQ(std::filesystem::exists(personsRecord), personHadRecord);
    EXPECT_EQ(readFile(personsRecord), personsRecordBefore);
}

} // namespace
} // namespace ormivale
