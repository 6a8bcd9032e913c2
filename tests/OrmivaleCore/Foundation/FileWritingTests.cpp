#include "OrmivaleCore/Foundation/FileDescriptor.hpp"
#include "OrmivaleCore/Foundation/Sanitizers.hpp"
#include "OrmivaleCore/Foundation/FileWriting.hpp"
#include "OrmivaleCore/Foundation/StagingFolder.hpp"
#include "OrmivaleCore/SavedScans/SavedScanFile.hpp"

#include "../SavedScans/SampleRecords.hpp"
#include "Support/FailingSystemCalls.hpp"
#include "Support/PassThroughVolume.hpp"
#include "Support/PrivateMounts.hpp"
#include "Support/StoppedSave.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

// --- Fixtures: one kind of entry each, at `path` ---

bool makeSocket(const std::string& path) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (descriptor < 0 || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const bool bound = ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(descriptor);
    return bound;
}

// A character device with the numbers of /dev/null, so that nothing is lost should it be
// written; only a privileged process may make one.
bool makeNullDevice(const std::string& path) { return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }

// What lstat sees, to tell that an entry was left as it was.
struct Entry {
    ino_t inode = 0;
    mode_t mode = 0;
    std::string linkTarget;
    bool operator==(const Entry&) const = default;
};

std::optional<Entry> entryAt(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    Entry entry{status.st_ino, status.st_mode, {}};
    if (S_ISLNK(status.st_mode)) {
        char buffer[4096];
        const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
        if (length > 0) entry.linkTarget.assign(buffer, size_t(length));
    }
    return entry;
}

// A user id without a name on this machine, so that a sentence names it by its number; only
// root may give a file to it.
uid_t anotherUser() {
    static const uid_t unnamed = [] {
        uid_t candidate = 54321;
        while (::getpwuid(candidate) != nullptr) ++candidate;
        return candidate;
    }();
    return unnamed;
}

// How a sentence names that user.
std::string anotherUserWords() { return "another user (user ID " + std::to_string(anotherUser()) + ")"; }

bool isRoot() { return ::geteuid() == 0; }

// The two savers that replace what a person named: bytes (a disk portrait) and a saved scan.
struct Saver {
    const char* name;
    std::function<std::optional<std::string>(const std::string& path)> save; // the error, if any
    std::function<bool(const std::string& path)> holdsNewFile;
};

const Saver savers[] = {
    {"bytes",
     [](const std::string& path) -> std::optional<std::string> {
         auto written = writeFileReplacing(path, "new contents");
         if (written) return std::nullopt;
         return written.error().description();
     },
     [](const std::string& path) { return testing::readFile(path) == "new contents"; }},
    {"saved scan",
     [](const std::string& path) -> std::optional<std::string> {
         SavedScanFile::Facts facts;
         facts.rootURL = URL::fileURL("/home/ada/root", true);
         const FileRecords records = testing::smallRecords();
         const std::vector<uint8_t> kinds(records.count(), 1);
         auto written = SavedScanFile::write(URL::fileURL(path), facts, records, {kinds, {}, {}});
         if (written) return std::nullopt;
         return written.error().description();
     },
     [](const std::string& path) { return SavedScanFile::read(URL::fileURL(path)).hasValue(); }},
};

TEST(FileWriting, ASaveReplacesOnlyARegularFile) {
    using Make = std::function<bool(const TemporaryFolder&)>;
    struct Case {
        const char* destination;
        // Makes what stands in the folder; false when this process may not make it.
        Make make;
        // The name the save is given.
        const char* named;
        // None when the save succeeds, else the words of its refusal.
        std::optional<std::string> refusal;
        // Where a save that succeeds puts the new file.
        const char* written = "dest";
    };
    const auto linkTo = [](const char* target, const char* name) {
        return [target, name](const TemporaryFolder& f) { return ::symlink(target, (f / name).c_str()) == 0; };
    };
    const auto withLink = [linkTo](Make make) {
        return [make, link = linkTo("dest", "link")](const TemporaryFolder& f) { return make(f) && link(f); };
    };
    const Make fifo = [](const TemporaryFolder& f) { return ::mkfifo((f / "dest").c_str(), 0600) == 0; };
    const Make socket = [](const TemporaryFolder& f) { return makeSocket(f / "dest"); };
    const Make device = [](const TemporaryFolder& f) { return makeNullDevice(f / "dest"); };
    const Make folder = [](const TemporaryFolder& f) {
        f.makeFolder("dest");
        f.writeFile("dest/inside", "kept");
        return true;
    };
    const Make file = [](const TemporaryFolder& f) {
        f.writeFile("dest", "old contents");
        return true;
    };
    // The temporary folder made shared like /tmp (sticky, everyone may write), owned by
    // `folderOwner`, with the link "link" owned by `linkOwner`: only root may give them away.
    const auto shared = [](uid_t folderOwner, uid_t linkOwner, Make make, bool sticky = true) {
        return [=](const TemporaryFolder& f) {
            return make(f) && ::lchown((f / "link").c_str(), linkOwner, gid_t(-1)) == 0 &&
                   ::chmod(f.path().c_str(), sticky ? 01777 : 0777) == 0 &&
                   ::chown(f.path().c_str(), folderOwner, gid_t(-1)) == 0;
        };
    };
    // The folder "real" holding the file "dest", and the link "dir" to it owned by `linkOwner`,
    // in the temporary folder owned by `folderOwner`, made shared when `sharedFolder`.
    const auto linkedFolder = [](uid_t folderOwner, uid_t linkOwner, bool sharedFolder = true) {
        return [=](const TemporaryFolder& f) {
            f.makeFolder("real");
            f.writeFile("real/dest", "old contents");
            return ::symlink("real", (f / "dir").c_str()) == 0 &&
                   ::lchown((f / "dir").c_str(), linkOwner, gid_t(-1)) == 0 &&
                   ::chmod(f.path().c_str(), sharedFolder ? 01777 : 0700) == 0 &&
                   ::chown(f.path().c_str(), folderOwner, gid_t(-1)) == 0;
        };
    };
    // The file "dest" of `fileOwner` in the temporary folder of `folderOwner`, made shared.
    const auto sharedFile = [file](uid_t folderOwner, uid_t fileOwner) {
        return [=](const TemporaryFolder& f) {
            return file(f) && ::chown((f / "dest").c_str(), fileOwner, gid_t(-1)) == 0 &&
                   ::chmod((f / "dest").c_str(), 0666) == 0 && ::chmod(f.path().c_str(), 01777) == 0 &&
                   ::chown(f.path().c_str(), folderOwner, gid_t(-1)) == 0;
        };
    };
    const uid_t user = ::geteuid();
    const uid_t otherUser = anotherUser();
    const std::string sharedLink = "\u201Clink\u201D is a link that another user made in a shared folder";
    const Case cases[] = {
        {"nothing", [](const TemporaryFolder&) { return true; }, "dest", std::nullopt},
        {"a regular file", file, "dest", std::nullopt},
        {"a folder", folder, "dest", "\u201Cdest\u201D is a folder, not a file"},
        {"a named pipe", fifo, "dest", "\u201Cdest\u201D is a named pipe, not a file"},
        {"a socket", socket, "dest", "\u201Cdest\u201D is a socket, not a file"},
        {"a device", device, "dest", "\u201Cdest\u201D is a device, not a file"},
        // The link stays; the file it leads to is replaced.
        {"a link to a regular file", withLink(file), "link", std::nullopt},
        {"a link to a folder", withLink(folder), "link", "\u201Clink\u201D is a link to a folder, not to a file"},
        {"a link to a named pipe", withLink(fifo), "link", "\u201Clink\u201D is a link to a named pipe, not to a file"},
        {"a link to a socket", withLink(socket), "link", "\u201Clink\u201D is a link to a socket, not to a file"},
        {"a link to a device", withLink(device), "link", "\u201Clink\u201D is a link to a device, not to a file"},
        // The system's own device: refused before anything opens it (a save that went wrong
        // would replace only the link).
        {"a link to /dev/null", linkTo("/dev/null", "link"), "link", "\u201Clink\u201D is a link to a device, not to a file"},
        {"a link to a link to a named pipe",
         [fifo, linkTo](const TemporaryFolder& f) { return fifo(f) && linkTo("dest", "middle")(f) && linkTo("middle", "link")(f); },
         "link", "\u201Clink\u201D is a link to a named pipe, not to a file"},
        // A link that leads nowhere is only a name: the new file takes its place, and nothing
        // is made where it pointed.
        {"a link that leads nowhere", linkTo("missing", "dest"), "dest", std::nullopt},
        // In a shared folder a link is followed only where the system would follow it: another
        // user's link there could lead to any of the user's files, and is left as it is.
        {"another user's link to a file in a shared folder", shared(user, otherUser, withLink(file)), "link", sharedLink},
        {"another user's link that leads nowhere in a shared folder",
         shared(user, otherUser, linkTo("missing", "link")), "link", sharedLink},
        {"another user's link to a link in a shared folder",
         [=](const TemporaryFolder& f) {
             return shared(user, user, withLink(file))(f) && ::symlink("link", (f / "outer").c_str()) == 0 &&
                    ::lchown((f / "link").c_str(), otherUser, gid_t(-1)) == 0;
         },
         "outer", "\u201Couter\u201D leads to a link that another user made in a shared folder"},
        {"the user's own link in a shared folder", shared(otherUser, user, withLink(file)), "link", std::nullopt},
        {"the folder owner's link in a shared folder", shared(otherUser, otherUser, withLink(file)), "link", std::nullopt},
        {"another user's link in a folder that is not sticky", shared(user, otherUser, withLink(file), false), "link",
         std::nullopt},
        // The system follows the links among a path's folders unchecked where its own rule is off;
        // a save keeps the rule there too.
        {"another user's link to a folder in a shared folder", linkedFolder(user, otherUser), "dir/dest",
         "\u201Cdest\u201D leads to a link that another user made in a shared folder"},
        {"the user's own link to a folder in a shared folder", linkedFolder(otherUser, user), "dir/dest", std::nullopt,
         "real/dest"},
        {"another user's link to a folder in the user's own folder", linkedFolder(user, otherUser, false), "dir/dest",
         std::nullopt, "real/dest"},
        // Replacing it would give the new file to the file's owner.
        {"another user's file in a shared folder", sharedFile(user, otherUser), "dest",
         "\u201Cdest\u201D belongs to " + anotherUserWords() + " in a shared folder"},
        {"the shared folder owner's file", sharedFile(otherUser, otherUser), "dest", std::nullopt},
    };
    for (const Saver& saver : savers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(saver.name) + " over " + c.destination);
            TemporaryFolder temporary;
            if (!c.make(temporary)) {
                ASSERT_EQ(errno, EPERM) << std::strerror(errno);
                continue; // a device node needs privileges this run lacks
            }
            std::map<std::string, std::optional<Entry>> before;
            for (const std::string& name : testing::namesIn(temporary.path())) before[name] = entryAt(temporary / name);

            const auto error = saver.save(temporary / c.named);
            std::vector<std::string> names;
            for (const auto& entry : before) names.push_back(entry.first);
            if (c.refusal) {
                ASSERT_TRUE(error);
                EXPECT_NE(error->find(*c.refusal), std::string::npos) << *error;
                EXPECT_NE(error->find("so Ormivale didn\u2019t replace it"), std::string::npos) << *error;
                for (const auto& [name, entry] : before) EXPECT_EQ(entryAt(temporary / name), entry) << name;
                if (before.contains("dest") && S_ISDIR(before["dest"]->mode)) {
                    EXPECT_EQ(testing::readFile(temporary / "dest/inside"), "kept");
                }
                if (before.contains("dest") && S_ISREG(before["dest"]->mode)) {
                    EXPECT_EQ(testing::readFile(temporary / "dest"), "old contents");
                }
                if (before.contains("real")) {
                    EXPECT_EQ(testing::readFile(temporary / "real/dest"), "old contents");
                }
            } else {
                ASSERT_FALSE(error) << *error;
                // Through a link, the file it leads to holds the new contents and the link stays.
                EXPECT_TRUE(saver.holdsNewFile(temporary / c.written));
                struct stat status {};
                ASSERT_EQ(::lstat((temporary / c.written).c_str(), &status), 0);
                EXPECT_TRUE(S_ISREG(status.st_mode));
                for (const auto& [name, entry] : before) {
                    if (S_ISLNK(entry->mode) && name != c.written) {
                        EXPECT_EQ(entryAt(temporary / name), entry) << name;
                    }
                }
                if (before.empty()) names = {"dest"};
            }
            // Nothing else is left: no staging folder, nothing made where a link pointed.
            EXPECT_EQ(testing::namesIn(temporary.path()), names);
            if (before.contains("real")) {
                EXPECT_EQ(testing::namesIn(temporary / "real"), std::vector<std::string>{"dest"});
            }
        }
    }
}

