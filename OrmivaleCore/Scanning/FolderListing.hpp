#pragma once

#include "OrmivaleCore/FileTree/FileRecordKind.hpp"
#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/POSIXError.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ormivale {

// One folder's entries as read from disk, in the order the file system returned them: names
// back to back (exact bytes), allocated sizes divided among hard links, times and record kinds.
struct FolderListing {
    struct Item {
        int64_t allocatedSize = 0; // 0 for directories
        size_t nameEnd = 0;        // end of the name in nameBytes
        uint32_t creationTime = 0;
        uint32_t modificationTime = 0;
        FileRecordKind kind = FileRecordKind::file;

        bool operator==(const Item&) const = default;
    };

    std::vector<uint8_t> nameBytes;
    std::vector<Item> items;
    int64_t byteCount = 0;

    // The item's name bytes, and the name decoded as UTF-8 with repair.
    std::string_view nameBytesOf(size_t index) const;
    std::string name(size_t index) const;

    // The items whose decoded names are not in `names`, with names, ends and byteCount rebuilt.
    FolderListing removing(const std::set<std::string>& names) const;

    // The items of kind `folder` (mount points excluded): their positions here, and a listing
    // of just them with byteCount the sum of their sizes.
    std::pair<std::vector<size_t>, FolderListing> subfolders() const;

    bool operator==(const FolderListing&) const = default;

private:
    // Appends item `index` with its name to `target`, keeping the name ends and byteCount.
    void appendCopy(size_t index, FolderListing& target) const;
};

// Lists one folder without following links and without descending: "." and ".." are skipped,
// every other entry is kept, an entry that cannot be examined with what is known of it. Fails with the POSIX error
// of opening or reading the folder (EIO when the code is unknown); nothing half-listed is kept.
Expected<FolderListing, POSIXError> listFolder(std::string_view path);
// The same for a folder already open at `descriptor` (which stays open).
Expected<FolderListing, POSIXError> listOpenedFolder(int descriptor);
// The same with the folder's `mountIdentifier` already known (0: unknown), as it is for every
// folder below a listed one that was not marked as a mount point.
Expected<FolderListing, POSIXError> listOpenedFolder(int descriptor, uint64_t folderMount);

struct ItemTimes {
    uint32_t creation = 0;
    uint32_t modification = 0;
    bool operator==(const ItemTimes&) const = default;
};

// The item's own times (links not followed); (0, 0) when it cannot be examined.
ItemTimes itemTimes(std::string_view path);

// Opens a folder read-only (O_DIRECTORY | O_CLOEXEC, never through a symbolic link), piece by
// piece when the path is too long for one call. The descriptor, or -1 with errno set.
int openFolder(std::string_view path);
// Pieces of fewer than 4,096 bytes (the system's PATH_MAX), cut at slashes. An empty path gives
// AT_FDCWD, which callers treat as a failure; a path with no slash within 4,095 bytes fails with
// ENAMETOOLONG.
int openFolderInPieces(std::string_view path);

// Whole seconds since 1970 as listings keep them: 0 when not after 1970, 0xFFFFFFFF beyond.
uint32_t clampedSeconds(int64_t seconds);

// One hard link's share of an allocation, rounded up.
int64_t allocationShare(int64_t allocatedSize, uint64_t linkCount);

} // namespace ormivale
