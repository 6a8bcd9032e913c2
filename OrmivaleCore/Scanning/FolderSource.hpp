#pragma once

#include "OrmivaleCore/FileTree/ChangeHistoryMark.hpp"
#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/POSIXError.hpp"
#include "OrmivaleCore/Scanning/FolderListing.hpp"

#include <functional>
#include <optional>
#include <string>

namespace ormivale {

// The scanner's seam to the file system. Every member may be called from many tasks at once.
// Paths below the scanned folder end in "/".
struct FolderSource {
    // The entries of one folder; fails when the folder cannot be listed.
    std::function<Expected<FolderListing, POSIXError>(const std::string& path)> list;
    // The item's own creation and modification time; zeros when it cannot be read.
    std::function<ItemTimes(const std::string& path)> times;
    // Whether the items are real files whose contents can be read.
    bool holdsFiles = true;
    // Whether a folder can be listed now.
    std::function<bool(const std::string& path)> canList = [](const std::string&) { return true; };
    // The current position in the change record of the volume holding the path.
    std::function<std::optional<ChangeHistoryMark>(const std::string& path)> changeHistoryMark =
        [](const std::string&) { return std::optional<ChangeHistoryMark>(); };
    // The path under which a chosen folder is read: the user chose that folder, so links in its
    // own path are resolved once; below it nothing is ever reached through a link. Empty: as given.
    std::function<std::string(const std::string& path)> readingPath;

    // Reading below folders already open, so that every open resolves one name and a deep tree
    // costs no more than a wide one. A source without it is read through `list` and `canList`
    // with whole paths.
    struct Descriptors {
        // Opens the chosen folder (its reading path); the descriptor, or the error.
        std::function<Expected<int, POSIXError>(const std::string& path)> openFolder;
        // Opens the entry `name` of the folder open at `parent`, never through a link.
        std::function<Expected<int, POSIXError>(int parent, const char* name)> openBelow;
        // The entries of the folder open at `descriptor` (which stays open), given the mount
        // that `mount` told for it or for the folder it was opened below (entries on any other
        // mount are mount points).
        std::function<Expected<FolderListing, POSIXError>(int descriptor, uint64_t mount)> list;
        // The mount that the entries of the folder open at `descriptor` belong to unless they
        // are mounts themselves; 0 when the system does not say.
        std::function<uint64_t(int descriptor)> mount;
        // Whether the entry `name` of the folder open at `parent` can be listed now.
        std::function<bool(int parent, const char* name)> canListBelow;
    };
    std::optional<Descriptors> descriptors;

    // The real file system: listings that refuse a symbolic link anywhere below the resolved
    // scanned folder, `access` for read and search, and the live change record; read through
    // descriptors.
    static FolderSource disk();
};

// Opens a folder read-only, refusing a symbolic link in any component of the path (also in a
// path too long for one call). The descriptor, or -1 with errno set; ENOSYS where the kernel
// cannot refuse links along a path.
int openFolderWithoutLinks(const std::string& path);

} // namespace ormivale
