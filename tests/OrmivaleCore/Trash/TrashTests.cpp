/*
 * Drives moveToTrash on real files, links and mounted volumes, and checks where an item ends up,
 * what its info file says and how a refusal is worded. The home tests share a fixture of a
 * temporary folder and a Trash rooted in its data folder: they lay out files, move one with a
 * fixed date, then read the files and info folders back. The volume tests do the same in a child
 * that mounts a volume, and report by return value. A refused move has to leave the item in place,
 * and the tests that look at the info folder expect it empty.
 */
#include "OrmivaleCore/Trash/Trash.hpp"

#include "Support/FailingSystemCalls.hpp"
#include "Support/PrivateMounts.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ormivale {
namespace {

using testing::PrivateMounts;
using testing::namesIn;
using testing::TemporaryFolder;

// 2024-03-05 06:07:08 UTC; the tests run in UTC.
const auto deletionDate = std::chrono::system_clock::time_point(std::chrono::seconds(1709618828));

// lstat looks at the name itself, so a link whose target is gone still counts as existing.
// Whatever makes lstat fail, a missing parent folder included, reads as absent.
bool exists(const std::string& path) {
    struct stat status{};
    return lstat(path.c_str(), &status) == 0;
}

// trash is built from a path in temporary, so temporary has to be declared first. Nothing under
// data is made here: a test that needs part of the Trash beforehand makes data, data/Trash and so
// on itself, one level at a time.
struct HomeTrash {
    TemporaryFolder temporary;
    Trash trash{Trash::Where{temporary / "data", geteuid()}};
    std::string files() const { return temporary / "data/Trash/files"; }
    std::string info() const { return temporary / "data/Trash/info"; }
};

// Escaping works on bytes, not characters: the accented letter is C3 A9 in UTF-8 and becomes two
// escapes, and the lone FF, which is not valid UTF-8, is escaped like the rest. The percent sign
// becomes %25, or a name with a literal %20 in it would read back as a space.
TEST(TrashInfo, EscapesEveryByteThatIsNotUnreservedOrASlash) {
    const struct {
        std::string path;
        std::string escaped;
    } cases[] = {
        {"/home/me/report-1_final.v2~", "/home/me/report-1_final.v2~"},
        {"/home/me/two words", "/home/me/two%20words"},
        {"/home/me/line\nbreak", "/home/me/line%0Abreak"},
        {"/home/me/caf\xC3\xA9", "/home/me/caf%C3%A9"},
        {"/home/me/bad\xFF", "/home/me/bad%FF"},
        {"/home/me/100%&#?", "/home/me/100%25%26%23%3F"},
    };
    for (const auto& example : cases) EXPECT_EQ(Trash::escapedPath(example.path), example.escaped) << example.path;
}

TEST(TrashInfo, NamesThePathAndTheLocalDeletionTime) {
    // The deletion time is the local time of whoever trashed the item, without a zone.
    const struct {
        // In a POSIX TZ string the offset is what is added to local time to get UTC, so zones east
        // of Greenwich carry a minus sign. With -12:45, 06:07:08 UTC becomes 18:52:08; with 10 it
        // goes back ten hours, past midnight, to 20:07:08 on the 4th.
        const char* zone;
        const char* deletionDate;
    } cases[] = {
        {"UTC0", "2024-03-05T06:07:08"},
        {"<+1245>-12:45", "2024-03-05T18:52:08"}, // the Chatham Islands' standard time (their winter)
        {"<-0330>3:30", "2024-03-05T02:37:08"},   // Newfoundland in March
        {"<-10>10", "2024-03-04T20:07:08"},       // the day before
    };
    for (const auto& row : cases) {
        const testing::ScopedTimeZone zone(row.zone);
        EXPECT_EQ(Trash::infoContents("/home/me/a b", deletionDate),
                  std::string("[Trash Info]\nPath=/home/me/a%20b\nDeletionDate=") + row.deletionDate + "\n")
            << row.zone;
    }
}

TEST(HomeTrash, MovesAnItemAndRecordsWhereItWas) {
    HomeTrash home;
    home.temporary.makeFolder("items");
    home.temporary.writeFile("items/report.txt", "contents");

    // Nothing has made the data folder yet, so this first move also has to create the Trash with
    // its files and info folders.
    auto trashed = home.trash.moveToTrash(home.temporary / "items/report.txt", deletionDate);
    ASSERT_TRUE(trashed) << trashed.error().description();
    EXPECT_EQ(trashed->path(), home.files() + "/report.txt");
    EXPECT_FALSE(exists(home.temporary / "items/report.txt"));
    EXPECT_EQ(testing::readFile(home.files() + "/report.txt"), "contents");
    EXPECT_EQ(testing::readFile(home.info() + "/report.txt.trashinfo"),
              Trash::infoContents(home.temporary / "items/report.txt", deletionDate));
    // Info files tell where the person's items were, so the info folder has to be closed to group
    // and others.
    struct stat info{};
    ASSERT_EQ(stat(home.info().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(HomeTrash, GivesNamesakesNamesOfTheirOwn) {
    HomeTrash home;
    for (const char* folder : {"one", "two", "three"}) {
        home.temporary.makeFolder(folder);
        home.temporary.writeFile(std::string(folder) + "/notes.txt", folder);
    }
    // A file left in the Trash without its info file also takes a name.
    home.temporary.makeFolder("data");
    home.temporary.makeFolder("data/Trash");
    home.temporary.makeFolder("data/Trash/files");
    // The first file takes notes.txt. The second finds that name used and the stray at
    // notes.txt.2, so it gets notes.txt.3, and the third gets notes.txt.4. A search of the info
    // folder alone would take notes.txt.2 for free and then meet the stray.
    home.temporary.writeFile("data/Trash/files/notes.txt.2", "stray");

    for (const char* folder : {"one", "two", "three"}) {
        auto trashed = home.trash.moveToTrash(home.temporary / (std::string(folder) + "/notes.txt"), deletionDate);
        ASSERT_TRUE(trashed) << trashed.error().description();
    }
    EXPECT_EQ(testing::readFile(home.files() + "/notes.txt"), "one");
    EXPECT_EQ(testing::readFile(home.files() + "/notes.txt.2"), "stray");
    EXPECT_EQ(testing::readFile(home.files() + "/notes.txt.3"), "two");
    EXPECT_EQ(testing::readFile(home.files() + "/notes.txt.4"), "three");
    EXPECT_EQ(namesIn(home.info()),
              (std::vector<std::string>{"notes.txt.3.trashinfo", "notes.txt.4.trashinfo", "notes.txt.trashinfo"}));
    EXPECT_EQ(testing::readFile(home.info() + "/notes.txt.4.trashinfo"),
              Trash::infoContents(home.temporary / "three/notes.txt", deletionDate));
}

TEST(HomeTrash, NeverWritesThroughALinkPlantedInTheTrash) {
    HomeTrash home;
    home.temporary.makeFolder("data");
    home.temporary.makeFolder("data/Trash");
    home.temporary.makeFolder("data/Trash/info");
    home.temporary.writeFile("victim", "untouched");
    // An info file opened for plain writing at this name would follow the link and overwrite
    // victim. The name has to count as taken instead, which sends the item on to notes.txt.2.
    ASSERT_EQ(symlink((home.temporary / "victim").c_str(), (home.info() + "/notes.txt.trashinfo").c_str()), 0);
    home.temporary.writeFile("notes.txt", "notes");

    auto trashed = home.trash.moveToTrash(home.temporary / "notes.txt", deletionDate);
    ASSERT_TRUE(trashed) << trashed.error().description();
    EXPECT_EQ(trashed->lastPathComponent(), "notes.txt.2");
    EXPECT_EQ(testing::readFile(home.temporary / "victim"), "untouched");

    // A link in place of the files folder is refused rather than followed.
    HomeTrash planted;
    planted.temporary.makeFolder("data");
    planted.temporary.makeFolder("data/Trash");
    planted.temporary.makeFolder("elsewhere");
    ASSERT_EQ(symlink((planted.temporary / "elsewhere").c_str(), planted.files().c_str()), 0);
    planted.temporary.writeFile("notes.txt", "notes");
    const auto refused = planted.trash.moveToTrash(planted.temporary / "notes.txt", deletionDate);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().description().find("is a link"), std::string::npos) << refused.error().description();
    EXPECT_EQ(testing::readFile(planted.temporary / "notes.txt"), "notes");
    EXPECT_EQ(namesIn(planted.temporary / "elsewhere"), std::vector<std::string>{});
}

// The disk space a scan counts for a file at `path` (no other hard links).
int64_t countedSize(const std::string& path) {
    // st_blocks counts units of 512 bytes whatever the block size of the file system, so 8 blocks
    // count as 4096 bytes. The check is an EXPECT because ASSERT needs a function that returns
    // void; if lstat fails, the zeroed status gives 0.
    struct stat status{};
    EXPECT_EQ(lstat(path.c_str(), &status), 0);
    return static_cast<int64_t>(status.st_blocks) * 512;
}

// An item replaced or changed since the scan saw it (another kind, another size, or recreated
// under the same name) stays where it is, and no info file is left behind.
TEST(HomeTrash, LeavesAnItemThatIsNoLongerTheOneExpected) {
    HomeTrash home;
    home.temporary.writeFile("notes.txt", "notes");
    struct statx status{};
    // Not every file system records a creation time, and stx_mask tells whether this one did.
    // Without it a wrong creation time can't be noticed, so the third row then expects the item to
    // move.
    ASSERT_EQ(statx(AT_FDCWD, (home.temporary / "notes.txt").c_str(), 0, STATX_BTIME, &status), 0);
    const bool hasBirthTime = status.stx_mask & STATX_BTIME;
    // The nanoseconds are dropped, yet the last row has to match with this value, so creation
    // times are compared no finer than by the second.
    const auto born = std::chrono::system_clock::time_point(std::chrono::seconds(status.stx_btime.tv_sec));
    const int64_t counted = countedSize(home.temporary / "notes.txt");
    // The fields of an expectation are, in order, whether a folder is expected, the counted size,
    // the creation time and the identity; one left empty is not held against the item. The first
    // three rows get one field wrong apiece, so a refusal can be put down to that field.
    const struct {
        const char* name;
        TrashExpectation expected;
        bool moves;
    } cases[] = {
        {"a folder was expected", {true, std::nullopt, std::nullopt, std::nullopt}, false},
        {"another size counted", {false, counted + 4096, born, std::nullopt}, false},
        {"another creation time", {false, std::nullopt, born - std::chrono::hours(24), std::nullopt}, !hasBirthTime},
        {"the same file", {false, counted, born, std::nullopt}, true},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        auto trashed = home.trash.moveToTrash(home.temporary / "notes.txt", deletionDate, example.expected);
        EXPECT_EQ(trashed.hasValue(), example.moves);
        // The file is in the Trash now, so later rows would have nothing to work on. Without
        // creation times the loop ends at the third row, otherwise at the last.
        if (example.moves) break;
        EXPECT_NE(trashed.error().description().find("changed since the scan"), std::string::npos)
            << trashed.error().description();
        EXPECT_EQ(testing::readFile(home.temporary / "notes.txt"), "notes");
        EXPECT_EQ(namesIn(home.info()), std::vector<std::string>{});
    }
    EXPECT_FALSE(exists(home.temporary / "notes.txt"));
}

// The last look before the rename holds the item to everything the first one did: an item
// replaced or changed after the first check, while the Trash was made ready, stays where it is.
TEST(HomeTrash, TheLastCheckBeforeTheRenameCounts) {
    // Large enough to need disk blocks beyond those that hold notes. A short append could fit in a
    // block already counted and leave the counted size as it was.
    const std::string grown(65536, 'x');
    const struct {
        const char* name;
        bool confirmed; // the person's confirmation carries the item's identity
        std::function<void(const std::string& item)> meanwhile;
        std::string left; // what stays at the name; empty: the item moved
    } cases[] = {
        {"another file renamed over it", true,
         [](const std::string& item) {
             std::ofstream(item + ".other") << "other";
             ASSERT_EQ(::rename((item + ".other").c_str(), item.c_str()), 0);
         },
         "other"},
        {"the same file, grown", true, [&](const std::string& item) { std::ofstream(item, std::ios::app) << grown; },
         "notes" + grown},
        {"the same file, grown past what the scan counted", false,
         [&](const std::string& item) { std::ofstream(item, std::ios::app) << grown; }, "notes" + grown},
        {"the same file, untouched", true, [](const std::string&) {}, ""},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        HomeTrash home;
        home.temporary.writeFile("notes.txt", "notes");
        const std::string item = home.temporary / "notes.txt";
        TrashExpectation expected{false, countedSize(item), std::nullopt, std::nullopt};
        // Without an identity the size is what has to catch the change, which is what the third
        // row tries. The identity is read before the move, while the file is still the one
        // confirmed.
        if (example.confirmed) expected.identity = Trash::identity(item).value();
        int calls = 0;
        home.trash.setBeforeFinalCheck([&] {
            ++calls;
            example.meanwhile(item);
        });
        auto trashed = home.trash.moveToTrash(item, deletionDate, expected);
        // Without this count the untouched row would pass even if the hook had not been called,
        // and the other rows would not show when their change took place.
        EXPECT_EQ(calls, 1);
        if (example.left.empty()) {
            ASSERT_TRUE(trashed) << trashed.error().description();
            EXPECT_EQ(testing::readFile(home.files() + "/notes.txt"), "notes");
            continue;
        }
        ASSERT_FALSE(trashed);
        EXPECT_EQ(trashed.error().code, ESTALE);
        EXPECT_EQ(testing::readFile(item), example.left);
        // The Trash has been made ready by the time of the last check, so a refusal there has to
        // leave no info file and no item in it.
        EXPECT_EQ(namesIn(home.info()), std::vector<std::string>{});
        EXPECT_EQ(namesIn(home.files()), std::vector<std::string>{});
    }
}

// What the person confirmed is what moves: another file renamed over the name after the
// confirmation was raised stays where it is, whatever second it was made in.
TEST(HomeTrash, MovesOnlyTheItemThePersonConfirmed) {
    HomeTrash home;
    const std::string victim = home.temporary / "victim.bin";
    // Puts a fresh victim.bin in place and expects its identity, with no size or creation time to
    // help. It runs once per row, because the row before may have replaced, grown or removed the
    // file.
    const auto confirm = [&](const std::string& contents) {
        home.temporary.writeFile("victim.bin", contents);
        auto identity = Trash::identity(victim);
        EXPECT_TRUE(identity) << identity.error().description();
        return TrashExpectation{false, std::nullopt, std::nullopt, identity.value()};
    };
    const struct {
        const char* name;
        std::function<void()> meanwhile;
        std::string left; // what stays at the name; empty: the item moved
    } cases[] = {
        {"another file renamed over it",
         [&] {
             // Made while victim.bin still exists, so the two files can't share an inode number.
             // If the first were deleted beforehand, its number could be used again.
             home.temporary.writeFile("other.bin", "other");
             ASSERT_EQ(::rename((home.temporary / "other.bin").c_str(), victim.c_str()), 0);
         },
         "other"},
        {"a folder in its place",
         [&] {
             ASSERT_EQ(::unlink(victim.c_str()), 0);
             home.temporary.makeFolder("victim.bin");
         },
         "folder"},
        {"the same file, grown", [&] { std::ofstream(victim, std::ios::app) << " and more"; }, "victim and more"},
        {"the same file", [] {}, ""},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        const TrashExpectation expected = confirm("victim");
        example.meanwhile();
        // The grown row keeps the same file under the same name and is still refused, so an
        // identity has to change when the file is written to, not just when another file takes its
        // place.
        auto trashed = home.trash.moveToTrash(victim, deletionDate, expected);
        if (example.left.empty()) {
            ASSERT_TRUE(trashed) << trashed.error().description();
            EXPECT_EQ(testing::readFile(home.files() + "/victim.bin"), "victim");
            continue;
        }
        ASSERT_FALSE(trashed);
        EXPECT_EQ(trashed.error().code, ESTALE);
        // Here folder marks the row and is not contents to compare. rmdir proves that an empty
        // folder is still at the name, and frees the name for the file that the next row writes.
        if (example.left == "folder") {
            ASSERT_EQ(::rmdir(victim.c_str()), 0);
        } else {
            EXPECT_EQ(testing::readFile(victim), example.left);
        }
        EXPECT_EQ(namesIn(home.info()), std::vector<std::string>{});
    }
    EXPECT_EQ(Trash::identity(home.temporary / "vanished.bin").error().code, ENOENT);
}

// A Trash folder that can't be used is named as the cause: the item is there and stays.
TEST(HomeTrash, BlamesTheTrashFolderNotTheItem) {
    const struct {
        const char* name;
        std::function<void(const HomeTrash&)> prepare;
        // The user whose Trash it is. One more than the effective user makes the folders this
        // process creates someone else's, with no need for a second account.
        uid_t user;
        std::string says;
    } cases[] = {
        {"a link to nowhere",
         [](const HomeTrash& home) {
             home.temporary.makeFolder("data");
             ASSERT_EQ(symlink((home.temporary / "nowhere").c_str(), (home.temporary / "data/Trash").c_str()), 0);
         },
         geteuid(), "because a folder of the Trash is a link, which Ormivale does not follow."},
        {"a file in its place",
         [](const HomeTrash& home) {
             home.temporary.makeFolder("data");
             home.temporary.writeFile("data/Trash", "");
         },
         geteuid(), "because Ormivale can\u2019t use the Trash folder \u201C"},
        {"another user's folders", [](const HomeTrash&) {}, geteuid() + 1,
         "because Ormivale can\u2019t use the Trash folder \u201C"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        HomeTrash home;
        example.prepare(home);
        home.temporary.writeFile("notes.txt", "notes");
        const Trash trash(Trash::Where{home.temporary / "data", example.user});
        auto trashed = trash.moveToTrash(home.temporary / "notes.txt", deletionDate);
        ASSERT_FALSE(trashed);
        const std::string description = trashed.error().description();
        EXPECT_NE(description.find(example.says), std::string::npos) << description;
        // Following a link to nowhere gives ENOENT, the same code as a missing item, so the code
        // alone could lead to the wrong sentence. These two checks rule out the wordings that
        // blame the item.
        EXPECT_EQ(description.find("no longer exists"), std::string::npos) << description;
        EXPECT_EQ(description.find("permission to move it"), std::string::npos) << description;
        EXPECT_EQ(testing::readFile(home.temporary / "notes.txt"), "notes");
    }
}

TEST(HomeTrash, KeepsTheExactBytesOfAnAwkwardName) {
    HomeTrash home;
    const std::string name = "line\nbreak \xFF\xFE.txt";
    home.temporary.writeFile(name, "x");

    auto trashed = home.trash.moveToTrash(home.temporary / name, deletionDate);
    ASSERT_TRUE(trashed) << trashed.error().description();
    EXPECT_EQ(testing::readFile(home.files() + "/" + name), "x");
    // The names in the Trash keep their raw bytes, while the info file escapes them; a line break
    // written as it is would split the Path line in two. The line break at the end of the search
    // shows that the path stops right after the extension.
    EXPECT_NE(testing::readFile(home.info() + "/" + name + ".trashinfo").find("break%20%FF%FE.txt\n"), std::string::npos);
}

TEST(HomeTrash, ShortensANameThatWouldNotFitWithItsInfoExtension) {
    HomeTrash home;
    // 255 bytes is the longest name that common Linux file systems take. The info file adds the 10
    // bytes of .trashinfo, which leaves 245, and the item takes the same shortened name so that
    // the two stay paired. Path still records the full name.
    const std::string name(255, 'n');
    home.temporary.writeFile(name, "long");

    auto trashed = home.trash.moveToTrash(home.temporary / name, deletionDate);
    ASSERT_TRUE(trashed) << trashed.error().description();
    EXPECT_EQ(trashed->lastPathComponent(), std::string(245, 'n'));
    EXPECT_EQ(testing::readFile(home.info() + "/" + std::string(245, 'n') + ".trashinfo"),
              Trash::infoContents(home.temporary / name, deletionDate));
}

// 85 euro signs are 255 bytes: the name in the Trash ends before a whole character.
TEST(HomeTrash, ShortensALongNameBeforeACharacterNeverInsideIt) {
    HomeTrash home;
    std::string name;
    for (int i = 0; i < 85; ++i) name += "\u20AC";
    home.temporary.writeFile(name, "euros");
    std::string shortened;
    // A euro sign is three bytes in UTF-8. Of the 245 bytes that fit beside .trashinfo, 81 signs
    // use 243; an 82nd would end at 246, so a cut at 245 would split it.
    for (int i = 0; i < 81; ++i) shortened += "\u20AC";

    auto trashed = home.trash.moveToTrash(home.temporary / name, deletionDate);
    ASSERT_TRUE(trashed) << trashed.error().description();
    EXPECT_EQ(trashed->lastPathComponent(), shortened);
    EXPECT_EQ(namesIn(home.info()), std::vector<std::string>{shortened + ".trashinfo"});
    EXPECT_EQ(testing::readFile(home.files() + "/" + shortened), "euros");
}

TEST(HomeTrash, TrashesALinkAsTheLinkAndLeavesItsTargetAlone) {
    HomeTrash home;
    home.temporary.makeFolder("target");
    home.temporary.writeFile("target/kept.txt", "kept");
    ASSERT_EQ(symlink((home.temporary / "target").c_str(), (home.temporary / "link").c_str()), 0);
    // A link in the folder part of the path is followed: only the item itself is not.
    ASSERT_EQ(symlink((home.temporary / "target").c_str(), (home.temporary / "through").c_str()), 0);

    auto trashed = home.trash.moveToTrash(home.temporary / "link", deletionDate);
    ASSERT_TRUE(trashed) << trashed.error().description();
    struct stat status{};
    ASSERT_EQ(lstat((home.files() + "/link").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(testing::readFile(home.temporary / "target/kept.txt"), "kept");

    // This takes kept.txt out of target, so it has to come after the check that trashing the link
    // left that file alone. The info file records the resolved path, target/kept.txt, not the
    // through/kept.txt that was asked for.
    auto inner = home.trash.moveToTrash(home.temporary / "through/kept.txt", deletionDate);
    ASSERT_TRUE(inner) << inner.error().description();
    EXPECT_FALSE(exists(home.temporary / "target/kept.txt"));
    EXPECT_EQ(testing::readFile(home.info() + "/kept.txt.trashinfo"),
              Trash::infoContents(home.temporary / "target/kept.txt", deletionDate));
}

TEST(HomeTrash, MovesAFolderWhole) {
    HomeTrash home;
    home.temporary.makeFolder("album");
    home.temporary.makeFolder("album/inner");
    home.temporary.writeFile("album/inner/photo.jpg", "jpeg");

    // The trailing slash must not turn into an empty name: the item is still album in the Trash,
    // and the returned path says that it is a folder.
    auto trashed = home.trash.moveToTrash(home.temporary / "album/", deletionDate);
    ASSERT_TRUE(trashed) << trashed.error().description();
    EXPECT_TRUE(trashed->hasDirectoryPath());
    EXPECT_EQ(testing::readFile(home.files() + "/album/inner/photo.jpg"), "jpeg");
    EXPECT_FALSE(exists(home.temporary / "album"));
}

TEST(HomeTrash, RefusesWhatItCannotTrashAndLeavesNoInfoFile) {
    HomeTrash home;
    home.temporary.makeFolder("data");
    home.temporary.makeFolder("data/Trash");
    home.temporary.makeFolder("data/Trash/info");
    // The long name has 244 letters and is shown as its first 30, an ellipsis and its last 29, 60
    // characters together. The code follows the cause: ENOENT where the item or its folder is
    // missing, EINVAL for a path that isn't absolute and for a folder that would go inside itself.
    const struct {
        std::string path;
        int code;
        std::string says;
    } cases[] = {
        {home.temporary / "vanished.txt", ENOENT, "\u201Cvanished.txt\u201D couldn\u2019t be moved to the Trash because it no longer exists."},
        {home.temporary / "gone/vanished.txt", ENOENT, "no longer exists"},
        // A long name is cut in its middle, so that the alert lays the sentence out whole.
        {home.temporary / (std::string(122, 'a') + std::string(122, 'z')), ENOENT,
         "\u201C" + std::string(30, 'a') + "\u2026" + std::string(29, 'z') +
             "\u201D couldn\u2019t be moved to the Trash because it no longer exists."},
        {"relative/path.txt", EINVAL, "couldn\u2019t be moved to the Trash"},
        // The Trash cannot go into itself.
        {home.temporary / "data", EINVAL, "\u201Cdata\u201D couldn\u2019t be moved to the Trash"},
    };
    for (const auto& example : cases) {
        auto trashed = home.trash.moveToTrash(example.path, deletionDate);
        ASSERT_FALSE(trashed) << example.path;
        EXPECT_EQ(trashed.error().code, example.code) << example.path;
        EXPECT_NE(trashed.error().description().find(example.says), std::string::npos)
            << example.path << ": " << trashed.error().description();
        EXPECT_EQ(namesIn(home.info()), std::vector<std::string>{}) << example.path;
    }
    EXPECT_TRUE(exists(home.temporary / "data/Trash/info"));
}



// A full quota is the person's own to free, which the sentence says as a save's does; the item
// stays where it was, and no info file is left.
TEST(HomeTrash, AFullQuotaSaysSo) {
    HomeTrash home;
    home.temporary.writeFile("notes.txt", "notes");
    // The failing rename stays in force for the process that asks for it, so it is confined to a
    // child. The child answers by exit status: 0 for the expected error, 1 for anything else, and
    // 77 if the call can't be made to fail, which skips the test.
    const pid_t child = ::fork();
    if (child == 0) {
        // Every rename answers as a full disk quota does.
        if (!testing::failSystemCallsFromNowOn({SYS_renameat2}, EDQUOT)) _exit(77);
        const auto trashed = home.trash.moveToTrash(home.temporary / "notes.txt", deletionDate);
        // An EXPECT here would be recorded in the child's copy of the test framework and lost.
        // _exit ends the child at once, without running exit handlers or flushing output buffers
        // copied from the parent.
        _exit(!trashed && trashed.error().code == EDQUOT &&
                      trashed.error().description() ==
                          "\u201Cnotes.txt\u201D couldn\u2019t be moved to the Trash because your disk quota is full."
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "this system has no system-call filters";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The fork separates memory but not files, so the parent can check what the child's refused
    // move left behind.
    EXPECT_EQ(testing::readFile(home.temporary / "notes.txt"), "notes");
    EXPECT_EQ(namesIn(home.info()), std::vector<std::string>{});
}

TEST(VolumeTrash, UsesTheVolumesOwnTrashNeverACopy) {
    TemporaryFolder temporary;
    temporary.makeFolder("volume");
    temporary.makeFolder("elsewhere");
    const std::string volume = temporary / "volume";
    const Trash trash(Trash::Where{temporary / "data", geteuid()});
    const std::string user = std::to_string(geteuid());

    PrivateMounts::expectPassed(PrivateMounts::run([&]() -> int {
        if (!PrivateMounts::mountMemoryVolume(volume, 1024)) return PrivateMounts::unavailable;
        // Without a shared Trash folder: the user's own, made on first use.
        REQUIRE_IN_CHILD(mkdir((volume + "/docs").c_str(), 0755) == 0);
        REQUIRE_IN_CHILD(std::ofstream(volume + "/docs/a.txt") << "a");
        auto first = trash.moveToTrash(volume + "/docs/a.txt", deletionDate);
        REQUIRE_IN_CHILD(first.hasValue());
        REQUIRE_IN_CHILD(first->path() == volume + "/.Trash-" + user + "/files/a.txt");
        // On a volume the path is recorded relative to the volume's top folder, so it stays right
        // if the volume is mounted elsewhere. The home Trash records absolute paths.
        REQUIRE_IN_CHILD(testing::readFile(volume + "/.Trash-" + user + "/info/a.txt.trashinfo") ==
                Trash::infoContents("docs/a.txt", deletionDate));
        REQUIRE_IN_CHILD(!exists(temporary / "data/Trash"));

        // A shared Trash folder that is a link is never used.
        REQUIRE_IN_CHILD(symlink((temporary / "elsewhere").c_str(), (volume + "/.Trash").c_str()) == 0);
        REQUIRE_IN_CHILD(std::ofstream(volume + "/b.txt") << "b");
        auto second = trash.moveToTrash(volume + "/b.txt", deletionDate);
        REQUIRE_IN_CHILD(second.hasValue());
        REQUIRE_IN_CHILD(second->path() == volume + "/.Trash-" + user + "/files/b.txt");
        REQUIRE_IN_CHILD(namesIn(temporary / "elsewhere").empty());

        // A shared sticky Trash folder holds a folder per user.
        REQUIRE_IN_CHILD(unlink((volume + "/.Trash").c_str()) == 0);
        REQUIRE_IN_CHILD(mkdir((volume + "/.Trash").c_str(), 01777) == 0);
        // mkdir takes the umask's bits away from the mode it is given, so chmod sets it again in
        // full. Write permission for everyone lets users make their own folder inside, and the
        // sticky bit, 01000, keeps them from removing one another's.
        REQUIRE_IN_CHILD(chmod((volume + "/.Trash").c_str(), 01777) == 0);
        REQUIRE_IN_CHILD(std::ofstream(volume + "/c.txt") << "c");
        auto third = trash.moveToTrash(volume + "/c.txt", deletionDate);
        REQUIRE_IN_CHILD(third.hasValue());
        REQUIRE_IN_CHILD(third->path() == volume + "/.Trash/" + user + "/files/c.txt");
        REQUIRE_IN_CHILD(testing::readFile(volume + "/.Trash/" + user + "/info/c.txt.trashinfo") ==
                Trash::infoContents("c.txt", deletionDate));
        return 0;
    }));
}

// A volume whose Trash can't be had (here: its user's folder belongs to someone else) says so,
// rather than blaming the person's permission to move the item.
TEST(VolumeTrash, AVolumeWithNoUsableTrashSaysSo) {
    TemporaryFolder temporary;
    temporary.makeFolder("volume");
    const std::string volume = temporary / "volume";
    const Trash trash(Trash::Where{temporary / "data", geteuid() + 1});

    PrivateMounts::expectPassed(PrivateMounts::run([&]() -> int {
        if (!PrivateMounts::mountMemoryVolume(volume, 64)) return PrivateMounts::unavailable;
        REQUIRE_IN_CHILD(std::ofstream(volume + "/kept.txt") << "kept");
        auto trashed = trash.moveToTrash(volume + "/kept.txt", deletionDate);
        REQUIRE_IN_CHILD(!trashed.hasValue());
        // EXDEV is what a rename between file systems gives: the home Trash lies outside this
        // volume, and the item is not copied there instead.
        REQUIRE_IN_CHILD(trashed.error().code == EXDEV);
        REQUIRE_IN_CHILD(trashed.error().description() ==
                         "\u201Ckept.txt\u201D couldn\u2019t be moved to the Trash because its volume has no Trash that "
                         "Ormivale can use. Nothing was deleted.");
        REQUIRE_IN_CHILD(testing::readFile(volume + "/kept.txt") == "kept");
        return 0;
    }));
}

TEST(VolumeTrash, AReadOnlyVolumeKeepsItsItems) {
    TemporaryFolder temporary;
    temporary.makeFolder("volume");
    const std::string volume = temporary / "volume";
    const Trash trash(Trash::Where{temporary / "data", geteuid()});

    PrivateMounts::expectPassed(PrivateMounts::run([&]() -> int {
        if (!PrivateMounts::mountMemoryVolume(volume, 64)) return PrivateMounts::unavailable;
        REQUIRE_IN_CHILD(std::ofstream(volume + "/kept.txt") << "kept");
        // The file had to be written before this. A remount changes the flags of the mount that is
        // already there, so the source and type can be null.
        REQUIRE_IN_CHILD(mount(nullptr, volume.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);
        auto trashed = trash.moveToTrash(volume + "/kept.txt", deletionDate);
        REQUIRE_IN_CHILD(!trashed.hasValue());
        REQUIRE_IN_CHILD(trashed.error().code == EROFS);
        REQUIRE_IN_CHILD(trashed.error().description().find("because its volume is read-only") != std::string::npos);
        REQUIRE_IN_CHILD(testing::readFile(volume + "/kept.txt") == "kept");
        return 0;
    }));
}

TEST(VolumeTrash, AFullDiskLeavesTheItemWhereItWasAndNoInfoFile) {
    TemporaryFolder temporary;
    temporary.makeFolder("volume");
    const std::string volume = temporary / "volume";
    const Trash trash(Trash::Where{temporary / "data", geteuid()});
    const std::string user = std::to_string(geteuid());

    PrivateMounts::expectPassed(PrivateMounts::run([&]() -> int {
        if (!PrivateMounts::mountMemoryVolume(volume, 64)) return PrivateMounts::unavailable;
        REQUIRE_IN_CHILD(std::ofstream(volume + "/kept.txt") << "kept");
        // The Trash folders are made while there is still room. What is left to fail for want of
        // space is then the move itself, with its info file.
        REQUIRE_IN_CHILD(mkdir((volume + "/.Trash-" + user).c_str(), 0700) == 0);
        REQUIRE_IN_CHILD(mkdir((volume + "/.Trash-" + user + "/info").c_str(), 0700) == 0);
        REQUIRE_IN_CHILD(mkdir((volume + "/.Trash-" + user + "/files").c_str(), 0700) == 0);
        {
            // Fill the volume to its last byte.
            const int filler = open((volume + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
            REQUIRE_IN_CHILD(filler >= 0);
            const std::string block(4096, 'f');
            // A write that reaches the end of the space may store part of the block and return a
            // positive count, so the loop goes on until nothing more is stored.
            while (write(filler, block.data(), block.size()) > 0) {
            }
            close(filler);
        }
        auto trashed = trash.moveToTrash(volume + "/kept.txt", deletionDate);
        REQUIRE_IN_CHILD(!trashed.hasValue());
        REQUIRE_IN_CHILD(trashed.error().code == ENOSPC);
        REQUIRE_IN_CHILD(trashed.error().description().find("because the disk is full") != std::string::npos);
        REQUIRE_IN_CHILD(testing::readFile(volume + "/kept.txt") == "kept");
        // The filler lies at the top of the volume, so both folders should list nothing: an info
        // file that was begun has to be gone again.
        REQUIRE_IN_CHILD(namesIn(volume + "/.Trash-" + user + "/info").empty());
        REQUIRE_IN_CHILD(namesIn(volume + "/.Trash-" + user + "/files").empty());
        return 0;
    }));
}

} // namespace
} // namespace ormivale
