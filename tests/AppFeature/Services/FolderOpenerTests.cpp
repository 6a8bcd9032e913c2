#include "AppFeature/Services/FolderOpener.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

std::string desktopEntry(const std::string& exec, const std::string& more = "") {
    return "[Desktop Entry]\nType=Application\nName=Some App\nExec=" + exec + "\n" + more;
}

const std::string filesEntry = desktopEntry("files %U", "MimeType=inode/directory;\n");
const std::string ormivaleEntry = desktopEntry("ormivale %U", "MimeType=inode/directory;application/x-ormivale-scan;\n");
std::string defaultFor(const std::string& ids) { return "[Default Applications]\ninode/directory=" + ids + "\n"; }

// A home's and a system's folders of the rules: "config" (the user's), "data/applications" (the
// user's) and "system/applications" (the distribution's), with the desktop called "GNOME" and
// the programs of the entries installed in "bin" and "opt/ormivale/bin".
UserFolders userFolders(const char* home, const char* configHome = nullptr, const char* dataHome = nullptr) {
    return UserFolders::deciding({home, configHome, dataHome, nullptr}, [] { return std::nullopt; });
}

FolderOpener::Places placesIn(const TemporaryFolder& root) {
    std::filesystem::create_directories(root / "bin");
    std::filesystem::create_directories(root / "opt/ormivale/bin");
    for (const char* program : {"bin/files", "bin/thunar", "bin/nautilus", "bin/pcmanfm", "bin/dolphin", "bin/ranger",
                                "bin/ormivale", "opt/ormivale/bin/ormivale"}) {
        root.writeFile(program, "#!/bin/sh\n");
        std::filesystem::permissions(root / program, std::filesystem::perms::owner_all);
    }
    const std::string home = root / "home", config = root / "config", data = root / "data";
    return FolderOpener::Places::from(userFolders(home.c_str(), config.c_str(), data.c_str()),
                                      {{"XDG_CONFIG_DIRS", root / "etc"},
                                       {"XDG_DATA_DIRS", root / "system"},
                                       {"XDG_CURRENT_DESKTOP", "GNOME"},
                                       {"PATH", root / "bin"}});
}

