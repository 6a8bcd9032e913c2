#pragma once

#include <sqlite3.h>

#include <algorithm>

namespace ormivale {

// A VFS named `name` that takes everything from `base` but opening a file (`open`, into `fileSize`
// bytes a file) and the pointer it keeps (`appData`), to be registered by the caller. Version 2 at
// most: the later calls of `base` would reach its own files.
inline sqlite3_vfs derivedVFS(const sqlite3_vfs& base, const char* name, int fileSize, void* appData,
                              decltype(sqlite3_vfs::xOpen) open) {
    sqlite3_vfs vfs = base;
    vfs.iVersion = std::min(base.iVersion, 2);
    vfs.szOsFile = fileSize;
    vfs.pNext = nullptr;
    vfs.zName = name;
    vfs.pAppData = appData;
    vfs.xOpen = open;
    return vfs;
}

} // namespace ormivale
