/*
 * Gives a test a uniquely named folder that is deleted with the object, along with helpers to fill
 * and inspect it. Deletion walks the tree through open folder descriptors, emptying each folder
 * before removing it. Failures while setting up are reported to gtest and the test goes on,
 * whereas deletion ignores errors.
 */
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace ormivale::testing {
namespace {

void removeContents(int folder) {
    // On success the stream owns the descriptor and closedir closes it; on failure it is still
    // ours to close.
    DIR* stream = fdopendir(folder);
    if (!stream) {
        close(folder);
        return;
    }
    while (dirent* entry = readdir(stream)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // O_NOFOLLOW makes this fail for a symbolic link, so the link itself is unlinked below and
        // the folder it points to is left alone. Plain files fail too, through O_DIRECTORY.
        const int child = openat(dirfd(stream), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
            // A test may leave a folder without write permission, say 0500, and its entries could
            // not be deleted until the owner gets that back.
            fchmod(child, 0700);
            removeContents(child);
            unlinkat(dirfd(stream), name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(dirfd(stream), name.c_str(), 0);
        }
    }
    closedir(stream);
}

} // namespace

void removeTree(const std::string& path) {
    // A path that is a file or a symbolic link cannot be opened this way and is simply unlinked.
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        unlink(path.c_str());
        return;
    }
    removeContents(folder);
    rmdir(path.c_str());
}

TemporaryFolder::TemporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/ormivale-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() { removeTree(path_); }

std::string TemporaryFolder::operator/(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
}

void TemporaryFolder::makeFolder(std::string_view relative) const {
    const std::string path = *this / relative;
    if (mkdir(path.c_str(), 0755) != 0) ADD_FAILURE() << "mkdir " << path << ": " << std::strerror(errno);
}

void TemporaryFolder::writeFile(std::string_view relative, std::string_view contents) const {
    const std::string path = *this / relative;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        ADD_FAILURE() << "open " << path << ": " << std::strerror(errno);
        return;
    }
    if (write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size())) {
        ADD_FAILURE() << "write " << path << ": " << std::strerror(errno);
    }
    close(fd);
}

void TemporaryFolder::writeFile(std::string_view relative, size_t byteCount) const {
    writeFile(relative, std::string(byteCount, 'x'));
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

int64_t allocationOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    // st_blocks counts units of 512 bytes whatever the file system's block size, so 8 blocks give
    // 4096. A sparse file can therefore give less than its length.
    return int64_t(info.st_blocks) * 512;
}

// A folder that cannot be opened gives an empty list. Sorting makes the result independent of the
// order readdir happens to use.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* stream = opendir(folder.c_str())) {
        while (dirent* entry = readdir(stream)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(stream);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace ormivale::testing
