#pragma once

#include "OrmivaleCore/Foundation/FileDescriptor.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace ormivale {

// The mount an open folder's entries belong to unless they are mounts themselves; 0 when the
// kernel does not say.
inline uint64_t mountIdentifier(int folder) {
    struct statx status {};
    if (statx(folder, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_MNT_ID, &status) != 0) return 0;
    return (status.stx_mask & STATX_MNT_ID) ? status.stx_mnt_id : 0;
}

// Reads every entry of an open folder except "." and "..", in the order the file system gives,
// through one 64 KiB buffer of getdents64 records; `visit(name, directoryType)` returns false to
// stop early. Returns 0 when the folder was read to its end or the visit stopped, else the errno
// of the read that failed.
template <typename Visit>
int readDirectoryEntries(int folder, Visit&& visit) {
    struct Record {
        uint64_t inode;
        int64_t offset;
        uint16_t length;
        uint8_t type;
        char name[];
    };
    alignas(16) char buffer[65536];
    while (true) {
        const long count = syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return errno;
        if (count == 0) return 0;
        for (long offset = 0; offset < count;) {
            const auto* record = reinterpret_cast<const Record*>(buffer + offset);
            offset += record->length;
            const char* name = record->name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            if (!visit(name, record->type)) return 0;
        }
    }
}

} // namespace ormivale
