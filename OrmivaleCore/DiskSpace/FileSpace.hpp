#pragma once

#include <cstdint>

namespace ormivale {

// The space facts of one file. A file's identity is its device and inode: inode numbers repeat
// across btrfs subvolumes, which have devices of their own.
struct FileSpace {
    uint64_t device = 0;
    uint64_t fileID = 0;      // the inode, shared by all hard links of the file
    int64_t linkCount = 1;
    int64_t allocatedSize = 0;
    int64_t privateSize = 0;  // blocks no other file or snapshot shares; never above allocatedSize
    uint64_t cloneID = 0;     // 0: not reported (Linux reports no clone families)
    int64_t cloneCount = 0;   // 0: not reported
    bool mayShareBlocks = false;

    bool operator==(const FileSpace&) const = default;
};

} // namespace ormivale