// Which application opens folders, for Open and Show in File Manager: never Ormivale, which
// claims folders so that file managers can hand it one.
TEST(FolderOpener, ChoosesTheDesktopsFolderApplicationButNeverOrmivale) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::optional<std::string> chosen;
    } cases[] = {
        {"Ormivale is the default: the other application that lists folders",
         {{"config/mimeapps.list", defaultFor("ormivale.desktop;")},
          {"data/applications/ormivale.desktop", ormivaleEntry},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"Ormivale alone", {{"config/mimeapps.list", defaultFor("ormivale.desktop;")}, {"data/applications/ormivale.desktop", ormivaleEntry}},
         std::nullopt},
        {"nothing at all", {}, std::nullopt},
        {"Ormivale under another name",
         {{"system/applications/org.example.Ormivale.desktop", desktopEntry("$ROOT/opt/ormivale/bin/ormivale %f", "MimeType=inode/directory;\n")}},
         std::nullopt},
        {"the default, over others that list folders",
         {{"config/mimeapps.list", defaultFor("ormivale.desktop;thunar.desktop;")},
          {"system/applications/thunar.desktop", desktopEntry("thunar %F")},
          {"system/applications/files.desktop", filesEntry},
          {"system/applications/ormivale.desktop", ormivaleEntry}},
         "thunar.desktop"},
        {"a default that is not installed is passed over",
         {{"config/mimeapps.list", defaultFor("gone.desktop;")}, {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"the desktop's own list before the common one",
         {{"config/mimeapps.list", defaultFor("files.desktop")},
          {"config/gnome-mimeapps.list", defaultFor("nautilus.desktop")},
          {"system/applications/files.desktop", filesEntry},
          {"system/applications/nautilus.desktop", desktopEntry("nautilus --new-window %U")}},
         "nautilus.desktop"},
        {"the user's list before the system's",
         {{"etc/mimeapps.list", defaultFor("nautilus.desktop")},
          {"config/mimeapps.list", defaultFor("files.desktop")},
          {"system/applications/files.desktop", filesEntry},
          {"system/applications/nautilus.desktop", desktopEntry("nautilus %U")}},
         "files.desktop"},
        {"an added association",
         {{"data/applications/mimeapps.list", "[Added Associations]\ninode/directory=pcmanfm.desktop;\n"},
          {"system/applications/pcmanfm.desktop", desktopEntry("pcmanfm %U")}},
         "pcmanfm.desktop"},
        {"a removed association",
         {{"config/mimeapps.list", "[Removed Associations]\ninode/directory=files.desktop;\n"},
          {"system/applications/files.desktop", filesEntry}},
         std::nullopt},
        {"hidden by the user's copy of the entry",
         {{"data/applications/files.desktop", desktopEntry("files %U", "MimeType=inode/directory;\nHidden=true\n")},
          {"system/applications/files.desktop", filesEntry}},
         std::nullopt},
        {"its program is not installed",
         {{"system/applications/files.desktop", desktopEntry("files %U", "MimeType=inode/directory;\nTryExec=/nonexistent/files\n")},
          {"system/applications/caja.desktop", desktopEntry("caja %U", "MimeType=inode/directory;\n")}},
         std::nullopt},
        {"it runs in a terminal",
         {{"system/applications/ranger.desktop", desktopEntry("ranger %F", "MimeType=inode/directory;\nTerminal=true\n")}},
         std::nullopt},
        {"an entry in a subfolder, named with a hyphen",
         {{"config/mimeapps.list", defaultFor("kde-dolphin.desktop")},
          {"system/applications/kde/dolphin.desktop", desktopEntry("dolphin %u")}},
         "kde-dolphin.desktop"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        TemporaryFolder root;
        const auto places = placesIn(root);
        for (const auto& [path, contents] : example.files) {
            std::filesystem::create_directories(std::filesystem::path(root / path).parent_path());
            std::string text = contents;
            if (const auto at = text.find("$ROOT"); at != std::string::npos) text.replace(at, 5, root.path());
            root.writeFile(path, text);
        }
        const auto handler = FolderOpener::folderHandler(places);
        EXPECT_EQ(handler ? std::optional(handler->id) : std::nullopt, example.chosen);
    }
}

TEST(FolderOpener, TheExecLineGivesTheCommandThatOpensTheFolder) {
    const std::string folder = "/home/ada/My Music", url = "file:///home/ada/My%20Music";
    const struct {
        std::string exec;
        std::vector<std::string> command;
    } cases[] = {
        {"files --new-window %U", {"files", "--new-window", url}},
        {"thunar %F", {"thunar", folder}},
        {"\"/opt/File Manager/fm\"  %f", {"/opt/File Manager/fm", folder}},
        {"fm %i %c %k --select=%u 100%%", {"fm", "--select=" + url, "100%"}},
        {"sh -c \"echo \\\"\\$1\\\"\" sh %f", {"sh", "-c", "echo \"$1\"", "sh", folder}},
        {"fm \"unclosed %f", {}},
    };
    for (const auto& example : cases)
        EXPECT_EQ(FolderOpener::commandLine({"fm.desktop", "/x/fm.desktop", example.exec}, folder, url), example.command)
            << example.exec;
}

TEST(FolderOpener, PlacesFollowTheEnvironmentWithTheFreedesktopDefaults) {
    const auto defaults = FolderOpener::Places::from(userFolders("/home/ada"), {});
    EXPECT_EQ(defaults.configFolders, (std::vector<std::string>{"/home/ada/.config", "/etc/xdg"}));
    EXPECT_EQ(defaults.applicationFolders,
              (std::vector<std::string>{"/home/ada/.local/share/applications", "/usr/local/share/applications",
                                        "/usr/share/applications"}));
    EXPECT_TRUE(defaults.desktops.empty());
    EXPECT_EQ(defaults.programFolders, (std::vector<std::string>{"/usr/local/bin", "/usr/bin", "/bin"}));

    const auto set = FolderOpener::Places::from(userFolders("/home/ada", "relative/config"),
                                                {{"XDG_DATA_DIRS", "/opt/share:relative:/usr/share"},
                                                 {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}});
    EXPECT_EQ(set.configFolders, (std::vector<std::string>{"/home/ada/.config", "/etc/xdg"}));
    EXPECT_EQ(set.applicationFolders, (std::vector<std::string>{"/home/ada/.local/share/applications",
                                                                "/opt/share/applications", "/usr/share/applications"}));
    EXPECT_EQ(set.desktops, (std::vector<std::string>{"ubuntu", "gnome"}));
}

} // namespace
} // namespace ormivale
