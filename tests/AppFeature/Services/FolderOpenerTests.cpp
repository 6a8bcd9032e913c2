/*
 * Checks which application FolderOpener picks to open folders, the command it builds from an
 * entry's Exec line, and the failure it reports when nothing can be started. Most tests lay out
 * desktop entries, mimeapps lists and small scripts under a temporary folder, build a Places that
 * points there, and compare what FolderOpener gives with a table of cases. The order matters:
 * placesIn makes the folders and the stock programs, layOutFiles or the test itself adds what the
 * case needs, and the lookup comes last. Tests that start a program use a script that records its
 * arguments in a file, which wordsStarted then waits for and reads back.
 */
#include "AppFeature/Services/FolderOpener.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

// The name is fixed as "Some App", which is why failures expected further down carry that text.
// Whatever is passed as `more` lands after the Exec line and has to end with its own newline, as
// callers append to the result: `viewer + "Hidden=true\n"` works because the text already ends a
// line. The Exec text goes into the file as it is, with no key-file escaping added.
std::string desktopEntry(const std::string& exec, const std::string& more = "") {
    return "[Desktop Entry]\nType=Application\nName=Some App\nExec=" + exec + "\n" + more;
}

// Its program "files" is one that placesIn installs, so this entry can be started. Many cases
// below use it as the fallback: getting "files.desktop" back shows that the choice under test was
// passed over.
const std::string filesEntry = desktopEntry("files %U", "MimeType=inode/directory;\n");
// Lists inode/directory just as a file manager does, so it competes for folders in every case that
// lays it out, and a case can tell whether it is left out on purpose.
const std::string ormivaleEntry = desktopEntry("ormivale %U", "MimeType=inode/directory;application/x-ormivale-scan;\n");
// `ids` holds one or more entry ids separated by semicolons, the preferred one first. The cases
// use it both with a closing semicolon and without one, so both spellings of the list have to be
// read.
std::string defaultFor(const std::string& ids) { return "[Default Applications]\ninode/directory=" + ids + "\n"; }
// Written as a FIFO, not a file: opening it for reading waits for a writer, as a file on a hung
// network mount waits for its server.
const std::string aFifo = "(a FIFO)";

// The text of each program `placesIn` installs: a script of its own, so that no two are copies of
// each other.
std::string programText(const std::string& path) { return "#!/bin/sh\n# " + path + "\n"; }

// A home's and a system's folders of the rules: "config" (the user's), "data/applications" (the
// user's) and "system/applications" (the distribution's), with the desktop called "GNOME" and
// the programs of the entries installed in "bin", "snap/bin" and "opt/ormivale/bin", the last
// the running program. Launch wrappers ("env", "nice", …) are among them.
UserFolders userFolders(const char* home, const char* configHome = nullptr, const char* dataHome = nullptr) {
    // The last argument is a callback that gives no value, so the result has to come from the
    // three strings passed here. With no config or data folder given, the test of Places below
    // expects ".config" and ".local/share" under the home.
    return UserFolders::deciding({home, configHome, dataHome, nullptr}, [] { return std::nullopt; });
}

// Builds the whole world a lookup may see. No folder given here lies outside `root`, so entries,
// lists and programs installed on the machine that runs the tests can't change an outcome. The
// returned Places holds paths into `root`, so the temporary folder has to outlive its use.
FolderOpener::Places placesIn(const TemporaryFolder& root) {
    std::filesystem::create_directories(root / "bin");
    std::filesystem::create_directories(root / "opt/ormivale/bin");
    std::filesystem::create_directories(root / "snap/bin");
    // "caja" is deliberately not in this list: cases use it as a program that is not installed,
    // and adding it here would turn their outcomes around. A case that needs another program, such
    // as "disk-map-wrapper", writes it itself under "bin/". Programs in "snap/bin" and
    // "opt/ormivale/bin" are off the PATH set below, so entries have to give them by path.
    for (const char* program : {"bin/files", "bin/thunar", "bin/nautilus", "bin/pcmanfm", "bin/dolphin", "bin/ranger",
                                "bin/ormivale", "bin/env", "bin/sh", "bin/bash", "bin/xdg-open", "bin/gio",
                                "bin/flatpak", "bin/nice", "bin/ionice", "bin/chrt", "bin/taskset",
                                "bin/systemd-run", "bin/krusader", "bin/setsid", "bin/nohup", "bin/stdbuf",
                                "bin/timeout", "bin/dbus-run-session", "bin/firejail", "opt/ormivale/bin/ormivale",
                                "snap/bin/ormivale"}) {
        // Each text holds the program's own path, so "bin/ormivale" and
        // "opt/ormivale/bin/ormivale" differ in their bytes. A case makes a renamed copy by
        // writing the text of another path: "bin/space-viewer" with
        // programText("opt/ormivale/bin/ormivale") equals the running program byte for byte. With
        // one text shared by all of them, any file manager would look like a copy of Ormivale.
        root.writeFile(program, programText(program));
        // A program counts as installed when it can be executed, so the mode is set here; a plain
        // written file would not have the execute bit.
        std::filesystem::permissions(root / program, std::filesystem::perms::owner_all);
    }
    // The running program, installed under a name of the user's.
    std::filesystem::create_symlink("../opt/ormivale/bin/ormivale", root / "bin/disk-map");
    // Kept in named strings because userFolders takes bare character pointers, which have to stay
    // valid until the folders are built from them.
    const std::string home = root / "home", config = root / "config", data = root / "data";
    // The environment is handed over as a map instead of being set in the process. XDG_DATA_DIRS
    // names "system", and "applications" is added to it, which is why the system's entries are
    // written to "system/applications". The desktop's name is lowered to "gnome", so its own list
    // is "config/gnome-mimeapps.list". PATH holds the one folder "bin", so a bare "thunar" in an
    // Exec line means "bin/thunar" under the root.
    auto places = FolderOpener::Places::from(userFolders(home.c_str(), config.c_str(), data.c_str()),
                                             {{"XDG_CONFIG_DIRS", root / "etc"},
                                              {"XDG_DATA_DIRS", root / "system"},
                                              {"XDG_CURRENT_DESKTOP", "GNOME"},
                                              {"PATH", root / "bin"}});
    // The process that runs here is the test program, so the file that stands for the running
    // Ormivale is named by hand. The link "bin/disk-map" made above leads to this same file, which
    // lets cases start it under another name.
    places.ownProgram = root / "opt/ormivale/bin/ormivale";
    return places;
}

// Writes each file under `root` ("$ROOT" in it is the root's path), the programs of "bin"
// executable; "(a FIFO)" makes a FIFO, whose paths are given back.
std::vector<std::filesystem::path> layOutFiles(const TemporaryFolder& root,
                                               const std::vector<std::pair<std::string, std::string>>& files) {
    // Collects the FIFOs alone, in the order they are listed. Ordinary files need no help later,
    // but a reader stuck on a FIFO has to be let go by its path.
    std::vector<std::filesystem::path> fifos;
    for (const auto& [path, contents] : files) {
        // Cases may name folders that placesIn doesn't make, such as "system/applications/kde" or
        // "bin/fm dir", so the parents are made first. Making a folder that is already there is no
        // error.
        std::filesystem::create_directories(std::filesystem::path(root / path).parent_path());
        if (contents == aFifo) {
            fifos.push_back(root / path);
            // The failure is recorded without ending the test, and the path stays in the list
            // either way.
            EXPECT_EQ(::mkfifo(fifos.back().c_str(), 0600), 0);
            // The marker text must not be written into the FIFO: opening a FIFO for writing waits
            // for a reader, and nobody reads at this point.
            continue;
        }
        std::string text = contents;
        // The search goes on after the inserted path, not at its start, so the inserted text is
        // not searched again and the loop ends even if the root's path itself held "$ROOT". The 5
        // in the replacement is the length of "$ROOT". Contents without the marker pass through
        // unchanged.
        for (auto at = text.find("$ROOT"); at != std::string::npos; at = text.find("$ROOT", at + root.path().size()))
            text.replace(at, 5, root.path());
        root.writeFile(path, text);
        // Files elsewhere keep the mode they were written with. The script "home/open-it.sh" is
        // such a file: it is given to sh as an argument, so it needs no execute bit to be run.
        if (path.starts_with("bin/")) std::filesystem::permissions(root / path, std::filesystem::perms::owner_all);
    }
    return fifos;
}

