#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace ormivale {

// A fresh folder holding a chain of folders "d", each holding a file "f" of one byte; made and
// removed through descriptors, since no single path can name the bottom of a deep chain. In
// memory (/dev/shm) where the system offers it, so that making it does not wait on a disk. For
// tests and benchmarks of deep trees.
class FolderChain {
public:
    explicit FolderChain(int depth) : top_(freshFolder()) {
        int folder = open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 0; level < depth && folder >= 0; ++level) {
            const int file = openat(folder, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (file >= 0 && write(file, "x", 1) == 1) ++files_;
            if (file >= 0) close(file);
            if (level + 1 == depth) break;
            const int child = mkdirat(folder, "d", 0755) == 0 ? openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
            close(folder);
            folder = child;
        }
        if (folder >= 0) close(folder);
    }
    // Pulls each grandchild up in place of its emptied parent: no descriptor is kept per level.
    ~FolderChain() {
        const int top = open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (top < 0) return;
        unlinkat(top, "f", 0);
        while (true) {
            unlinkat(top, "d/f", 0);
            if (renameat(top, "d/d", top, "next") != 0) break;
            unlinkat(top, "d", AT_REMOVEDIR);
            renameat(top, "next", top, "d");
        }
        unlinkat(top, "d", AT_REMOVEDIR);
        close(top);
        rmdir(top_.c_str());
    }
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;

    // The folder holding the chain's top.
    const std::string& path() const { return top_; }
    // The files made: the depth, unless the disk refused.
    int files() const { return files_; }

private:
    static std::string freshFolder() {
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : temporary && *temporary ? temporary : "/tmp";
        pattern += "/ormivale-chain-XXXXXX";
        return mkdtemp(pattern.data()) ? pattern : std::string();
    }

    std::string top_;
    int files_ = 0;
};

} // namespace ormivale