// What stands at the name is looked at again at the move itself: something another program made
// there while the file was written is not replaced unless it is a file.
TEST(FileWriting, TheMoveLooksAgainAtWhatStandsThere) {
    struct Case {
        const char* meanwhile;
        std::function<bool(const std::string& path)> make;
        bool moves;
    };
    const Case cases[] = {
        {"nothing", [](const std::string&) { return true; }, true},
        {"a file", [](const std::string& p) { return ::close(::creat(p.c_str(), 0600)) == 0; }, true},
        {"a named pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, false},
        {"a folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; }, false},
        {"a socket", makeSocket, false},
        // Only root may give it away.
        {"another user's file in a shared folder",
         [](const std::string& p) {
             const std::string folder = p.substr(0, p.find_last_of('/'));
             return ::close(::creat(p.c_str(), 0666)) == 0 && ::chown(p.c_str(), anotherUser(), gid_t(-1)) == 0 &&
                    ::chmod(folder.c_str(), 01777) == 0;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        TemporaryFolder temporary;
        temporary.writeFile("staged", "new contents");
        const std::string target = temporary / "dest";
        ASSERT_EQ(fileToReplace(target).value(), target);
        if (!c.make(target)) {
            ASSERT_EQ(errno, EPERM) << std::strerror(errno);
            continue;
        }
        const auto before = entryAt(target);
        const FileDescriptor folder(::open(temporary.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(folder);
        const auto moved = moveIntoPlace(folder.get(), "staged", folder.get(), "dest", target, false);
        ASSERT_EQ(moved.hasValue(), c.moves);
        if (c.moves) {
            EXPECT_EQ(testing::readFile(target), "new contents");
        } else {
            EXPECT_EQ(moved.error().code, 0);
            EXPECT_EQ(entryAt(target), before);
            EXPECT_EQ(testing::readFile(temporary / "staged"), "new contents");
        }
    }
}

// A saved scan lists every name of the scanned tree: a file kept private stays private when
// saved over, whichever saver writes it.
TEST(FileWriting, AReplacedFileKeepsItsPermissionsOwnerAndGroup) {
    struct Case {
        const char* file;
        mode_t mode;
        // Given away first; only root may.
        std::optional<uid_t> owner;
        std::optional<gid_t> group;
    };
    const Case cases[] = {
        {"private", 0600, std::nullopt, std::nullopt},
        {"shared with its group", 0640, std::nullopt, std::nullopt},
        {"read by everyone", 0644, std::nullopt, std::nullopt},
        {"another user's, in another group", 0640, anotherUser(), gid_t(anotherUser() + 1)},
    };
    for (const Saver& saver : savers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(saver.name) + " over a file " + c.file);
            if ((c.owner || c.group) && !isRoot()) continue; // only root may give a file away
            TemporaryFolder temporary;
            const std::string path = temporary / "private.ormivale";
            temporary.writeFile("private.ormivale", "old");
            if (c.owner || c.group) {
                ASSERT_EQ(::chown(path.c_str(), c.owner.value_or(uid_t(-1)), c.group.value_or(gid_t(-1))), 0);
            }
            ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
            struct stat before {};
            ASSERT_EQ(::stat(path.c_str(), &before), 0);

            ASSERT_FALSE(saver.save(path));
            EXPECT_TRUE(saver.holdsNewFile(path));
            struct stat after {};
            ASSERT_EQ(::stat(path.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode & 07777, c.mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
        }
    }

    TemporaryFolder temporary;
    const auto missingFolder = writeFileReplacing(temporary / "missing/new.png", "new");
    ASSERT_FALSE(missingFolder);
    EXPECT_EQ(missingFolder.error().code, ENOENT);
    EXPECT_TRUE(testing::namesIn(temporary.path()).empty());
}

// What an ordinary user meets, and root: the user's own read-only scan is replaced by a
// read-only scan, and another user's file in a shared folder (such as /tmp) is left to that user,
// since the new file would be theirs. The saves marked so run as an unprivileged user ("nobody"
// when the tests run as root), which file permissions bind.
TEST(FileWriting, ReadOnlyFilesAndOtherUsersFilesInSharedFolders) {
    constexpr uid_t nobody = 65534;
    // The user an unprivileged save runs as.
    const uid_t unprivileged = isRoot() ? nobody : ::geteuid();
    const gid_t unprivilegedGroup = isRoot() ? nobody : ::getegid();
    const struct Case {
        const char* file;
        bool savedByRoot;
        mode_t mode;
        uid_t owner;
        uid_t folderOwner;
        mode_t folderMode;
        // None when the file is replaced, keeping its owner, group and mode.
        std::optional<std::string> refusal;
    } cases[] = {
        {"the user's own read-only file", false, 0444, unprivileged, unprivileged, 0755, std::nullopt},
        {"the user's own file only the user may read", false, 0400, unprivileged, unprivileged, 0755, std::nullopt},
        {"root's file in another user's shared folder", false, 0666, 0, anotherUser(), 01777,
         "\u201Cplanted.ormivale\u201D belongs to another user, \u201Croot\u201D, in a shared folder, so Ormivale "
         "didn\u2019t replace it. Choose another name."},
        {"a file planted in root's shared folder, saved by root", true, 0666, anotherUser(), 0, 01777,
         "\u201Cplanted.ormivale\u201D belongs to " + anotherUserWords() +
             " in a shared folder, so Ormivale didn\u2019t replace it. Choose another name."},
        {"the shared folder owner's file, saved by root", true, 0640, anotherUser(), anotherUser(), 01777, std::nullopt},
        {"root's own read-only file, saved by root", true, 0444, 0, 0, 0755, std::nullopt},
    };
    for (const Saver& saver : savers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(saver.name) + " over " + c.file);
            const bool givenAway = c.owner != ::geteuid() || c.folderOwner != ::geteuid();
            if ((c.savedByRoot || givenAway) && !isRoot()) continue; // only root may give files away
            TemporaryFolder temporary;
            ASSERT_EQ(::chmod(temporary.path().c_str(), 0755), 0);
            temporary.makeFolder("folder");
            temporary.writeFile("folder/planted.ormivale", "old");
            const std::string folder = temporary / "folder";
            const std::string path = temporary / "folder/planted.ormivale";
            const gid_t group = c.owner == unprivileged ? unprivilegedGroup : gid_t(-1);
            ASSERT_EQ(::chown(path.c_str(), c.owner, group), 0);
            ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
            ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, gid_t(-1)), 0);
            ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
            struct stat before {};
            ASSERT_EQ(::stat(path.c_str(), &before), 0);

            const auto saved = [&] {
                const auto error = saver.save(path);
                if (error == c.refusal) return 0;
                std::fprintf(stderr, "%s said: %s\n", c.file, error ? error->c_str() : "nothing");
                return 1;
            };
            if (c.savedByRoot) {
                EXPECT_EQ(saved(), 0);
            } else {
                EXPECT_EQ(testing::runUnprivileged(saved), 0);
            }
            struct stat after {};
            ASSERT_EQ(::stat(path.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode & 07777, c.mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            if (c.refusal) {
                EXPECT_EQ(after.st_ino, before.st_ino);
                EXPECT_TRUE(testing::readFile(path) == "old");
            } else {
                EXPECT_TRUE(saver.holdsNewFile(path));
            }
            EXPECT_EQ(testing::namesIn(folder), std::vector<std::string>{"planted.ormivale"});
        }
    }
}

// Where the group cannot be kept (the user is no member of it), the user's own group takes no
// more than everyone else had; the set-ID bits go with an owner or group that was not kept.
TEST(FileWriting, ANewGroupGetsNoMoreThanOthersHad) {
    const struct {
        mode_t replaced;
        bool ownerKept, groupKept;
        mode_t mode;
    } cases[] = {
        {0640, true, true, 0640},     {0640, true, false, 0600},     {0664, true, false, 0644},
        {0666, true, false, 0666},    {02750, true, false, 0700},    {02750, true, true, 02750},
        {04755, false, true, 0755},   {06775, false, false, 0755},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(modeForReplacement(c.replaced, c.ownerKept, c.groupKept), c.mode)
            << std::oct << c.replaced << " owner kept " << c.ownerKept << " group kept " << c.groupKept;
    }
}

// The system's rule for links in shared folders, which a save keeps wherever it reads a link.
TEST(FileWriting, FollowsALinkOnlyWhereTheSystemWould) {
    constexpr uid_t me = 1000, other = 1001, root = 0;
    const struct {
        const char* link;
        uid_t linkOwner, folderOwner;
        mode_t folderMode;
        uid_t user;
        bool follows;
    } cases[] = {
        {"another user's, in a shared folder", other, root, 01777, me, false},
        {"another user's, in a shared folder, followed by root", other, me, 01777, root, false},
        {"the user's own, in a shared folder", me, root, 01777, me, true},
        {"the folder owner's, in a shared folder", other, other, 01777, me, true},
        {"another user's, in a folder everyone may write, not sticky", other, root, 0777, me, true},
        {"another user's, in a sticky folder only its group may write", other, root, 01775, me, true},
        {"another user's, in the user's own folder", other, me, 0755, me, true},
    };
    for (const auto& c : cases) EXPECT_EQ(mayFollowLink(c.linkOwner, c.folderOwner, c.folderMode, c.user), c.follows) << c.link;
}

// --- Folders of saves that were stopped ---

// Leaves the staging folder `name` in `folder` as a save of "scan.ormivale" there leaves it when
// it is killed while writing, with the half-written file in it.
void makeStagingFolder(const std::string& folder, const std::string& name) {
    ASSERT_TRUE(testing::leaveStoppedSave(folder, "scan.ormivale", 100'000, name));
}

// A save that was killed leaves its folder; the next save beside it removes it, but never the
// folder of a save still running (which holds a lock on it), another user's, or anything else.
TEST(FileWriting, ASaveRemovesWhatStoppedSavesLeftBesideIt) {
    for (const Saver& saver : savers) {
        SCOPED_TRACE(saver.name);
        TemporaryFolder temporary;
        temporary.writeFile("scan.ormivale", "old");
        makeStagingFolder(temporary.path(), ".ormivale-saving-Ab12Cd");
        makeStagingFolder(temporary.path(), ".ormivale-saving-xyzXYZ");
        makeStagingFolder(temporary.path(), ".ormivale-saving-running");
        makeStagingFolder(temporary.path(), ".ormivale-saving-Ru9nin");
        const int running = ::open((temporary / ".ormivale-saving-Ru9nin").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(running, 0);
        ASSERT_EQ(::flock(running, LOCK_EX), 0);
        std::vector<std::string> kept{".ormivale-saving-Ru9nin", ".ormivale-saving-running", "scan.ormivale"};
        if (isRoot()) {
            makeStagingFolder(temporary.path(), ".ormivale-saving-Others");
            ASSERT_EQ(::chown((temporary / ".ormivale-saving-Others").c_str(), anotherUser(), gid_t(-1)), 0);
            kept.insert(kept.begin(), ".ormivale-saving-Others");
        }

        ASSERT_FALSE(saver.save(temporary / "scan.ormivale"));
        ::close(running);
        EXPECT_TRUE(saver.holdsNewFile(temporary / "scan.ormivale"));
        EXPECT_EQ(testing::namesIn(temporary.path()), kept);
        EXPECT_EQ(testing::namesIn(temporary / ".ormivale-saving-Ru9nin"), std::vector<std::string>{StagingFolder::fileName});
    }
}

// Whether the file system of `folder` keeps user attributes, which marks a save's folder.
bool keepsMarks(const std::string& folder) {
    const std::string probe = folder + "/attribute-probe";
    if (::mkdir(probe.c_str(), 0700) != 0) return false;
    const bool kept = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    ::rmdir(probe.c_str());
    return kept;
}

// Which folders of a staging name in `place` a save removes: a folder of the user's that someone
// who may rename entries there (a member of the folder's group) gave such a name is no stopped
// save's, and neither is a stopped save's folder that something else was put in or made
// readable. Where the file system keeps no attributes, only the folder's shape and its file's
// name tell: a private folder of one file of any other name is the user's. An empty one goes
// everywhere: it holds nothing to lose, and a save stopped before it marked its folder leaves
// one. Runs in forked children too (with a mount of their own): it prints what went wrong to
// standard error and gives the number of failures, never touching the test's state.
int sweepFailures(const std::string& place) {
    const bool marks = keepsMarks(place);
    const std::string stale = ".ormivale-saving-abcdef";
    const auto write = [](const std::string& path, const char* contents) {
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const bool written = file >= 0 && writeAll(file, contents);
        return ::close(file) == 0 && written;
    };
    const auto stopped = [stale](const std::string& f) { return testing::leaveStoppedSave(f, "scan.ormivale", 5'000, stale); };
    const auto reports = [&, stale](const std::string& f, mode_t mode) {
        const std::string folder = f + "/" + stale;
        return ::mkdir(folder.c_str(), mode) == 0 && ::chmod(folder.c_str(), mode) == 0 &&
               write(folder + "/spring.pdf", "spring") && write(folder + "/summer.pdf", "summer") &&
               write(folder + "/autumn.pdf", "autumn");
    };
    const auto inStaging = [stale](const std::string& f, const std::string& name) { return f + "/" + stale + "/" + name; };
    const std::string& staged = StagingFolder::fileName;
    const auto privateFolder = [&](const std::string& f, mode_t mode) {
        const std::string folder = f + "/" + stale;
        return ::mkdir(folder.c_str(), mode) == 0 && ::chmod(folder.c_str(), mode) == 0;
    };
    const struct {
        const char* folder;
        std::function<bool(const std::string& f)> make;
        bool removed;
        bool removedWithoutMarks;
    } cases[] = {
        {"a stopped save's", stopped, true, true},
        {"a stopped save's whose file was moved into place",
         [&](const std::string& f) { return stopped(f) && ::unlink(inStaging(f, staged).c_str()) == 0; }, true,
         true},
        {"the user's folder of reports, renamed", [&](const std::string& f) { return reports(f, 0755); }, false, false},
        {"the user's private folder of reports, renamed", [&](const std::string& f) { return reports(f, 0700); }, false,
         false},
        {"the user's private folder of one file, renamed",
         [&](const std::string& f) { return privateFolder(f, 0700) && write(inStaging(f, "diary.txt"), "mine"); }, false,
         false},
        // A mark someone set while they could still write in the folder names only that file.
        {"the user's private folder of one file, marked with that file's name, renamed",
         [&](const std::string& f) {
             return privateFolder(f, 0700) && write(inStaging(f, "diary.txt"), "mine") &&
                    (::setxattr((f + "/" + stale).c_str(), "user.ormivale.saving", "diary.txt", 9, 0) == 0 ||
                     errno == ENOTSUP);
         },
         false, false},
        {"the user's private folder of one file of the save's name, renamed",
         [&](const std::string& f) { return privateFolder(f, 0700) && write(inStaging(f, "scan.ormivale"), "mine"); },
         false, false},
        {"a save's stopped before it marked its folder", [&](const std::string& f) { return privateFolder(f, 0700); },
         true, true},
        // Not of the shape of a folder a save makes here: nothing shows it is a save's.
        {"the user's empty folder, renamed", [&](const std::string& f) { return privateFolder(f, 0755); }, false, false},
        {"a save's stopped before it marked its folder, with its file",
         [&](const std::string& f) { return privateFolder(f, 0700) && write(inStaging(f, staged), "unfinished"); }, true,
         true},
        {"a stopped save's with another file put in it",
         [&](const std::string& f) { return stopped(f) && write(inStaging(f, "notes.txt"), "notes"); }, false, false},
        {"a stopped save's whose file was renamed",
         [&](const std::string& f) {
             return stopped(f) && ::rename(inStaging(f, staged).c_str(), inStaging(f, "notes.txt").c_str()) == 0;
         },
         false, false},
        {"a stopped save's whose file has another name elsewhere",
         [&](const std::string& f) {
             return stopped(f) && ::link(inStaging(f, staged).c_str(), (f + "/kept.ormivale").c_str()) == 0;
         },
         false, false},
        {"a stopped save's whose file is a folder now",
         [&](const std::string& f) {
             return stopped(f) && ::unlink(inStaging(f, staged).c_str()) == 0 &&
                    ::mkdir(inStaging(f, staged).c_str(), 0700) == 0;
         },
         false, false},
        {"a stopped save's whose file is a link now",
         [&](const std::string& f) {
             return stopped(f) && ::unlink(inStaging(f, staged).c_str()) == 0 &&
                    ::symlink("../kept.ormivale", inStaging(f, staged).c_str()) == 0;
         },
         false, false},
        {"a stopped save's made readable by its group",
         [&](const std::string& f) { return stopped(f) && ::chmod((f + "/" + stale).c_str(), 0750) == 0; }, false, false},
    };
    int failures = 0;
    const auto check = [&failures](bool holds, const char* folder, const char* what) {
        if (holds) return;
        std::fprintf(stderr, "%s: %s\n", folder, what);
        ++failures;
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string f = place + "/" + std::to_string(index++);
        if (::mkdir(f.c_str(), 0700) != 0 || !write(f + "/scan.ormivale", "old") || !c.make(f)) {
            check(false, c.folder, "could not be made");
            continue;
        }
        const std::vector<std::string> names = testing::namesIn(f);
        std::map<std::string, std::optional<Entry>> inside;
        for (const std::string& name : testing::namesIn(f + "/" + stale)) inside[name] = entryAt(inStaging(f, name.c_str()));
        const auto folder = entryAt(f + "/" + stale);

        check(writeFileReplacing(f + "/scan.ormivale", "new").hasValue(), c.folder, "the save failed");
        check(testing::readFile(f + "/scan.ormivale") == "new", c.folder, "the save did not write the file");
        if (marks ? c.removed : c.removedWithoutMarks) {
            check(!entryAt(f + "/" + stale), c.folder, "was kept");
            std::vector<std::string> others = names;
            std::erase(others, stale);
            check(testing::namesIn(f) == others, c.folder, "something else beside it changed");
        } else {
            check(testing::namesIn(f) == names, c.folder, "was removed, or something beside it changed");
            check(entryAt(f + "/" + stale) == folder, c.folder, "was replaced");
            for (const auto& [name, entry] : inside) check(entryAt(inStaging(f, name.c_str())) == entry, c.folder, "lost an entry");
            check(testing::namesIn(f + "/" + stale).size() == inside.size(), c.folder, "holds other entries");
            if (inside.contains("summer.pdf")) {
                check(testing::readFile(inStaging(f, "summer.pdf")) == "summer", c.folder, "lost a report's contents");
            }
        }
    }
    return failures;
}

TEST(FileWriting, ASaveRemovesOnlyWhatIsPlainlyAStoppedSavesFolder) {
    TemporaryFolder temporary;
    EXPECT_EQ(sweepFailures(temporary.path()), 0) << "see what went wrong above";
}

// A file system without user attributes (ramfs, or tmpfs before Linux 6.6), where no save can
// mark its folder: a stopped save's folder is still removed, by its shape.
TEST(FileWriting, ASaveRemovesOnlyWhatIsPlainlyAStoppedSavesFolderWhereFoldersTakeNoMarks) {
    TemporaryFolder temporary;
    temporary.makeFolder("volume");
    const std::string volume = temporary / "volume";
    testing::PrivateMounts::expectPassed(testing::PrivateMounts::run([&]() -> int {
        if (::mount("ormivale-test", volume.c_str(), "ramfs", 0, "mode=0700") != 0) {
            return testing::PrivateMounts::unavailable;
        }
        REQUIRE_IN_CHILD(!keepsMarks(volume));
        return sweepFailures(volume);
    }));
}

// A folder shared by a group (such as root:staff, mode 2775), where any member may rename the
// user's entries: another member renames the user's folder of reports, which they could not
// delete themselves, to a staging name; the user's next save there leaves it and its reports,
// and still removes what the user's own stopped save left. The saves run as an unprivileged user.
TEST(FileWriting, ASaveInAGroupsFolderLeavesTheUsersFolderAnotherMemberRenamed) {
    constexpr uid_t nobody = 65534;
    const uid_t user = isRoot() ? nobody : ::geteuid();
    const gid_t group = isRoot() ? nobody : ::getegid();
    TemporaryFolder temporary;
    ASSERT_EQ(::chmod(temporary.path().c_str(), 0755), 0);
    temporary.makeFolder("shared");
    const std::string shared = temporary / "shared";
    ASSERT_EQ(::chown(shared.c_str(), uid_t(-1), group), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
    temporary.makeFolder("shared/results");
    const std::vector<std::string> reports{"autumn.pdf", "spring.pdf", "summer.pdf"};
    for (const std::string& report : reports) temporary.writeFile("shared/results/" + report, report);
    ASSERT_EQ(::chown((shared + "/results").c_str(), user, group), 0);
    for (const std::string& report : reports) ASSERT_EQ(::chown((shared + "/results/" + report).c_str(), user, group), 0);
    ASSERT_EQ(::rename((shared + "/results").c_str(), (shared + "/.ormivale-saving-abcdef").c_str()), 0);

    EXPECT_EQ(testing::runUnprivileged([&] {
                  return testing::leaveStoppedSave(shared, "scan.ormivale", 5'000, ".ormivale-saving-St0pd1") ? 0 : 1;
              }),
              0);
    EXPECT_EQ(testing::namesIn(shared), (std::vector<std::string>{".ormivale-saving-St0pd1", ".ormivale-saving-abcdef"}));
    EXPECT_EQ(testing::runUnprivileged([&] { return writeFileReplacing(shared + "/scan.ormivale", "new") ? 0 : 1; }), 0);

    EXPECT_EQ(testing::namesIn(shared), (std::vector<std::string>{".ormivale-saving-abcdef", "scan.ormivale"}));
    EXPECT_EQ(testing::namesIn(shared + "/.ormivale-saving-abcdef"), reports);
    for (const std::string& report : reports) {
        EXPECT_EQ(testing::readFile(shared + "/.ormivale-saving-abcdef/" + report), report);
    }
}

// A save holds its own folder while it writes: another save beside it at that moment keeps it.
TEST(FileWriting, TwoSavesBesideEachOtherKeepEachOthersFolder) {
    TemporaryFolder temporary;
    std::optional<FileReplacementError> inner;
    bool lockedWhileWriting = false;
    const auto outer = writeFileReplacing(temporary / "outer.png", [&](int descriptor) {
        // The save's own folder is all there is yet.
        const auto names = testing::namesIn(temporary.path());
        const int probe =
            names.size() == 1 ? ::open((temporary / names[0]).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        lockedWhileWriting = probe >= 0 && ::flock(probe, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (probe >= 0) ::close(probe);
        if (auto written = writeFileReplacing(temporary / "inner.png", "inner"); !written) inner = written.error();
        return writeAll(descriptor, "outer") ? 0 : errno;
    });
    ASSERT_TRUE(outer) << outer.error().message;
    EXPECT_FALSE(inner) << inner->message;
    EXPECT_TRUE(lockedWhileWriting);
    EXPECT_EQ(testing::readFile(temporary / "outer.png"), "outer");
    EXPECT_EQ(testing::readFile(temporary / "inner.png"), "inner");
    EXPECT_EQ(testing::namesIn(temporary.path()), (std::vector<std::string>{"inner.png", "outer.png"}));
}

// --- Another program changing the folders while a save runs ---

// Sets the observer of every save's moments for as long as it lives.
class SaveMomentsObserved {
public:
    explicit SaveMomentsObserved(std::function<void(SaveMoment)> observer) {
        setSaveMomentObserverForTesting(std::move(observer));
    }
    ~SaveMomentsObserved() { setSaveMomentObserverForTesting(nullptr); }
    SaveMomentsObserved(const SaveMomentsObserved&) = delete;
    SaveMomentsObserved& operator=(const SaveMomentsObserved&) = delete;
};

// Once a save has found and checked its folder, whoever may rename entries beside it (another
// user in a shared folder such as /tmp, the owner of a folder on the way) can put a link to
// another folder in its place: the save goes on in the folder it checked, and sweeps, looks at,
// makes and replaces nothing in the other.
TEST(FileWriting, ASaveStaysInTheFolderItChecked) {
    for (const Saver& saver : savers) {
        SCOPED_TRACE(saver.name);
        TemporaryFolder temporary;
        temporary.makeFolder("dir");
        temporary.makeFolder("private");
        temporary.writeFile("private/scan.ormivale", "private");
        ASSERT_EQ(::chmod((temporary / "private/scan.ormivale").c_str(), 0600), 0);
        makeStagingFolder(temporary / "private", ".ormivale-saving-Ab12Cd");
        const auto before = entryAt(temporary / "private/scan.ormivale");
        const SaveMomentsObserved observed([&](SaveMoment moment) {
            if (moment != SaveMoment::folderFound) return;
            ::rename((temporary / "dir").c_str(), (temporary / "moved").c_str());
            if (::symlink("private", (temporary / "dir").c_str()) != 0) ADD_FAILURE() << std::strerror(errno);
        });

        const auto error = saver.save(temporary / "dir/scan.ormivale");
        EXPECT_FALSE(error) << *error;
        EXPECT_EQ(entryAt(temporary / "private/scan.ormivale"), before);
        EXPECT_TRUE(testing::readFile(temporary / "private/scan.ormivale") == "private");
        EXPECT_EQ(testing::namesIn(temporary / "private"),
                  (std::vector<std::string>{".ormivale-saving-Ab12Cd", "scan.ormivale"}));
        EXPECT_TRUE(saver.holdsNewFile(temporary / "moved/scan.ormivale"));
        EXPECT_EQ(testing::namesIn(temporary / "moved"), std::vector<std::string>{"scan.ormivale"});
    }
}

// The new file is filled, flushed and moved into place only through what the save opened: the
// owner of the destination's folder exchanging the save's staging folder, once the file is made,
// for one whose file of that name is a link gets nothing made or written where the link leads,
// and no link put in the file's place.
TEST(FileWriting, TheNewFileIsFilledAndMovedOnlyThroughWhatTheSaveOpened) {
    for (const Saver& saver : savers) {
        SCOPED_TRACE(saver.name);
        TemporaryFolder temporary;
        temporary.makeFolder("elsewhere");
        temporary.writeFile("scan.ormivale", "old");
        const SaveMomentsObserved observed([&](SaveMoment moment) {
            if (moment != SaveMoment::fileMade) return;
            for (const std::string& name : testing::namesIn(temporary.path())) {
                if (!name.starts_with(".ormivale-saving-")) continue;
                const bool exchanged = ::rename((temporary / name).c_str(), (temporary / "taken").c_str()) == 0 &&
                                       ::mkdir((temporary / name).c_str(), 0700) == 0 &&
                                       ::symlink((temporary / "elsewhere/planted").c_str(),
                                                 (temporary / (name + "/" + StagingFolder::fileName)).c_str()) == 0;
                if (!exchanged) ADD_FAILURE() << std::strerror(errno);
            }
        });

        const auto error = saver.save(temporary / "scan.ormivale");
        EXPECT_FALSE(error) << *error;
        EXPECT_TRUE(testing::namesIn(temporary / "elsewhere").empty());
        const auto saved = entryAt(temporary / "scan.ormivale");
        ASSERT_TRUE(saved);
        EXPECT_TRUE(S_ISREG(saved->mode));
        EXPECT_TRUE(saver.holdsNewFile(temporary / "scan.ormivale"));
    }
}

// Holds a shared lock on the folder at `path` from a child process until `release` or five
// seconds pass, whichever comes first, so that a save that waited for the lock would still end.
class HeldFolder {
public:
    explicit HeldFolder(const std::string& path) {
        int ready[2], done[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(done, O_CLOEXEC) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(done[1]);
            const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const char held = folder >= 0 && ::flock(folder, LOCK_SH) == 0 ? 'y' : 'n';
            if (::write(ready[1], &held, 1) != 1) _exit(1);
            pollfd wait{done[0], POLLIN, 0};
            ::poll(&wait, 1, 5'000);
            _exit(0);
        }
        ::close(ready[1]);
        ::close(done[0]);
        release_ = done[1];
        char held = 'n';
        held_ = child_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~HeldFolder() { release(); }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    bool isHeld() const { return held_; }
    void release() {
        if (release_ >= 0) ::close(std::exchange(release_, -1));
        if (child_ > 0) ::waitpid(std::exchange(child_, -1), nullptr, 0);
    }

private:
    pid_t child_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// Whoever may rename entries in the destination's folder can move the save's staging folder
// away, remove it or put another folder at its name, at the moment it is made or opened. Every
// step acts through the folder's descriptor, so a folder moved away is still saved in; one that
// is gone is made again, and another folder put at the name is left as it is: one that someone
// holds is never waited for, one with anything in it never used. When every folder the save
// makes is taken, it fails with a sentence that says what to do.
TEST(FileWriting, AStagingFolderTakenFromUnderTheSave) {
    enum class Taken { movedAway, removed, exchangedForAHeldFolder, exchangedForAFolderWithAFile };
    const struct {
        const char* name;
        SaveMoment moment;
        Taken taken;
        bool everyFolder;
        std::optional<std::string> sentence; // none when the save succeeds
    } cases[] = {
        {"moved away once opened, every folder", SaveMoment::stagingFolderOpened, Taken::movedAway, true, std::nullopt},
        {"moved away once made, the first folder", SaveMoment::stagingFolderMade, Taken::movedAway, false, std::nullopt},
        {"removed once opened, the first folder", SaveMoment::stagingFolderOpened, Taken::removed, false, std::nullopt},
        {"removed once opened, every folder", SaveMoment::stagingFolderOpened, Taken::removed, true,
         "\u201Cscan.ormivale\u201D couldn\u2019t be saved because another program kept changing its folder. The "
         "previous file is unchanged. Try again, or choose another folder."},
        {"exchanged once made for a folder someone holds", SaveMoment::stagingFolderMade,
         Taken::exchangedForAHeldFolder, false, std::nullopt},
        {"exchanged once made for a folder with a file", SaveMoment::stagingFolderMade,
         Taken::exchangedForAFolderWithAFile, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder temporary;
        temporary.writeFile("scan.ormivale", "old");
        const bool exchanged = c.taken == Taken::exchangedForAHeldFolder || c.taken == Taken::exchangedForAFolderWithAFile;
        if (exchanged) temporary.makeFolder("other");
        if (c.taken == Taken::exchangedForAFolderWithAFile) temporary.writeFile("other/notes.txt", "notes");
        std::optional<HeldFolder> held;
        if (c.taken == Taken::exchangedForAHeldFolder) {
            held.emplace(temporary / "other");
            ASSERT_TRUE(held->isHeld());
        }
        // What the save should leave beside its file: what was moved or put in its way.
        std::vector<std::string> left{"scan.ormivale"};
        int taken = 0;
        const SaveMomentsObserved observed([&](SaveMoment moment) {
            if (moment != c.moment || (taken > 0 && !c.everyFolder)) return;
            for (const std::string& name : testing::namesIn(temporary.path())) {
                if (!name.starts_with(".ormivale-saving-")) continue;
                const std::string staging = temporary / name;
                bool done = false;
                if (c.taken == Taken::movedAway) {
                    const std::string moved = "moved-" + std::to_string(taken);
                    done = ::rename(staging.c_str(), (temporary / moved).c_str()) == 0;
                    left.push_back(moved);
                } else if (c.taken == Taken::removed) {
                    done = ::rmdir(staging.c_str()) == 0;
                } else {
                    done = ::rename(staging.c_str(), (temporary / "taken").c_str()) == 0 &&
                           ::rename((temporary / "other").c_str(), staging.c_str()) == 0;
                    left.insert(left.end(), {name, "taken"});
                }
                if (!done) ADD_FAILURE() << std::strerror(errno);
                ++taken;
            }
        });

        const auto saved = writeFileReplacing(temporary / "scan.ormivale", "new");
        if (held) held->release();
        if (c.sentence) {
            ASSERT_FALSE(saved);
            EXPECT_EQ(saved.error().message, *c.sentence);
            EXPECT_EQ(testing::readFile(temporary / "scan.ormivale"), "old");
        } else {
            ASSERT_TRUE(saved) << saved.error().message;
            EXPECT_EQ(testing::readFile(temporary / "scan.ormivale"), "new");
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(testing::namesIn(temporary.path()), left);
        // A folder that was put in the save's way is as it was.
        for (const std::string& name : left) {
            if (!name.starts_with(".ormivale-saving-")) continue;
            const auto inside = testing::namesIn(temporary / name);
            if (c.taken == Taken::exchangedForAFolderWithAFile) {
                EXPECT_EQ(inside, std::vector<std::string>{"notes.txt"});
                EXPECT_EQ(testing::readFile(temporary / (name + "/notes.txt")), "notes");
            } else {
                EXPECT_TRUE(inside.empty());
            }
        }
    }
}

// A save that may not write in the folder removes nothing there, not even what is plainly a
// stopped save's: it has not shown yet that it may save there.
TEST(FileWriting, ASaveThatMayNotWriteThereRemovesNothing) {
    TemporaryFolder temporary;
    ASSERT_EQ(::chmod(temporary.path().c_str(), 0755), 0);
    temporary.makeFolder("folder");
    const std::string folder = temporary / "folder";
    if (isRoot()) {
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(testing::runUnprivileged([&] {
                  return testing::leaveStoppedSave(folder, "scan.ormivale", 5'000, ".ormivale-saving-St0pd1") ? 0 : 1;
              }),
              0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    EXPECT_EQ(testing::runUnprivileged([&] {
                  const auto error = savers[0].save(folder + "/scan.ormivale");
                  if (error) std::fprintf(stderr, "said: %s\n", error->c_str());
                  return error && error->find("permission to save there") != std::string::npos ? 0 : 1;
              }),
              isRoot() ? 0 : 1); // root may write anywhere
    if (isRoot()) {
        EXPECT_EQ(testing::namesIn(folder + "/.ormivale-saving-St0pd1"), std::vector<std::string>{StagingFolder::fileName});
    }
}

// The new file is private from the moment it is made, so that nobody who can reach its folder
// (someone who put a folder of theirs at its name, say) opens it while it is written; a new file
// takes the mode the process's mask gives only once written.
TEST(FileWriting, TheNewFileIsPrivateWhileItIsWritten) {
    for (const Saver& saver : savers) {
        SCOPED_TRACE(saver.name);
        TemporaryFolder temporary;
        std::vector<mode_t> seen;
        const SaveMomentsObserved observed([&](SaveMoment moment) {
            if (moment != SaveMoment::fileMade) return;
            for (const std::string& name : testing::namesIn(temporary.path())) {
                struct stat status {};
                if (::stat((temporary / (name + "/" + StagingFolder::fileName)).c_str(), &status) == 0) {
                    seen.push_back(status.st_mode & 07777);
                }
            }
        });
        const mode_t mask = ::umask(022);
        const auto error = saver.save(temporary / "new.ormivale");
        ::umask(mask);
        ASSERT_FALSE(error) << *error;
        EXPECT_EQ(seen, std::vector<mode_t>{0600});
        struct stat saved {};
        ASSERT_EQ(::stat((temporary / "new.ormivale").c_str(), &saved), 0);
        EXPECT_EQ(saved.st_mode & 07777, 0644u);
    }
}

// Someone who could write in the folder the new file is staged in puts a file of theirs in its
// place before the move: theirs takes the name, and the save says it failed.
TEST(FileWriting, AFileSomeoneElsePutInTheNewFilesPlaceFailsTheSave) {
    TemporaryFolder temporary;
    temporary.writeFile("scan.ormivale", "old");
    temporary.writeFile("theirs", "theirs");
    const SaveMomentsObserved observed([&](SaveMoment moment) {
        if (moment != SaveMoment::fileMade) return;
        for (const std::string& name : testing::namesIn(temporary.path())) {
            if (!name.starts_with(".ormivale-saving-")) continue;
            if (::rename((temporary / "theirs").c_str(), (temporary / (name + "/" + StagingFolder::fileName)).c_str()) != 0) {
                ADD_FAILURE() << std::strerror(errno);
            }
        }
    });
    const auto saved = writeFileReplacing(temporary / "scan.ormivale", "new");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message,
              "\u201Cscan.ormivale\u201D couldn\u2019t be saved because another program replaced the new file before it "
              "was in place. Try again, or choose another folder.");
    EXPECT_EQ(testing::namesIn(temporary.path()), std::vector<std::string>{"scan.ormivale"});
}

// Someone who may rename entries in the destination's folder (a folder everyone may write to,
// without the sticky bit) puts a folder at the name of the one a save just made, before the save
// opens it: one of theirs, or one of the user's that others may write in. The save never writes in
// it (whoever owns it could read or replace the new file there), never removes it, and never says
// the user has no permission: it saves through a place of its own. Only root may give folders
// away.
TEST(FileWriting, AFolderPutAtTheNameOfTheSavesOwnIsLeftAsItIs) {
    const struct {
        const char* folder;
        uid_t owner; // 0: the saver's own
        mode_t mode;
        bool unprivileged;
    } cases[] = {
        {"another user's that everyone may write in, to root", anotherUser(), 0777, false},
        {"another user's that everyone may write in", anotherUser(), 0777, true},
        {"another user's private one", anotherUser(), 0700, true},
        {"the user's own that everyone may write in", 0, 0777, true},
    };
    if (!isRoot()) GTEST_SKIP() << "only root may give a folder away";
    for (const Saver& saver : savers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(saver.name) + ": " + c.folder);
            TemporaryFolder temporary;
            ASSERT_EQ(::chmod(temporary.path().c_str(), 0777), 0);
            temporary.writeFile("scan.ormivale", "old");
            ASSERT_EQ(::chmod((temporary / "scan.ormivale").c_str(), 0666), 0);
            temporary.makeFolder("other");
            const uid_t saver_ = c.unprivileged ? 65534 : 0;
            ASSERT_EQ(::chown((temporary / "other").c_str(), c.owner ? c.owner : saver_, gid_t(-1)), 0);
            ASSERT_EQ(::chmod((temporary / "other").c_str(), c.mode), 0);
            std::string put;
            const SaveMomentsObserved observed([&](SaveMoment moment) {
                if (moment != SaveMoment::stagingFolderMade || !put.empty()) return;
                for (const std::string& name : testing::namesIn(temporary.path())) {
                    if (!name.starts_with(".ormivale-saving-")) continue;
                    put = name;
                    if (::rename((temporary / name).c_str(), (temporary / "taken").c_str()) != 0 ||
                        ::rename((temporary / "other").c_str(), (temporary / name).c_str()) != 0) {
                        std::fprintf(stderr, "could not exchange: %s\n", std::strerror(errno));
                    }
                }
            });
            const auto save = [&] {
                const auto error = saver.save(temporary / "scan.ormivale");
                if (!error) return 0;
                std::fprintf(stderr, "said: %s\n", error->c_str());
                return 1;
            };
            EXPECT_EQ(c.unprivileged ? testing::runUnprivileged(save) : save(), 0);
            EXPECT_TRUE(saver.holdsNewFile(temporary / "scan.ormivale"));
            // The exchange ran in the saving process, which may have been a child.
            std::vector<std::string> names = testing::namesIn(temporary.path());
            std::erase(names, "scan.ormivale");
            std::erase(names, "taken");
            if (names.size() != 1) {
                ADD_FAILURE() << "the folder put at the name is gone";
                continue;
            }
            struct stat status {};
            ASSERT_EQ(::lstat((temporary / names[0]).c_str(), &status), 0);
            EXPECT_TRUE(S_ISDIR(status.st_mode));
            EXPECT_EQ(status.st_uid, c.owner ? c.owner : saver_);
            EXPECT_EQ(status.st_mode & 07777, c.mode);
            EXPECT_TRUE(testing::namesIn(temporary / names[0]).empty());
        }
    }
}

// Shows every entry's owner and mode through `show` for as long as it lives.
class StatusShown {
public:
    explicit StatusShown(std::function<void(struct stat&)> show) { setShownStatusForTesting(std::move(show)); }
    ~StatusShown() { setShownStatusForTesting(nullptr); }
    StatusShown(const StatusShown&) = delete;
    StatusShown& operator=(const StatusShown&) = delete;
};

// Every entry as `owner`'s, with the modes it was given: FAT or CIFS mounted with `uid=`, NFS that
// squashes its users, sshfs or another pass-through without id mapping.
std::function<void(struct stat&)> ownedBy(uid_t owner) {
    return [owner](struct stat& status) { status.st_uid = owner; };
}

// Every entry as FAT shows it: `owner`'s, folders 0755 and files 0644, whatever they were given.
std::function<void(struct stat&)> fixedModes(uid_t owner) {
    return [owner](struct stat& status) {
        status.st_uid = owner;
        status.st_mode = (status.st_mode & S_IFMT) | (S_ISDIR(status.st_mode) ? 0755 : 0644);
    };
}

// The folder "mounted" in `temporary`, which everyone may enter, and everyone may make files in.
std::string folderForEveryone(const TemporaryFolder& temporary) {
    EXPECT_EQ(::chmod(temporary.path().c_str(), 0755), 0);
    temporary.makeFolder("mounted");
    const std::string folder = temporary / "mounted";
    EXPECT_EQ(::chmod(folder.c_str(), 0777), 0);
    return folder;
}

// Where the file system shows owners and modes of its own, a save succeeds wherever the user may
// make and write files, and leaves none of its folders behind. The saves marked so run as an
// unprivileged user, in a folder everyone may write to.
TEST(FileWriting, ASaveWhereTheFileSystemShowsOwnersAndModesOfItsOwn) {
    const struct {
        const char* shown;
        std::function<void(struct stat&)> show;
        bool unprivileged;
    } cases[] = {
        {"another user's, to this user", ownedBy(anotherUser()), false},
        {"another user's, to an unprivileged user", ownedBy(anotherUser()), true},
        {"root's, to an unprivileged user", ownedBy(0), true},
        {"this user's with fixed modes", fixedModes(::geteuid()), false},
        {"another user's with fixed modes, to an unprivileged user", fixedModes(anotherUser()), true},
    };
    for (const Saver& saver : savers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(saver.name) + ", every entry shown as " + c.shown);
            TemporaryFolder temporary;
            const std::string folder = folderForEveryone(temporary);
            const StatusShown shown(c.show);
            const auto save = [&] {
                const auto error = saver.save(folder + "/scan.ormivale");
                if (!error) return 0;
                std::fprintf(stderr, "said: %s\n", error->c_str());
                return 1;
            };
            EXPECT_EQ(c.unprivileged ? testing::runUnprivileged(save) : save(), 0);
            EXPECT_TRUE(saver.holdsNewFile(folder + "/scan.ormivale"));
            EXPECT_EQ(testing::namesIn(folder), std::vector<std::string>{"scan.ormivale"});
        }
    }
}

// There, too, what a stopped save left looks as the folder a save makes looks there (a FAT stick
// shows every folder 0755, never private): the next save removes it. A folder that looks other
// than a save's there stays.
TEST(FileWriting, ASaveRemovesStoppedSavesWhereTheFileSystemShowsOwnersAndModesOfItsOwn) {
    const struct {
        const char* shown;
        std::function<void(struct stat&)> show;
    } cases[] = {
        {"another user's", ownedBy(anotherUser())},
        {"this user's with fixed modes", fixedModes(::geteuid())},
        {"another user's with fixed modes", fixedModes(anotherUser())},
    };
    for (const Saver& saver : savers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(saver.name) + ", every entry shown as " + c.shown);
            TemporaryFolder temporary;
            temporary.writeFile("scan.ormivale", "old");
            const StatusShown shown(c.show);
            makeStagingFolder(temporary.path(), ".ormivale-saving-Ab12Cd");
            makeStagingFolder(temporary.path(), ".ormivale-saving-xyzXYZ");
            // Where modes are fixed, the one thing that tells a save's folder there.
            temporary.makeFolder(".ormivale-saving-notOne");
            temporary.writeFile(".ormivale-saving-notOne/diary.txt", "mine");

            ASSERT_FALSE(saver.save(temporary / "scan.ormivale"));
            EXPECT_TRUE(saver.holdsNewFile(temporary / "scan.ormivale"));
            EXPECT_EQ(testing::namesIn(temporary.path()),
                      (std::vector<std::string>{".ormivale-saving-notOne", "scan.ormivale"}));
            EXPECT_EQ(testing::readFile(temporary / ".ormivale-saving-notOne/diary.txt"), "mine");
        }
    }
}

// Gives the folder at `path` a default access list that leaves the owner of each entry made in it
// no access (as `setfacl -d -m u::---,g::---,o::---` does): the system then refuses the user a
// folder the user just made there, as a pass-through that shows every entry as another user's
// and checks that owner (FUSE with default_permissions, as sshfs can be mounted) does. False when
// the file system keeps no access lists.
bool refuseOwnersOfNewEntries(const std::string& path) {
    struct Entry {
        uint16_t tag, permissions;
        uint32_t id;
    };
    constexpr uint32_t undefined = 0xFFFFFFFF;
    struct {
        uint32_t version = 2;
        Entry entries[3] = {{0x01, 0, undefined}, {0x04, 0, undefined}, {0x20, 0, undefined}};
    } list;
    return ::setxattr(path.c_str(), "system.posix_acl_default", &list, sizeof list, 0) == 0;
}

// An unprivileged user who may make and write files in a folder saves there even when the system
// will not let them open a folder they just made: the file is written beside the destination, and
// what a stopped save left there so goes with the next save, while the file of a save still
// running stays. Where the user really may not make files, the save says so.
TEST(FileWriting, ASaveWhereTheUserMayNotOpenAFolderTheyJustMade) {
    const struct {
        const char* shown;
        std::function<void(struct stat&)> show;
    } cases[] = {
        {"as the system shows them", nullptr},
        {"every entry shown as another user's", ownedBy(anotherUser())},
    };
    for (const Saver& saver : savers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(saver.name) + ", " + c.shown);
            TemporaryFolder temporary;
            const std::string folder = folderForEveryone(temporary);
            if (!refuseOwnersOfNewEntries(folder)) {
                GTEST_SKIP() << "no access lists here: " << std::strerror(errno);
            }
            const StatusShown shown(c.show);
            // A save, then one stopped while it wrote, and one more while another save, in a
            // process of its own, is writing beside them.
            const int status = testing::runUnprivileged([&] {
                if (const auto error = saver.save(folder + "/scan.ormivale")) {
                    std::fprintf(stderr, "said: %s\n", error->c_str());
                    return 1;
                }
                if (!testing::leaveStoppedSave(folder, "scan.ormivale", 5'000, "")) return 2;
                const std::vector<std::string> stopped = testing::namesIn(folder);
                if (stopped.size() != 2 || !stopped[0].starts_with(StagingFolder::fileName + "-")) return 3;
                int ready[2], done[2];
                if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(done, O_CLOEXEC) != 0) return 10;
                const pid_t running = ::fork();
                if (running == 0) {
                    const auto written = writeFileReplacing(folder + "/other.ormivale", [&](int descriptor) {
                        char go = 0;
                        const bool waited = ::write(ready[1], "r", 1) == 1 && ::read(done[0], &go, 1) == 1;
                        return waited && writeAll(descriptor, "other") ? 0 : EIO;
                    });
                    _exit(written ? 0 : 1);
                }
                char signalled = 0;
                if (running < 0 || ::read(ready[0], &signalled, 1) != 1) return 11;
                const auto error = saver.save(folder + "/scan.ormivale");
                if (error) std::fprintf(stderr, "said: %s\n", error->c_str());
                int ran = 0;
                const bool finished = ::write(done[1], "d", 1) == 1 && ::waitpid(running, &ran, 0) == running &&
                                      WIFEXITED(ran) && WEXITSTATUS(ran) == 0;
                return error ? 1 : finished ? 0 : 12;
            });
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(saver.holdsNewFile(folder + "/scan.ormivale"));
            EXPECT_EQ(testing::readFile(folder + "/other.ormivale"), "other");
            EXPECT_EQ(testing::namesIn(folder), (std::vector<std::string>{"other.ormivale", "scan.ormivale"}));
        }
    }
    TemporaryFolder temporary;
    ASSERT_EQ(::chmod(temporary.path().c_str(), 0755), 0);
    if (isRoot()) {
        EXPECT_EQ(testing::runUnprivileged([&] {
                      const auto error = savers[0].save(temporary / "scan.ormivale");
                      return error && error->find("because you don\u2019t have permission to save there") !=
                                          std::string::npos
                                 ? 0
                                 : 1;
                  }),
                  0);
        EXPECT_TRUE(testing::namesIn(temporary.path()).empty());
    }
}

// Through a pass-through volume that shows every entry as another user's with the modes it has,
// and lets the kernel check them (FUSE with default_permissions, as sshfs can be mounted): an
// unprivileged user saves in a folder shown as 0777, though the kernel keeps the user out of the
// private folder the user just made; what a stopped save left there goes with the next save; and
// where the user may not make files, the save says so.
TEST(FileWriting, ASaveThroughAPassThroughThatShowsEveryEntryAsAnotherUsers) {
    constexpr int withoutFuse = 252;
    for (const Saver& saver : savers) {
        SCOPED_TRACE(saver.name);
        TemporaryFolder temporary;
        const std::string mounted = folderForEveryone(temporary);
        temporary.makeFolder("backing");
        temporary.makeFolder("backing/locked");
        ASSERT_EQ(::chmod((temporary / "backing").c_str(), 0777), 0);
        ASSERT_EQ(::chmod((temporary / "backing/locked").c_str(), 0755), 0);
        const int result = testing::PrivateMounts::run([&]() -> int {
            if (!testing::mountPassThroughVolume(temporary / "backing", mounted, anotherUser())) return withoutFuse;
            const int saved = testing::runUnprivileged([&] {
                const auto save = [&](const std::string& path) {
                    const auto error = saver.save(path);
                    if (error) std::fprintf(stderr, "said: %s\n", error->c_str());
                    return error;
                };
                if (save(mounted + "/scan.ormivale")) return 1;
                if (!testing::leaveStoppedSave(mounted, "scan.ormivale", 5'000, "")) return 2;
                if (testing::namesIn(mounted).size() != 3) return 3;
                if (save(mounted + "/scan.ormivale")) return 4;
                const auto refused = save(mounted + "/locked/scan.ormivale");
                return refused && refused->find("because you don\u2019t have permission to save there") !=
                                      std::string::npos
                           ? 0
                           : 5;
            });
            if (saved != 0) std::fprintf(stderr, "the unprivileged saves ended with %d\n", saved);
            REQUIRE_IN_CHILD(saved == 0);
            REQUIRE_IN_CHILD(saver.holdsNewFile(mounted + "/scan.ormivale"));
            REQUIRE_IN_CHILD(testing::namesIn(mounted) == (std::vector<std::string>{"locked", "scan.ormivale"}));
            REQUIRE_IN_CHILD(testing::namesIn(mounted + "/locked").empty());
            return 0;
        });
        if (result == withoutFuse) GTEST_SKIP() << "this machine lets no test mount a FUSE volume";
        testing::PrivateMounts::expectPassed(result);
    }
}

// A writer that throws leaves no descriptor open and nothing of the save behind.
TEST(FileWriting, AWriterThatThrowsLeavesNothingOpenOrBehind) {
    TemporaryFolder temporary;
    temporary.writeFile("scan.ormivale", "old");
    const auto open = [] { return testing::namesIn("/proc/self/fd").size(); };
    const size_t before = open();
    EXPECT_THROW(writeFileReplacing(temporary / "scan.ormivale",
                                    [](int descriptor) -> int {
                                        if (!writeAll(descriptor, "part")) return errno;
                                        throw std::runtime_error("the writer failed");
                                    }),
                 std::runtime_error);
    EXPECT_EQ(open(), before);
    EXPECT_EQ(testing::readFile(temporary / "scan.ormivale"), "old");
    EXPECT_EQ(testing::namesIn(temporary.path()), std::vector<std::string>{"scan.ormivale"});
}

// --- What a failed save says ---

// A disk that is full or read-only, on a small memory volume of the test's own: the sentence
// names the file, says what happened in the program's words and, when a file was there, that it
// is unchanged; the previous file is byte for byte what it was.
TEST(FileWriting, AFailedSaveSaysWhatHappenedAndThatThePreviousFileIsUnchanged) {
    enum class Disk { full, readOnly };
    const struct {
        const char* name;
        Disk disk;
        bool previous;
        const char* sentence;
    } cases[] = {
        {"a full disk over a file", Disk::full, true,
         "\u201CProjects.ormivale\u201D couldn\u2019t be saved because the disk is full. The previous file is unchanged. "
         "Free up some space, or choose another disk."},
        {"a full disk", Disk::full, false,
         "\u201CProjects.ormivale\u201D couldn\u2019t be saved because the disk is full. Free up some space, or choose "
         "another disk."},
        {"a read-only disk over a file", Disk::readOnly, true,
         "\u201CProjects.ormivale\u201D couldn\u2019t be saved because the disk is read-only. The previous file is "
         "unchanged. Choose another folder."},
        {"a read-only disk", Disk::readOnly, false,
         "\u201CProjects.ormivale\u201D couldn\u2019t be saved because the disk is read-only. Choose another folder."},
    };
    for (const Saver& saver : savers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(saver.name) + " on " + c.name);
            TemporaryFolder temporary;
            temporary.makeFolder("volume");
            const std::string volume = temporary / "volume";
            const std::string path = volume + "/Projects.ormivale";
            testing::PrivateMounts::expectPassed(testing::PrivateMounts::run([&]() -> int {
                if (!testing::PrivateMounts::mountMemoryVolume(volume, 512)) return testing::PrivateMounts::unavailable;
                const std::string previous(50'000, 'p');
                if (c.previous) REQUIRE_IN_CHILD(writeFileReplacing(path, previous));
                if (c.disk == Disk::full) {
                    const int filler = ::open((volume + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                    REQUIRE_IN_CHILD(filler >= 0);
                    const std::string block(4096, 'f');
                    while (::write(filler, block.data(), block.size()) > 0) {}
                    REQUIRE_IN_CHILD(errno == ENOSPC);
                    ::close(filler);
                } else {
                    REQUIRE_IN_CHILD(::mount(nullptr, volume.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0);
                }
                const auto names = testing::namesIn(volume);
                const auto error = saver.save(path);
                REQUIRE_IN_CHILD(error.has_value());
                if (*error != c.sentence) std::fprintf(stderr, "said: %s\n", error->c_str());
                REQUIRE_IN_CHILD(*error == c.sentence);
                REQUIRE_IN_CHILD(testing::namesIn(volume) == names);
                if (c.previous) REQUIRE_IN_CHILD(testing::readFile(path) == previous);
                return 0;
            }));
        }
    }
}

// The calls a disk could fail with a given error in a process: writes to files (any descriptor
// past standard error), flushes, or the making of folders.
enum class FailingCalls { writes, flushes, folders };

// Makes the calls fail from now on in this process, as a disk would (the kernel applies a filter
// to them); false when the system would not take the filter.
bool failFromNowOn(FailingCalls calls, int code) {
    if (calls == FailingCalls::writes)
        return testing::failSystemCallsFromNowOn({SYS_write, SYS_pwrite64, SYS_writev, SYS_pwritev, SYS_pwritev2}, code, 3);
    if (calls == FailingCalls::folders) return testing::failSystemCallsFromNowOn({SYS_mkdir, SYS_mkdirat}, code);
    return testing::failSystemCallsFromNowOn({SYS_fsync, SYS_fdatasync}, code);
}

// AddressSanitizer's runtime probes memory by writing it into a pipe of its own, which a filter on
// writes past standard error fails too, and the runtime then stops the process: under it, only
// failed flushes are tried.
constexpr bool runtimeWritesToPipes = ORMIVALE_ADDRESS_SANITIZER;

// Runs `body` in a forked child and gives its exit status (-1 when it did not exit).
int exitStatusOf(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) _exit(body());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Failures a person can act on say what they are: a full disk quota, while writing or at the
// flush, a folder that takes no more folders, a path that goes through a file, a name too long for
// the disk, which the sentence shows cut in its middle so that the alert can lay it out whole. A
// failure the program has no words for still says what to do.
TEST(FileWriting, AFailedSaveNamesACauseAPersonCanActOn) {
    const std::string longName = std::string(150, 'a') + std::string(150, 'z');
    const struct {
        const char* name;
        const char* destination;
        std::optional<FailingCalls> failing;
        std::string sentence;
        int code = EDQUOT; // what the failing calls fail with
    } cases[] = {
        {"a full quota while writing", "Projects.ormivale", FailingCalls::writes,
         "\u201CProjects.ormivale\u201D couldn\u2019t be saved because your disk quota is full. The previous file is "
         "unchanged. Free up some of your space, or choose another disk."},
        {"a full quota at the flush", "Projects.ormivale", FailingCalls::flushes,
         "\u201CProjects.ormivale\u201D couldn\u2019t be saved because your disk quota is full. The previous file is "
         "unchanged. Free up some of your space, or choose another disk."},
        {"a folder that holds too many folders", "Projects.ormivale", FailingCalls::folders,
         "\u201CProjects.ormivale\u201D couldn\u2019t be saved because its folder holds too many folders. The previous "
         "file is unchanged. Choose another folder.",
         EMLINK},
        // What the system says, and still a way on.
        {"a failure without words of its own", "Projects.ormivale", FailingCalls::folders,
         "\u201CProjects.ormivale\u201D couldn\u2019t be saved: Stale file handle. The previous file is unchanged. Try "
         "again, or choose another folder.",
         ESTALE},
        {"a path through a file", "notes.txt/Projects.ormivale", std::nullopt,
         "\u201CProjects.ormivale\u201D couldn\u2019t be saved because part of its path is a file, not a folder. "
         "Choose another folder."},
        {"a name of 300 characters", longName.c_str(), std::nullopt,
         "\u201C" + std::string(30, 'a') + "\u2026" + std::string(29, 'z') +
             "\u201D couldn\u2019t be saved because its name is too long. Choose a shorter name."},
    };
    constexpr int withoutFilter = 77;
    bool filtered = true;
    for (const Saver& saver : savers) {
        for (const auto& c : cases) {
            if (runtimeWritesToPipes && c.failing == FailingCalls::writes) continue;
            SCOPED_TRACE(std::string(saver.name) + ": " + c.name);
            TemporaryFolder temporary;
            temporary.writeFile("Projects.ormivale", "previous");
            temporary.writeFile("notes.txt", "notes");
            const std::string path = temporary / c.destination;
            const int status = exitStatusOf([&] {
                if (c.failing && !failFromNowOn(*c.failing, c.code)) return withoutFilter;
                const auto error = saver.save(path);
                if (error == c.sentence) return 0;
                std::fprintf(stderr, "said: %s\n", error ? error->c_str() : "nothing");
                return 1;
            });
            if (status == withoutFilter) {
                filtered = false;
                continue;
            }
            EXPECT_EQ(status, 0);
            EXPECT_EQ(testing::readFile(temporary / "Projects.ormivale"), "previous");
            EXPECT_EQ(testing::namesIn(temporary.path()), (std::vector<std::string>{"Projects.ormivale", "notes.txt"}));
        }
    }
    if (!filtered) GTEST_SKIP() << "this machine does not let a test filter its own system calls: no full quota";
}

} // namespace
} // namespace ormivale
