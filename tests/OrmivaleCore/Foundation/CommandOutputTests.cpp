#include "OrmivaleCore/Foundation/CommandOutput.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ormivale {
namespace {

// What a standard descriptor is, by device and file number.
struct OpenFile {
    dev_t device = 0;
    ino_t number = 0;
    dev_t special = 0;
    bool operator==(const OpenFile&) const = default;
};

std::optional<OpenFile> openFileAt(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return std::nullopt;
    return OpenFile{status.st_dev, status.st_ino, status.st_rdev};
}

// A program started with some of its standard descriptors closed gets /dev/null there, open for
// reading only: the next file it opens takes a number past them, a write to one fails as on the
// closed descriptor, and those that were open stay as they were. Each case runs in a child, which
// closes its own descriptors and answers in its exit status (the number of the first failed check).
TEST(CommandOutput, ClosedStandardDescriptorsGetTheNullDeviceForReadingOnly) {
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    const std::set<int> cases[] = {{1}, {2}, {0, 2}, {0, 1, 2}};
    for (const auto& closed : cases) {
        std::string name;
        for (const int descriptor : closed) name += std::to_string(descriptor) + " ";
        SCOPED_TRACE("closed: " + name);
        const pid_t child = ::fork();
        if (child == 0) {
            std::optional<OpenFile> before[3];
            for (int descriptor = 0; descriptor < 3; ++descriptor) before[descriptor] = openFileAt(descriptor);
            for (const int descriptor : closed) ::close(descriptor);
            openClosedStandardDescriptors();
            for (int descriptor = 0; descriptor < 3; ++descriptor) {
                const auto now = openFileAt(descriptor);
                if (!now) _exit(10 + descriptor);
                if (!closed.contains(descriptor)) {
                    if (!(now == before[descriptor])) _exit(20 + descriptor);
                    continue;
                }
                if (now->special != null.st_rdev || (::fcntl(descriptor, F_GETFL) & O_ACCMODE) != O_RDONLY)
                    _exit(30 + descriptor);
                errno = 0;
                if (::write(descriptor, "x", 1) != -1 || errno != EBADF) _exit(40 + descriptor);
            }
            const int next = ::open("/dev/null", O_RDONLY);
            _exit(next > 2 ? 0 : 50);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

} // namespace
} // namespace ormivale