// The chosen handler's id; a failure when choosing took longer than a few seconds (a FIFO read
// as an entry). Each FIFO is then opened for writing until the choice ends, which lets a reader
// stuck on it go on, so the test ends either way.
std::optional<std::string> handlerIdWithinSeconds(const FolderOpener::Places& places,
                                                  const std::vector<std::filesystem::path>& fifos) {
    // The lookup runs on a thread of its own because a blocked read can't be given a time limit
    // from inside. Taking `places` by reference is sound since the thread is joined before this
    // function returns.
    std::packaged_task<std::optional<std::string>()> choose([&places] {
        const auto handler = FolderOpener::folderHandler(places);
        // The reason for a failure is dropped here: any failure becomes an empty optional, which
        // is what the table of choices compares with. The reasons have a test of their own below.
        return handler ? std::optional(handler->id) : std::nullopt;
    });
    // The future has to be taken before the task is moved into the thread, since afterwards
    // `choose` no longer holds the shared state.
    auto chosen = choose.get_future();
    std::thread chooser(std::move(choose));
    // When the choice is ready within the limit, which is the normal course, the block is skipped
    // and no FIFO is touched. After a timeout the test is already marked as failed, and what
    // follows serves just to end the thread.
    if (chosen.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "choosing the application for folders did not end within 5 s";
        // Opening a FIFO for writing without waiting fails while nobody has it open for reading,
        // so `writer` is negative and nothing happens. When the lookup is stuck on it, the open
        // succeeds, and closing at once gives the reader an end of file. The round repeats every
        // 10 ms because the lookup may go on to another FIFO, or open the same one again.
        while (chosen.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            for (const auto& fifo : fifos)
                if (const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0)
                    ::close(writer);
    }
    // Joined before the result is taken, since destroying a thread that is still joinable ends the
    // whole program. If the lookup threw, `get` throws the same exception here, on the test's
    // thread.
    chooser.join();
    return chosen.get();
}

// Which application opens folders, for Open and Show in File Manager: never Ormivale, which
// claims folders so that file managers can hand it one.
TEST(FolderOpener, ChoosesTheDesktopsFolderApplicationButNeverOrmivale) {
    // Each case is built so that the outcome tells the two answers apart. Where the user's choice
    // must be refused, "files.desktop" is laid out too and must come back instead. Where a choice
    // must be kept, the other entry is one whose id would show up if it were wrongly passed over,
    // or Ormivale's own, which would leave nothing. Note that a default needs no MimeType line to
    // be chosen: "thunar.desktop" has none, yet it comes before "files.desktop", which lists
    // folders.
    const struct {
        const char* name;
        // Pairs of a path under the root and the text to write there. For a script, the text has
        // to name programs that exist under the root, or a case would pass for the wrong reason.
        // The chains of scripts show the bound: one that goes through three scripts to thunar is
        // accepted, while one through nine is refused although it ends in thunar as well. Two
        // scripts that run each other must not keep the lookup going forever, and count by what
        // else they run.
        std::vector<std::pair<std::string, std::string>> files;
        // An entry's id, not its path: "kde/dolphin.desktop" under the applications folder has the
        // id "kde-dolphin.desktop". An empty optional means that no application may be chosen,
        // even when entries are there.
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
        // Files that cannot be desktop entries are passed over unread: a FIFO (or an entry on a
        // hung mount) would hold the lookup forever.
        {"a FIFO among the entries",
         {{"data/applications/aa.desktop", aFifo}, {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a FIFO named as the default",
         {{"config/mimeapps.list", defaultFor("zz.desktop;files.desktop;")},
          {"data/applications/zz.desktop", aFifo},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a FIFO as the user's list",
         {{"config/mimeapps.list", aFifo}, {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a file far larger than a desktop entry",
         {{"data/applications/aa.desktop", desktopEntry("nautilus %U", "MimeType=inode/directory;\n" +
                                                        std::string(2 << 20, '#') + "\n")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        // Ormivale started another way, or through a program that could start it: handing the
        // folder to one of these would replace the map.
        {"Ormivale through env, as a display scale is set",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"data/applications/disk-map.desktop", desktopEntry("env QT_SCALE_FACTOR=2 ormivale %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"Ormivale through env with a path and options",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"data/applications/disk-map.desktop", desktopEntry("env -u SESSION_MANAGER A=1 B=2 $ROOT/opt/ormivale/bin/ormivale %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"Ormivale from a Snap",
         {{"config/mimeapps.list", defaultFor("ormivale_ormivale.desktop;")},
          {"data/applications/ormivale_ormivale.desktop",
           desktopEntry("env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/ormivale_ormivale.desktop "
                        "$ROOT/snap/bin/ormivale %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"Ormivale from a Flatpak, by its id",
         {{"config/mimeapps.list", defaultFor("org.example.Ormivale.desktop;")},
          {"data/applications/org.example.Ormivale.desktop",
           desktopEntry("flatpak run --branch=stable --arch=x86_64 --command=ormivale --file-forwarding "
                        "org.example.Ormivale @@u %U @@")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"Ormivale from a Flatpak, under another entry",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"data/applications/disk-map.desktop", desktopEntry("flatpak run --branch=stable org.example.Ormivale %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"the running program under a name of the user's",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"data/applications/disk-map.desktop", desktopEntry("disk-map %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a shell, which may start anything",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"data/applications/disk-map.desktop", desktopEntry("sh -c \"exec ormivale \\\"$1\\\"\" sh %f")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a shell behind env",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"data/applications/disk-map.desktop", desktopEntry("env LANG=C bash -c \"ormivale \\\"$1\\\"\" bash %f")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"the desktop's opener, which starts the default: Ormivale",
         {{"config/mimeapps.list", defaultFor("open.desktop;")},
          {"data/applications/open.desktop", desktopEntry("xdg-open %u", "MimeType=inode/directory;\n")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"GLib's opener",
         {{"config/mimeapps.list", defaultFor("open.desktop;")},
          {"data/applications/open.desktop", desktopEntry("gio open %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a file manager through env",
         {{"config/mimeapps.list", defaultFor("nautilus.desktop;")},
          {"data/applications/nautilus.desktop", desktopEntry("env GTK_THEME=Adwaita:dark nautilus %U")},
          {"system/applications/files.desktop", filesEntry}},
         "nautilus.desktop"},
        {"a file manager through env that is not installed",
         {{"config/mimeapps.list", defaultFor("caja.desktop;")},
          {"data/applications/caja.desktop", desktopEntry("env GTK_THEME=Adwaita:dark caja %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        // Ormivale behind the common launch wrappers, with their options.
        {"Ormivale at a lower priority",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"data/applications/disk-map.desktop", desktopEntry("nice ormivale %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"Ormivale at idle disk priority",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"data/applications/disk-map.desktop", desktopEntry("ionice -c 3 ormivale %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"Ormivale behind several wrappers, under a name of the user's",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"data/applications/disk-map.desktop",
           desktopEntry("nice -n 10 ionice -c3 -n7 chrt --idle 0 taskset -c 0-3 env -i A=1 disk-map %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"Ormivale on a CPU mask, at a scheduling policy",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"data/applications/disk-map.desktop", desktopEntry("taskset 0x3 chrt -b 0 $ROOT/opt/ormivale/bin/ormivale %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"Ormivale in a scope of its own",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"data/applications/disk-map.desktop",
           desktopEntry("systemd-run --user --scope -p MemoryMax=2G --unit app-ormivale --setenv=A=1 -q ormivale %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"Ormivale through env's split string",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"data/applications/disk-map.desktop", desktopEntry("env \"-S QT_SCALE_FACTOR=2 ormivale\" %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a file manager in a scope of its own",
         {{"config/mimeapps.list", defaultFor("nautilus.desktop;")},
          {"data/applications/nautilus.desktop", desktopEntry("systemd-run --user --scope --slice=app.slice nautilus %U")},
          {"system/applications/files.desktop", filesEntry}},
         "nautilus.desktop"},
        {"a file manager at a lower priority that is not installed",
         {{"config/mimeapps.list", defaultFor("caja.desktop;")},
          {"data/applications/caja.desktop", desktopEntry("nice -n 5 caja %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        // Ormivale, or the desktop's opener, behind any program that starts another: found in
        // command position, past the options and their values.
        {"Ormivale in a session of its own",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"data/applications/disk-map.desktop", desktopEntry("setsid ormivale %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"Ormivale forked into a session of its own, by its path",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"data/applications/disk-map.desktop", desktopEntry("setsid --fork $ROOT/opt/ormivale/bin/ormivale %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"Ormivale past hang-ups",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"data/applications/disk-map.desktop", desktopEntry("nohup disk-map %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"Ormivale with its output buffered by lines",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"data/applications/disk-map.desktop", desktopEntry("stdbuf -oL ormivale %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"Ormivale for eight hours at most",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"data/applications/disk-map.desktop", desktopEntry("timeout -s KILL 8h ormivale %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"Ormivale with a bus of its own",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"data/applications/disk-map.desktop", desktopEntry("dbus-run-session -- ormivale %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"Ormivale's Flatpak behind a program no table knows",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"data/applications/disk-map.desktop", desktopEntry("firejail --quiet flatpak run org.example.Ormivale %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"the desktop's opener for eight hours at most",
         {{"config/mimeapps.list", defaultFor("open.desktop;")},
          {"data/applications/open.desktop", desktopEntry("timeout 8h xdg-open %u")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"the desktop's opener forked into a session of its own",
         {{"config/mimeapps.list", defaultFor("open.desktop;")},
          {"data/applications/open.desktop", desktopEntry("setsid -f xdg-open %u")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a file manager in a session of its own",
         {{"config/mimeapps.list", defaultFor("nautilus.desktop;")},
          {"data/applications/nautilus.desktop", desktopEntry("setsid -f nautilus --new-window %U")},
          {"system/applications/files.desktop", filesEntry}},
         "nautilus.desktop"},
        // A generic opener given as an option's value is how a file manager opens files: it does
        // not start Ormivale on the folder.
        {"a file manager told to open files with the desktop's opener",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"data/applications/fm.desktop", desktopEntry("files --open-with xdg-open %U")},
          {"system/applications/ormivale.desktop", ormivaleEntry}},
         "fm.desktop"},
        // Exec lines are split as the desktop splits them.
        {"a file manager in a folder whose name has a space",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"bin/fm dir/files", "#!/bin/sh\n"},
          {"data/applications/fm.desktop", "[Desktop Entry]\nType=Application\nName=My FM\nExec=$ROOT/bin/fm\\\\ dir/files %U\n"},
          {"system/applications/files.desktop", filesEntry}},
         "fm.desktop"},
        {"the user's file manager through a shell, in single quotes",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"data/applications/fm.desktop", desktopEntry("sh -c 'exec files \"$1\"' sh %f")},
          {"system/applications/ormivale.desktop", ormivaleEntry}},
         "fm.desktop"},
        {"Ormivale through a shell, in single quotes",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"data/applications/fm.desktop", desktopEntry("sh -c 'exec ormivale \"$1\"' sh %f")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"an entry whose Exec line does not parse, not chosen",
         {{"data/applications/aa.desktop", desktopEntry("files 'unclosed %U", "MimeType=inode/directory;\n")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        // Scripts: passed over when they name Ormivale (or the desktop's opener), kept otherwise.
        {"a wrapper script that runs Ormivale",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"bin/disk-map-wrapper", "#!/bin/sh\n# keeps the map small\nexport QT_SCALE_FACTOR=1\nexec ormivale \"$@\"\n"},
          {"data/applications/disk-map.desktop", desktopEntry("disk-map-wrapper %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a wrapper script that runs Ormivale by its path",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"bin/disk-map-wrapper", "#!/bin/bash\nexec \"$ROOT/opt/ormivale/bin/ormivale\" \"$@\"\n"},
          {"data/applications/disk-map.desktop", desktopEntry("disk-map-wrapper %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a wrapper script that runs the running program under another name",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"bin/disk-map-wrapper", "#!/bin/sh\nexec nice disk-map \"$@\"\n"},
          {"data/applications/disk-map.desktop", desktopEntry("disk-map-wrapper %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a wrapper script that tells a file manager to open files with the desktop's opener",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"bin/fm-wrapper", "#!/bin/sh\nexec files --open-with xdg-open \"$@\"\n"},
          {"data/applications/fm.desktop", desktopEntry("fm-wrapper %U")},
          {"system/applications/ormivale.desktop", ormivaleEntry}},
         "fm.desktop"},
        {"a wrapper script that runs the desktop's opener in a session of its own",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"bin/fm-wrapper", "#!/bin/sh\nif true; then setsid --fork xdg-open \"$1\"; fi\n"},
          {"data/applications/fm.desktop", desktopEntry("fm-wrapper %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a wrapper script of an entry behind a program that starts another",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"bin/disk-map-wrapper", "#!/bin/sh\nexec ormivale \"$@\"\n"},
          {"data/applications/disk-map.desktop", desktopEntry("setsid disk-map-wrapper %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a wrapper script that runs a file manager, and names Ormivale only in a comment",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"bin/fm-wrapper", "#!/bin/sh\n# instead of ormivale\nexec nautilus --new-window \"$@\"\n"},
          {"data/applications/fm.desktop", desktopEntry("fm-wrapper %U")},
          {"system/applications/files.desktop", filesEntry}},
         "fm.desktop"},
        {"the user's file manager through a shell, as gio writes it",
         {{"config/mimeapps.list", defaultFor("userapp-files-ABC123.desktop;")},
          {"data/applications/userapp-files-ABC123.desktop", desktopEntry("sh -c \"exec files \\\"$1\\\"\" sh %f")},
          {"system/applications/ormivale.desktop", ormivaleEntry}},
         "userapp-files-ABC123.desktop"},
        {"a file manager through a login shell",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"data/applications/fm.desktop", desktopEntry("bash -lc \"thunar \\\"$1\\\"\" bash %f")},
          {"system/applications/files.desktop", filesEntry}},
         "fm.desktop"},
        {"a shell that runs the desktop's opener",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"data/applications/fm.desktop", desktopEntry("sh -c \"xdg-open \\\"$1\\\"\" sh %f")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a shell that runs its $0, Ormivale",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"data/applications/fm.desktop", desktopEntry("sh -c \"\\\"$0\\\" \\\"$1\\\"\" ormivale %f")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a shell given a script file that runs Ormivale",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"home/open-it.sh", "exec ormivale \"$1\"\n"},
          {"data/applications/fm.desktop", desktopEntry("sh $ROOT/home/open-it.sh %f")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a shell that runs Ormivale's Flatpak",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"data/applications/fm.desktop", desktopEntry("sh -c \"flatpak run org.example.Ormivale \\\"$1\\\"\" sh %f")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        // Scripts that run scripts are followed, to a bound; and the program is known by its
        // file or its bytes, not by its name.
        {"a wrapper script of a wrapper script that runs Ormivale",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"bin/disk-map-outer", "#!/bin/sh\nexec disk-map-inner --small \"$@\"\n"},
          {"bin/disk-map-inner", "#!/bin/sh\nshift\nexec ormivale \"$@\"\n"},
          {"data/applications/disk-map.desktop", desktopEntry("disk-map-outer %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a shell given a script file whose wrapper script runs Ormivale",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"home/open-it.sh", "exec disk-map-wrapper \"$1\"\n"},
          {"bin/disk-map-wrapper", "#!/bin/sh\nexec env A=1 $ROOT/opt/ormivale/bin/ormivale \"$@\"\n"},
          {"data/applications/fm.desktop", desktopEntry("sh $ROOT/home/open-it.sh %f")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"wrapper scripts three deep that end in a file manager",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"bin/fm-1", "#!/bin/sh\nexec fm-2 \"$@\"\n"},
          {"bin/fm-2", "#!/bin/sh\nexec fm-3 \"$@\"\n"},
          {"bin/fm-3", "#!/bin/sh\nexec thunar \"$@\"\n"},
          {"data/applications/fm.desktop", desktopEntry("fm-1 %U")},
          {"system/applications/files.desktop", filesEntry}},
         "fm.desktop"},
        {"wrapper scripts deeper than are followed",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"bin/fm-1", "#!/bin/sh\nexec fm-2 \"$@\"\n"},
          {"bin/fm-2", "#!/bin/sh\nexec fm-3 \"$@\"\n"},
          {"bin/fm-3", "#!/bin/sh\nexec fm-4 \"$@\"\n"},
          {"bin/fm-4", "#!/bin/sh\nexec fm-5 \"$@\"\n"},
          {"bin/fm-5", "#!/bin/sh\nexec fm-6 \"$@\"\n"},
          {"bin/fm-6", "#!/bin/sh\nexec fm-7 \"$@\"\n"},
          {"bin/fm-7", "#!/bin/sh\nexec fm-8 \"$@\"\n"},
          {"bin/fm-8", "#!/bin/sh\nexec fm-9 \"$@\"\n"},
          {"bin/fm-9", "#!/bin/sh\nexec thunar \"$@\"\n"},
          {"data/applications/fm.desktop", desktopEntry("fm-1 %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"wrapper scripts that run each other",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"bin/fm-again", "#!/bin/sh\n[ -d \"$1\" ] && exec fm-other \"$1\"\nexec fm-again \"$HOME\"\n"},
          {"bin/fm-other", "#!/bin/sh\n[ -d \"$1\" ] && exec thunar \"$1\"\nexec fm-again \"$HOME\"\n"},
          {"data/applications/fm.desktop", desktopEntry("fm-again %f")},
          {"system/applications/files.desktop", filesEntry}},
         "fm.desktop"},
        {"wrapper scripts that run each other and Ormivale",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"bin/fm-again", "#!/bin/sh\n[ -d \"$1\" ] && exec fm-other \"$1\"\nexec fm-again \"$HOME\"\n"},
          {"bin/fm-other", "#!/bin/sh\n[ -d \"$1\" ] && exec fm-again \"$1\"\nexec disk-map \"$HOME\"\n"},
          {"data/applications/fm.desktop", desktopEntry("fm-again %f")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a renamed copy of the running program",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"bin/space-viewer", programText("opt/ormivale/bin/ormivale")},
          {"data/applications/disk-map.desktop", desktopEntry("space-viewer %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a renamed copy of the installed ormivale, through a wrapper script",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"bin/tools/space-viewer", programText("bin/ormivale")},
          {"bin/disk-map-wrapper", "#!/bin/sh\nexec $ROOT/bin/tools/space-viewer \"$@\"\n"},
          {"data/applications/disk-map.desktop", desktopEntry("disk-map-wrapper %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        {"a renamed copy of the running program, behind a program no table knows",
         {{"config/mimeapps.list", defaultFor("disk-map.desktop;")},
          {"bin/space-viewer", programText("opt/ormivale/bin/ormivale")},
          {"data/applications/disk-map.desktop", desktopEntry("firejail --quiet space-viewer %U")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        // An option's value, or a folder, merely named like a program is no program.
        {"a file manager told to open files with the desktop's opener, by a short option",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"data/applications/fm.desktop", desktopEntry("files -o xdg-open %U")},
          {"system/applications/ormivale.desktop", ormivaleEntry}},
         "fm.desktop"},
        {"a wrapper script that tells a file manager to open files with the desktop's opener, by a short option",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"bin/fm-wrapper", "#!/bin/sh\nexec files -o xdg-open \"$@\"\n"},
          {"data/applications/fm.desktop", desktopEntry("fm-wrapper %U")},
          {"system/applications/ormivale.desktop", ormivaleEntry}},
         "fm.desktop"},
        {"a file manager that opens a folder named ormivale",
         {{"config/mimeapps.list", defaultFor("thunar.desktop;")},
          {"data/applications/thunar.desktop", desktopEntry("thunar /srv/ormivale %F")},
          {"system/applications/files.desktop", filesEntry}},
         "thunar.desktop"},
        {"a wrapper script that opens a folder named ormivale",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"home/ormivale/notes.txt", ""},
          {"bin/fm-wrapper", "#!/bin/sh\nexec thunar $ROOT/home/ormivale \"$@\"\n"},
          {"data/applications/fm.desktop", desktopEntry("fm-wrapper %F")},
          {"system/applications/files.desktop", filesEntry}},
         "fm.desktop"},
        // A field code in quotes can't be expanded safely: such an entry is never started.
        {"an entry with its field code in quotes, not chosen",
         {{"data/applications/aa.desktop", desktopEntry("sh -c \"files %f\"", "MimeType=inode/directory;\n")},
          {"system/applications/files.desktop", filesEntry}},
         "files.desktop"},
        // A choice of the user's that runs in a terminal is kept, and started in one.
        {"the user's choice runs in a terminal",
         {{"config/mimeapps.list", defaultFor("ranger.desktop;")},
          {"system/applications/ranger.desktop", desktopEntry("ranger %F", "MimeType=inode/directory;\nTerminal=true\n")},
          {"system/applications/files.desktop", filesEntry}},
         "ranger.desktop"},
        {"the user's added association runs in a terminal",
         {{"config/mimeapps.list", "[Added Associations]\ninode/directory=ranger.desktop;\n"},
          {"system/applications/ranger.desktop", desktopEntry("ranger %F", "Terminal=true\n")},
          {"system/applications/files.desktop", filesEntry}},
         "ranger.desktop"},
    };
    // A new root for each case keeps its entries and scripts from being seen by the next one.
    // Several cases write the same paths, for example "bin/disk-map-wrapper", with different
    // contents.
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        TemporaryFolder root;
        const auto places = placesIn(root);
        const auto fifos = layOutFiles(root, example.files);
        // The wait is needed for the cases with a FIFO; the others go the same way and get an
        // empty list of FIFOs.
        EXPECT_EQ(handlerIdWithinSeconds(places, fifos), example.chosen);
    }
}

// Works on the Exec line alone: the entry is built in place, and no such programs or files need to
// exist. %f and %F give the folder's path, %u and %U its URL; the path holds a space so that a
// wrong split would show as an extra argument. An empty command means that the line is refused or
// holds no words.
TEST(FolderOpener, TheExecLineGivesTheCommandThatOpensTheFolder) {
    const std::string folder = "/home/ada/My Music", url = "file:///home/ada/My%20Music";
    const struct {
        std::string exec;
        // The exact words, in order. For the line fm 'it'\''s' "a \$b \c" x\"y %f the second word
        // joins three pieces into it's; in double quotes the backslash goes before $ but stays
        // before c, giving a $b \c; and x\"y becomes x"y. In "fm %f%u" the two codes touch, so
        // path and URL make one word. A code that stands for nothing, such as %d, leaves no empty
        // word, whereas a quoted empty string does.
        std::vector<std::string> command;
    } cases[] = {
        {"files --new-window %U", {"files", "--new-window", url}},
        {"thunar %F", {"thunar", folder}},
        {"\"/opt/File Manager/fm\"  %f", {"/opt/File Manager/fm", folder}},
        {"krusader -qwindowtitle %c %u", {"krusader", "-qwindowtitle", "Files", url}},
        {"fm %i %c %k --select=%u 100%%", {"fm", "--icon", "system-file-manager", "Files", "/x/fm.desktop", "--select=" + url, "100%"}},
        {"fm --title=%c --entry=%k --no-icon%i %f", {"fm", "--title=Files", "--entry=/x/fm.desktop", "--no-icon", folder}},
        {"fm %d %D %n %N %v %m %U", {"fm", url}},
        {"sh -c \"echo \\\"\\$1\\\"\" sh %f", {"sh", "-c", "echo \"$1\"", "sh", folder}},
        {"fm \"unclosed %f", {}},
        // Split as a shell splits a command, after the key file's own escapes are decoded.
        {"/opt/fm\\ dir/files %U", {"/opt/fm dir/files", url}},
        {"sh -c 'exec files \"$1\"' sh %f", {"sh", "-c", "exec files \"$1\"", "sh", folder}},
        {"fm 'it'\\''s' \"a \\$b \\c\" x\\\"y %f", {"fm", "it's", "a $b \\c", "x\"y", folder}},
        {"fm '' \"\" %f", {"fm", "", "", folder}},
        {"fm\t--new-window\\\n  %f", {"fm", "--new-window", folder}},
        {"fm --title=a#b %f # a comment", {"fm", "--title=a#b", folder}},
        {"fm 'unclosed %f", {}},
        {"fm %f \\", {}},
        {"   ", {}},
        // Field codes are expanded before the line is split; one inside quotes, or after a
        // backslash, is refused. "%%" is a percent sign anywhere.
        {"fm \"100%%\" '50%%' 25\\%% %f", {"fm", "100%", "50%", "25%", folder}},
        {"fm %f # opens %u", {"fm", folder}},
        {"fm %f%u", {"fm", folder + url}},
        {"sh -c \"files %f\"", {}},
        {"sh -c 'files %F'", {}},
        {"fm --select=\"%u\"", {}},
        {"fm '%U'", {}},
        {"fm \"%c\" %f", {}},
        {"fm \\%f", {}},
    };
    // The entry's fields are given by position: the id, the file it was read from (for %k), the
    // Exec line, the name (for %c), whether it runs in a terminal, and the icon (for %i). A lone
    // %i becomes two words, "--icon" and the icon, but attached to other text, as in
    // "--no-icon%i", it adds nothing.
    for (const auto& example : cases)
        EXPECT_EQ(FolderOpener::commandLine({"fm.desktop", "/x/fm.desktop", example.exec, "Files", false, "system-file-manager"},
                                            folder, url),
                  example.command)
            << example.exec;

    // Without an icon or a file of its own, %i and %k stand for no argument.
    EXPECT_EQ(FolderOpener::commandLine({"fm.desktop", "", "fm %i %k %c %f", "Files", false, ""}, folder, url),
              (std::vector<std::string>{"fm", "Files", folder}));
}

// When no other application opens folders, the alert says why: only Ormivale's own entry does,
// the user chose one that starts Ormivale (named), or nothing opens folders at all.
TEST(FolderOpener, WhenNoOtherApplicationOpensFoldersTheFailureSaysWhy) {
    using Failure = FolderOpener::Failure;
    using Reason = Failure::Reason;
    // Ends with a newline so that a MimeType line can be added in the last case. Its name differs
    // from the usual "Some App", so the failure can be seen to name this entry and not another.
    const std::string diskMap = "[Desktop Entry]\nType=Application\nName=Disk Map\nExec=disk-map-wrapper %U\n";
    // Written as "bin/disk-map-wrapper", the program that the Disk Map entry runs. Both have to be
    // laid out together, since without the script the entry's program would not be installed and
    // the lookup would have another reason to pass it over.
    const std::string wrapper = "#!/bin/sh\nexec ormivale \"$@\"\n";
    // What counts is whether the user chose the entry, by a default or an added association, or
    // the entry merely lists folders. The Disk Map entry is reported by name when chosen, but as
    // noApplication when it only lists folders. A chosen entry whose Exec line can't be read ends
    // the lookup with unreadableCommand although "files.desktop" could be started, whereas the
    // same kind of entry, not chosen, is passed over in the first test. With
    // "ormivale.desktop;disk-map.desktop;" the second is the one named.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        // The text beside the reason is the application's name for the alert, and is empty when
        // there is none to name.
        Failure failure;
    } cases[] = {
        {"nothing at all", {}, Failure{Reason::nothingOpensFolders, ""}},
        {"only entries that cannot be started",
         {{"config/mimeapps.list", defaultFor("caja.desktop;")},
          {"system/applications/caja.desktop", desktopEntry("caja %U", "MimeType=inode/directory;\n")},
          {"system/applications/ormivale.desktop", desktopEntry("ormivale %U", "TryExec=/nonexistent/ormivale\nMimeType=inode/directory;\n")}},
         Failure{Reason::nothingOpensFolders, ""}},
        {"Ormivale's own entry, listing folders", {{"system/applications/ormivale.desktop", ormivaleEntry}}, Failure{Reason::noApplication, ""}},
        {"Ormivale's own entry, chosen",
         {{"config/mimeapps.list", defaultFor("ormivale.desktop;")}, {"data/applications/ormivale.desktop", ormivaleEntry}},
         Failure{Reason::noApplication, ""}},
        {"the user's choice runs Ormivale through a script",
         {{"config/mimeapps.list", defaultFor("ormivale.desktop;disk-map.desktop;")},
          {"bin/disk-map-wrapper", wrapper},
          {"data/applications/disk-map.desktop", diskMap},
          {"system/applications/ormivale.desktop", ormivaleEntry}},
         Failure{Reason::choiceStartsOrmivale, "Disk Map"}},
        {"the user's added association starts the desktop's opener",
         {{"config/mimeapps.list", "[Added Associations]\ninode/directory=open.desktop;\n"},
          {"data/applications/open.desktop", desktopEntry("xdg-open %u")}},
         Failure{Reason::choiceStartsOrmivale, "Some App"}},
        {"the user's choice has its field code in quotes",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"data/applications/fm.desktop", "[Desktop Entry]\nType=Application\nName=My FM\nExec=sh -c \"files %f\"\n"},
          {"system/applications/files.desktop", filesEntry}},
         Failure{Reason::unreadableCommand, "My FM"}},
        {"the user's choice has an Exec line that does not parse",
         {{"config/mimeapps.list", defaultFor("fm.desktop;")},
          {"data/applications/fm.desktop", "[Desktop Entry]\nType=Application\nName=My FM\nExec=files \"unclosed %U\n"},
          {"system/applications/files.desktop", filesEntry}},
         Failure{Reason::unreadableCommand, "My FM"}},
        {"an entry that starts Ormivale, not chosen",
         {{"bin/disk-map-wrapper", wrapper}, {"data/applications/disk-map.desktop", diskMap + "MimeType=inode/directory;\n"}},
         Failure{Reason::noApplication, ""}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        TemporaryFolder root;
        const auto places = placesIn(root);
        // The list of FIFOs is ignored, as no case here makes one; for the same reason the lookup
        // below is called directly, without a time limit.
        layOutFiles(root, example.files);
        const auto handler = FolderOpener::folderHandler(places);
        // Has to stop the test, not just record a failure, since the next line reads the error,
        // which is there only when no handler was found. The handler's id is read just for the
        // message of a failed check.
        ASSERT_FALSE(handler) << handler->id;
        EXPECT_EQ(handler.error(), example.failure);
        // Opening must hand on the very failure of the lookup, with its name. Nothing is started
        // in these cases, so the URL is a filler and the home folder need not exist.
        EXPECT_EQ(FolderOpener::open(places, root / "home", "file://unused"),
                  (Expected<Done, Failure>(Unexpected{example.failure})));
    }
}

// %c and the alerts name the entry as the desktop's menus do, in the language of messages.
TEST(FolderOpener, TheEntrysNameIsInTheLanguageOfMessages) {
    // One layout serves all locales, since the entry on disk stays the same and only the language
    // asked for changes. That is why `places` is not const here, unlike in the tests that build a
    // root for each case.
    TemporaryFolder root;
    auto places = placesIn(root);
    layOutFiles(root, {{"config/mimeapps.list", defaultFor("krusader.desktop;")},
                       {"system/applications/krusader.desktop",
                        "[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\nName[de_AT]=Dateien (AT)\n"
                        "Name[sr@latin]=Datoteke\nName[sr]=Датотеке\nIcon=krusader_user\nIcon[de]=krusader_de\n"
                        "Exec=krusader -qwindowtitle %c %i %u\n"}});
    // Each key is matched on its own. "de_AT" finds Name[de_AT], but there is no Icon[de_AT], so
    // the icon comes from Icon[de]. With "pt_BR:sr_RS@latin:de" the name stops at Name[sr@latin],
    // while the icon has nothing for pt or sr and goes on to de, giving "krusader_de". The
    // encoding after the dot is ignored, an unknown modifier such as "@euro" falls back to the key
    // without it, and when nothing matches the plain key is used.
    const struct {
        // Either a single locale or a list separated by colons, with the most wanted language
        // first.
        const char* locale;
        const char* name;
        const char* icon;
    } cases[] = {
        {"", "Files", "krusader_user"},
        {"C.UTF-8", "Files", "krusader_user"},
        {"de_DE.UTF-8", "Dateien", "krusader_de"},
        {"de_AT.UTF-8", "Dateien (AT)", "krusader_de"},
        {"de_AT.UTF-8@euro", "Dateien (AT)", "krusader_de"},
        {"sr_RS@latin", "Datoteke", "krusader_user"},
        {"sr_RS.UTF-8", "Датотеке", "krusader_user"},
        {"fr_FR.UTF-8", "Files", "krusader_user"},
        // LANGUAGE's list, before the other variables.
        {"fr_FR:de_AT", "Dateien (AT)", "krusader_de"},
        {"pt_BR:sr_RS@latin:de", "Datoteke", "krusader_de"},
        {"fr:pt", "Files", "krusader_user"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.locale);
        // The handler is looked up again after this, because the name and the icon are settled
        // while the entry is read: commandLine gets the handler alone and knows no language.
        places.messagesLocale = example.locale;
        const auto handler = FolderOpener::folderHandler(places);
        ASSERT_TRUE(handler);
        EXPECT_EQ(handler->name, example.name);
        // The same name must reach the program through %c, as one argument even when it holds a
        // space, as "Dateien (AT)" does. The URL is passed on as given, closing slash included.
        EXPECT_EQ(FolderOpener::commandLine(*handler, "/data/sub1", "file:///data/sub1/"),
                  (std::vector<std::string>{"krusader", "-qwindowtitle", example.name, "--icon", example.icon,
                                            "file:///data/sub1/"}));
    }
}

// Whether anything is set to open a file's kind: what the alert says when the desktop's opener
// fails to open a file.
TEST(FolderOpener, TellsWhetherAnyApplicationOpensAKindOfFile) {
    // The file's own kind comes first, then a more general one that it also belongs to. An
    // application that lists either of them is enough.
    const std::vector<std::string> image = {"image/x-odd", "application/octet-stream"};
    // Ends with a newline, so that the hidden case can add its key. Its program is the installed
    // "files", which leaves the case's own change as the one thing that can make the answer false.
    const std::string viewer = desktopEntry("files %f", "MimeType=image/x-odd;\n");
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        // Unlike the choice for folders, Ormivale's own entry counts here, since the question is
        // whether anything opens the file. Being listed isn't enough: an entry whose program is
        // not installed, whose Exec line doesn't parse or whose field code stands in quotes gives
        // false. A removed association applies to its own kind alone: "hex.desktop" is removed
        // from image/x-odd but still lists application/octet-stream, so the answer is true.
        bool opens;
    } cases[] = {
        {"nothing at all", {}, false},
        {"an entry for other kinds", {{"system/applications/files.desktop", filesEntry}}, false},
        {"an entry that lists the kind", {{"system/applications/viewer.desktop", viewer}}, true},
        {"an entry that lists a kind it is a kind of",
         {{"system/applications/hex.desktop", desktopEntry("files %f", "MimeType=application/octet-stream;\n")}}, true},
        {"a default", {{"config/mimeapps.list", "[Default Applications]\nimage/x-odd=viewer.desktop;\n"},
                       {"system/applications/viewer.desktop", desktopEntry("files %f")}}, true},
        {"an added association", {{"config/mimeapps.list", "[Added Associations]\nimage/x-odd=viewer.desktop;\n"},
                                  {"system/applications/viewer.desktop", desktopEntry("files %f")}}, true},
        {"a removed association", {{"config/mimeapps.list", "[Removed Associations]\nimage/x-odd=viewer.desktop;\n"},
                                   {"system/applications/viewer.desktop", viewer}}, false},
        {"its program is not installed", {{"system/applications/viewer.desktop", desktopEntry("caja %f", "MimeType=image/x-odd;\n")}}, false},
        {"hidden", {{"system/applications/viewer.desktop", viewer + "Hidden=true\n"}}, false},
        {"an Exec line that does not parse", {{"system/applications/viewer.desktop", desktopEntry("files 'x %f", "MimeType=image/x-odd;\n")}}, false},
        {"Ormivale's own entry", {{"system/applications/ormivale.desktop", desktopEntry("ormivale %f", "MimeType=image/x-odd;\n")}}, true},
        // Read as the application for folders is read.
        {"its program behind env is not installed",
         {{"system/applications/viewer.desktop", desktopEntry("env A=1 caja %f", "MimeType=image/x-odd;\n")}}, false},
        {"its field code is in quotes",
         {{"system/applications/viewer.desktop", desktopEntry("sh -c \"files %f\"", "MimeType=image/x-odd;\n")}}, false},
        {"removed from one kind, listing another",
         {{"config/mimeapps.list", "[Removed Associations]\nimage/x-odd=hex.desktop;\n"},
          {"system/applications/hex.desktop", desktopEntry("files %f", "MimeType=image/x-odd;application/octet-stream;\n")}},
         true},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        TemporaryFolder root;
        const auto places = placesIn(root);
        layOutFiles(root, example.files);
        // No handler comes back, just yes or no, so a case can't tell which entry gave a true
        // answer. For that reason the cases that expect true lay out a single entry each.
        EXPECT_EQ(FolderOpener::anyApplicationOpens(places, image), example.opens);
    }
}

// %i gives the icon's name in the theme, as the desktop's launcher does: an image file's extension,
// written there by mistake, is dropped; a path is kept.
TEST(FolderOpener, TheIconIsGivenByItsNameInTheTheme) {
    // One ending at most is dropped, and only in lower case: "files.svg.png" becomes "files.svg"
    // and not "files", and "files.PNG" stays. Other text after a dot belongs to the name, so
    // "org.example.Files" must not lose its last part.
    const struct {
        const char* icon;
        const char* given;
    } cases[] = {
        {"system-file-manager", "system-file-manager"},
        {"files.png", "files"},
        {"files.svg", "files"},
        {"files.xpm", "files"},
        {"files.svg.png", "files.svg"},
        {"files.PNG", "files.PNG"},
        {"org.example.Files", "org.example.Files"},
        {"/usr/share/pixmaps/files.png", "/usr/share/pixmaps/files.png"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.icon);
        TemporaryFolder root;
        const auto places = placesIn(root);
        // The icon goes through a real entry file instead of an Entry built by hand, so the check
        // covers both reading the Icon key and writing the argument, wherever between the two the
        // ending is dropped.
        layOutFiles(root, {{"config/mimeapps.list", defaultFor("fm.desktop;")},
                           {"data/applications/fm.desktop",
                            desktopEntry("files %i %f", std::string("Icon=") + example.icon + "\n")}});
        const auto handler = FolderOpener::folderHandler(places);
        ASSERT_TRUE(handler);
        EXPECT_EQ(FolderOpener::commandLine(*handler, "/data", "file:///data"),
                  (std::vector<std::string>{"files", "--icon", example.given, "/data"}));
    }
}

// What starts the chosen application: its Exec line, in a terminal when it runs in one.
TEST(FolderOpener, AnApplicationThatRunsInATerminalStartsInOne) {
    // The same root and places serve the whole test, and a terminal is installed only halfway
    // through. The checks before that point depend on there being none, so their order must be
    // kept.
    TemporaryFolder root;
    auto places = placesIn(root);
    const std::string folder = "/home/ada/My Music", url = "file:///home/ada/My%20Music";
    // The `true` marks it as running in a terminal. Its icon is empty, which does no harm as the
    // Exec line has no %i.
    const FolderOpener::Entry ranger{"ranger.desktop", "/x/ranger.desktop", "ranger %F", "Ranger", true, ""};
    using Failure = FolderOpener::Failure;
    using Command = Expected<std::vector<std::string>, Failure>;

    // An entry that needs no terminal gives just its own command, and does so even though no
    // terminal is installed yet.
    EXPECT_EQ(FolderOpener::startingCommand({"files.desktop", "/x/files.desktop", "files %U", "Files", false, ""}, places,
                                            folder, url),
              Command(std::vector<std::string>{"files", url}));
    // PATH within `places` holds only the root's "bin", so a terminal installed on the machine
    // isn't found and the failure is the same everywhere.
    EXPECT_EQ(FolderOpener::startingCommand(ranger, places, folder, url),
              Command(Unexpected{Failure{Failure::Reason::needsTerminal, "Ranger"}}));
    // An entry may have no name; the failure then falls back to its id, so that the alert still
    // has something to call it by.
    auto unnamed = ranger;
    unnamed.name.clear();
    EXPECT_EQ(FolderOpener::startingCommand(unnamed, places, folder, url),
              Command(Unexpected{Failure{Failure::Reason::needsTerminal, "ranger.desktop"}}));

    // Added after `places` was built and found without building it again, so the terminal has to
    // be looked for at each call and not remembered from the first one.
    root.writeFile("bin/x-terminal-emulator", "#!/bin/sh\n");
    std::filesystem::permissions(root / "bin/x-terminal-emulator", std::filesystem::perms::owner_all);
    // The command follows "-e" as separate words, not joined into one string. The folder
    // "/home/ada/My Music" therefore stays a single argument despite its space.
    EXPECT_EQ(FolderOpener::startingCommand(ranger, places, folder, url),
              Command(std::vector<std::string>{"x-terminal-emulator", "-e", "ranger", folder}));
}

// A program that writes the words it was started with into "started" under $ROOT, each ended by
// a NUL, and whole: it writes them beside it first.
const std::string recordingProgram =
    "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" >\"$ROOT/started.part\" && mv \"$ROOT/started.part\" \"$ROOT/started\"\n";

// The words the recording program wrote under `root`, waiting for it when `started` (a started
// program is not waited for by the one that starts it); none when nothing was started.
std::vector<std::string> wordsStarted(const TemporaryFolder& root, bool started) {
    // A steady clock, so a change of the system's time can't cut the wait short or stretch it. The
    // limit is there for a program that never writes its file; a working one ends the wait as soon
    // as the file appears.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Seeing the file is enough to read it, because the script moves it into place once it is
    // fully written. When `started` is false the loop doesn't run at all, and the file is looked
    // for just once.
    while (started && !std::filesystem::exists(root / "started") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<std::string> words;
    const std::string text = testing::readFile(root / "started");
    // The words are split at NUL, the one byte that an argument can't hold; folder names below
    // contain newlines, so splitting at lines would cut them. For "a", NUL, "b", NUL the loop
    // gives "a" and "b". An empty argument is kept as an empty word, and text after the last NUL
    // would be dropped.
    for (size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        words.push_back(text.substr(start, end - start));
    return words;
}

// The application is started on its own, with the folder's exact bytes as one argument, and a
// start that fails says so.
TEST(FolderOpener, StartsTheApplicationOrSaysItCouldNot) {
    using Failure = FolderOpener::Failure;
    const std::string& recording = recordingProgram;
    // The first recorded word is the script's own path: an Exec line of "viewer" starts
    // "$ROOT/bin/viewer", so the name has been looked up in the program folders. Inside a terminal
    // the word stays a plain "viewer", as the terminal is what gets started. The script whose
    // interpreter doesn't exist is there and executable, so it passes as installed, and the
    // failure shows only when the system tries to run it.
    const struct {
        const char* name;
        std::string entry;
        // Written after the stock programs and made executable. Their texts may hold "$ROOT",
        // which the recording script needs to know where to leave its file.
        std::vector<std::pair<std::string, std::string>> programs;
        Expected<Done, Failure> outcome;
        std::vector<std::string> started; // the words the program was started with
    } cases[] = {
        {"a file manager", desktopEntry("viewer --new-window %f", "MimeType=inode/directory;\n"),
         {{"bin/viewer", recording}}, Done{}, {"$ROOT/bin/viewer", "--new-window", "$FOLDER"}},
        {"its interpreter is missing", desktopEntry("viewer %f", "MimeType=inode/directory;\n"),
         {{"bin/viewer", "#!/nonexistent/interpreter\n"}}, Unexpected{Failure{Failure::Reason::didNotStart, "Some App"}}, {}},
        {"in a terminal", desktopEntry("viewer %f", "MimeType=inode/directory;\nTerminal=true\n"),
         {{"bin/viewer", "#!/bin/sh\n"}, {"bin/x-terminal-emulator", recording}}, Done{},
         {"$ROOT/bin/x-terminal-emulator", "-e", "viewer", "$FOLDER"}},
        {"in a terminal that is missing", desktopEntry("viewer %f", "MimeType=inode/directory;\nTerminal=true\n"),
         {{"bin/viewer", recording}}, Unexpected{Failure{Failure::Reason::needsTerminal, "Some App"}}, {}},
        {"the chosen one is Ormivale", desktopEntry("ormivale %f", "MimeType=inode/directory;\n"), {},
         Unexpected{Failure{Failure::Reason::choiceStartsOrmivale, "Some App"}}, {}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        TemporaryFolder root;
        const auto places = placesIn(root);
        // Fills in both markers, "$ROOT" and "$FOLDER". The folder's name has a single quote,
        // double quotes, a "$HOME" that must stay as it is, and the byte E9, which is not valid
        // UTF-8 on its own. The program has to receive those bytes unchanged. As in layOutFiles,
        // each search goes on after the inserted text, so what was put in is not expanded again.
        const auto expanded = [&](std::string text) {
            for (const auto& [name, value] : {std::pair<std::string, std::string>{"$ROOT", root.path()},
                                              {"$FOLDER", root / "we'ird $HOME \"x\" caf\xE9"}})
                for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
                    text.replace(at, name.size(), value);
            return text;
        };
        const std::string folder = expanded("$FOLDER");
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(root / "config");
        std::filesystem::create_directories(root / "data/applications");
        // The entry under test is the user's choice in each case, under the id "viewer.desktop".
        // That is why an Exec line of "ormivale" there is reported as choiceStartsOrmivale with
        // the entry's name, whereas the test of the reasons above gets noApplication for a chosen
        // "ormivale.desktop".
        root.writeFile("config/mimeapps.list", defaultFor("viewer.desktop;"));
        root.writeFile("data/applications/viewer.desktop", example.entry);
        for (const auto& [path, contents] : example.programs) {
            root.writeFile(path, expanded(contents));
            std::filesystem::permissions(root / path, std::filesystem::perms::owner_all);
        }

        // A success says that the program was started, not that it has finished, so the recorded
        // words are waited for below.
        EXPECT_EQ(FolderOpener::open(places, folder, "file://unused"), example.outcome);
        std::vector<std::string> expected;
        for (const auto& word : example.started) expected.push_back(expanded(word));
        // An empty list means that nothing should start, and then there is no wait: waiting would
        // cost ten seconds for each case that fails as it should. When words are expected, a
        // program that wrote nothing shows up as a difference in the list.
        EXPECT_EQ(wordsStarted(root, !expected.empty()), expected);
    }
}

// A folder's name is never read as shell syntax, whatever it holds and whichever field code
// gives it: the application gets the exact path or URL as one argument and nothing else runs,
// or, where the field code stands in quotes that no quoting of the name can keep it inside, the
// entry is refused and nothing starts.
TEST(FolderOpener, AFoldersNameNeverRunsAsACommand) {
    using Failure = FolderOpener::Failure;
    // Several names would create a file "RAN" in the working folder if a shell ever read them as
    // code, by a separator, a substitution, a closed quote or a new line. The others try the
    // remaining ways to be misread: as an option, as field codes to expand a second time, and as
    // blanks or a comment. Each is used as a single folder name, so none may hold a slash.
    const char* const names[] = {
        "x;touch RAN;#", "$(touch RAN)", "`touch RAN`", "it's \"both\" quotes; touch RAN", "two\nlines;touch RAN",
        "-rf", "%f %u '%U'", "tab\there #hash",
    };
    // Two of the accepted forms go through a shell, and there the folder comes after the script
    // text, as an argument of its own. In sh -c 'exec "$0" "$@"' $ROOT/bin/viewer %F, the viewer's
    // path is $0 and the folder is $1, so the name never becomes part of the text the shell
    // parses. The refused forms have the code inside quotes or behind a backslash, with or without
    // a shell.
    const struct {
        const char* exec;
        bool refused;
        const char* given; // what the program gets: the folder ("f") or the URL ("u"), after "--select=" ("s")
    } forms[] = {
        {"viewer %f", false, "f"},
        {"viewer %F", false, "f"},
        {"viewer %u", false, "u"},
        {"viewer --select=%U", false, "s"},
        {"/bin/sh -c 'exec \"$0\" \"$@\"' $ROOT/bin/viewer %F", false, "f"},
        {"/bin/sh -c \"exec \\\"\\$0\\\" \\\"\\$1\\\"\" $ROOT/bin/viewer %U", false, "u"},
        {"/bin/sh -c \"viewer %f\"", true, ""},
        {"/bin/sh -c 'viewer %F'", true, ""},
        {"/bin/sh -c \"exec viewer \\\"%u\\\"\"", true, ""},
        {"viewer '%U'", true, ""},
        {"viewer --select=\"%f\"", true, ""},
        {"viewer \\%u", true, ""},
    };
    // The working folder belongs to the whole process, so it is remembered here and put back after
    // each start.
    const std::string workingFolder = std::filesystem::current_path();
    // Every name is tried with every form, eight times twelve, or 96 starts or refusals, each in a
    // new root. A "RAN" left by one pair can't be blamed on another.
    for (const char* name : names) {
        for (const auto& form : forms) {
            SCOPED_TRACE(std::string(form.exec) + " on " + name);
            TemporaryFolder root;
            const auto places = placesIn(root);
            const auto withRoot = [&](std::string text) {
                for (auto at = text.find("$ROOT"); at != std::string::npos; at = text.find("$ROOT", at + root.path().size()))
                    text.replace(at, 5, root.path());
                return text;
            };
            // Joined as text under "home/", so the path starts with the root and even "-rf"
            // reaches the program as part of a longer path.
            const std::string folder = root / (std::string("home/") + name);
            // The URL as carelessly made as it could be: the path, not encoded at all.
            const std::string url = "file://" + folder;
            std::filesystem::create_directories(folder);
            layOutFiles(root, {{"config/mimeapps.list", defaultFor("viewer.desktop;")},
                               {"data/applications/viewer.desktop", desktopEntry(withRoot(form.exec))},
                               {"bin/viewer", recordingProgram}});
            // What a name would run, it would run here.
            ASSERT_EQ(::chdir(root.path().c_str()), 0);
            const auto opened = FolderOpener::open(places, folder, url);
            // Waits only if the start was reported as a success. The wait comes before the check
            // for "RAN", so the program has had its turn by then.
            const auto started = wordsStarted(root, opened.hasValue());
            // Put back before the outcome is checked, so that a failed check can't leave later
            // tests in a folder of this one.
            ASSERT_EQ(::chdir(workingFolder.c_str()), 0);

            if (form.refused) {
                // The refusal is the same for each name, since it depends on the Exec line alone.
                // The entry was chosen by the user, so it is reported by name instead of being
                // passed over.
                EXPECT_EQ(opened, (Expected<Done, Failure>(Unexpected{Failure{Failure::Reason::unreadableCommand, "Some App"}})));
                EXPECT_TRUE(started.empty());
            } else {
                // The comparison goes through std::string because `form.given` is a character
                // pointer, and comparing it with a literal directly would compare addresses.
                // Anything other than "f" or "u" means the URL behind "--select=", which has to
                // arrive as one word with it.
                const std::string given = form.given == std::string("f") ? folder
                                          : form.given == std::string("u") ? url
                                                                           : "--select=" + url;
                EXPECT_EQ(opened, (Expected<Done, Failure>(Done{})));
                // Exactly two words: a name split at a blank or a newline would give more. The
                // first is the same with and without a shell, since the shell forms run the viewer
                // by its full path.
                EXPECT_EQ(started, (std::vector<std::string>{root / "bin/viewer", given}));
            }
            // Looked for both in the working folder and in the folder that holds the named one,
            // the two places where a stray command would most likely have run.
            EXPECT_FALSE(std::filesystem::exists(root / "RAN"));
            EXPECT_FALSE(std::filesystem::exists(root / "home/RAN"));
        }
    }
}

// The environment is a map given by the caller, so the test doesn't depend on the variables of the
// process. With an empty map the result is the folders that the freedesktop specifications name,
// with the user's own before the system's. That order is what lets the user's lists and entries
// win in the lookups above.
TEST(FolderOpener, PlacesFollowTheEnvironmentWithTheFreedesktopDefaults) {
    const auto defaults = FolderOpener::Places::from(userFolders("/home/ada"), {});
    EXPECT_EQ(defaults.configFolders, (std::vector<std::string>{"/home/ada/.config", "/etc/xdg"}));
    EXPECT_EQ(defaults.applicationFolders,
              (std::vector<std::string>{"/home/ada/.local/share/applications", "/usr/local/share/applications",
                                        "/usr/share/applications"}));
    EXPECT_TRUE(defaults.desktops.empty());
    EXPECT_EQ(defaults.programFolders, (std::vector<std::string>{"/usr/local/bin", "/usr/bin", "/bin"}));

    // Relative paths are not accepted. "relative/config" is replaced by the default under the
    // home, and "relative" in the middle of XDG_DATA_DIRS is dropped while its neighbours keep
    // their order. Using them would make the outcome depend on the folder the program happens to
    // be started in.
    const auto set = FolderOpener::Places::from(userFolders("/home/ada", "relative/config"),
                                                {{"XDG_DATA_DIRS", "/opt/share:relative:/usr/share"},
                                                 {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}});
    EXPECT_EQ(set.configFolders, (std::vector<std::string>{"/home/ada/.config", "/etc/xdg"}));
    EXPECT_EQ(set.applicationFolders, (std::vector<std::string>{"/home/ada/.local/share/applications",
                                                                "/opt/share/applications", "/usr/share/applications"}));
    // Lowered because the name becomes part of a file name: "GNOME" leads to
    // "gnome-mimeapps.list". The order stays as given, with the more specific desktop first.
    EXPECT_EQ(set.desktops, (std::vector<std::string>{"ubuntu", "gnome"}));

    // The language of messages, as the C library picks it.
    const struct {
        // LC_ALL comes before LC_MESSAGES, and that before LANG. An empty value counts as not set,
        // so with LC_ALL and LC_MESSAGES both empty, LANG decides. LANGUAGE, when not empty, comes
        // before all three and is kept whole as a list: "fr:de" is not cut to its first language,
        // since reading the entry needs the rest to fall back on.
        std::map<std::string, std::string> environment;
        const char* locale;
    } languages[] = {
        {{}, ""},
        {{{"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "fr_FR.UTF-8"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}, {"LC_ALL", "sr_RS@latin"}}, "sr_RS@latin"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", ""}, {"LC_ALL", ""}}, "de_DE.UTF-8"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "sr_RS@latin"}, {"LANGUAGE", "fr:de"}}, "fr:de"},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", ""}}, "de_DE.UTF-8"},
    };
    for (const auto& example : languages)
        EXPECT_EQ(FolderOpener::Places::from(userFolders("/home/ada"), example.environment).messagesLocale, example.locale);
}

} // namespace
} // namespace ormivale
