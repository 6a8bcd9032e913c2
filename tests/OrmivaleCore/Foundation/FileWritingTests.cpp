#include "OrmivaleCore/Foundation/FileWriting.hpp"
#include "OrmivaleCore/SavedScans/SavedScanFile.hpp"

#include "../SavedScans/SampleRecords.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>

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
            } else {
                ASSERT_FALSE(error) << *error;
                // Through a link, the file it leads to holds the new contents and the link stays.
                EXPECT_TRUE(saver.holdsNewFile(temporary / "dest"));
                struct stat status {};
                ASSERT_EQ(::lstat((temporary / "dest").c_str(), &status), 0);
                EXPECT_TRUE(S_ISREG(status.st_mode));
                if (before.contains("link")) {
                    EXPECT_EQ(entryAt(temporary / "link"), before["link"]);
                }
                if (!before.contains("dest")) names = {"dest"};
            }
            // Nothing else is left: no staging folder, nothing made where a link pointed.
            EXPECT_EQ(testing::namesIn(temporary.path()), names);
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        TemporaryFolder temporary;
        temporary.writeFile("staged", "new contents");
        const std::string target = temporary / "dest";
        ASSERT_EQ(fileToReplace(target).value(), target);
        ASSERT_TRUE(c.make(target));
        const auto before = entryAt(target);
        const auto moved = moveIntoPlace(temporary / "staged", target, target);
        EXPECT_EQ(moved.hasValue(), c.moves);
        if (c.moves) {
            EXPECT_EQ(testing::readFile(target), "new contents");
        } else {
            EXPECT_EQ(moved.error().code, 0);
            EXPECT_EQ(entryAt(target), before);
            EXPECT_EQ(testing::readFile(temporary / "staged"), "new contents");
        }
    }
}

TEST(FileWriting, AReplacedFileKeepsItsPermissions) {
    TemporaryFolder temporary;
    temporary.writeFile("private.png", "old");
    ASSERT_EQ(::chmod((temporary / "private.png").c_str(), 0600), 0);
    ASSERT_TRUE(writeFileReplacing(temporary / "private.png", "new"));
    struct stat status {};
    ASSERT_EQ(::stat((temporary / "private.png").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(testing::readFile(temporary / "private.png"), "new");

    const auto missingFolder = writeFileReplacing(temporary / "missing/new.png", "new");
    ASSERT_FALSE(missingFolder);
    EXPECT_EQ(missingFolder.error().code, ENOENT);
    EXPECT_EQ(testing::namesIn(temporary.path()), std::vector<std::string>{"private.png"});
}

} // namespace
} // namespace ormivale
