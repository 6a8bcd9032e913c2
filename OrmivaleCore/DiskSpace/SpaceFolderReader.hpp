#pragma once

#include "OrmivaleCore/DiskSpace/FileSpace.hpp"
#include "OrmivaleCore/DiskSpace/SpaceBackError.hpp"
#include "OrmivaleCore/DiskSpace/SpaceTally.hpp"
#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Scanning/ProtectedLocations.hpp"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace ormivale {

// How a file system tells which of a file's blocks are its own.
enum class BlockSharing {
    none,        // every file's allocation is its own (ext4, tmpfs, FAT, …)
    extents,     // blocks may be shared with clones and snapshots; the extent map flags them
    unmeasurable // blocks may be shared and the file system cannot say which (ZFS)
};

// The file system types whose files can share blocks, by how that can be read.
BlockSharing blockSharingOf(std::string_view fileSystemType);

// A folder that was read and has subfolders still waiting: they are opened relative to it, so
// reading a folder never walks its whole path again and a waiting folder keeps only its name.
// It stays open while any of them waits, unless too many folders are open already: then a
// subfolder is opened from the nearest ancestor that is still open.
class ReadFolder {
public:
    // Takes the descriptor (or -1 for none kept).
    ReadFolder(std::shared_ptr<const ReadFolder> parent, std::string name, int descriptor);
    ~ReadFolder();
    ReadFolder(const ReadFolder&) = delete;
    ReadFolder& operator=(const ReadFolder&) = delete;

    // Opens the folder `name` inside this one without following links; -1 with errno set.
    int openFolderNamed(const std::string& name) const;

    // Whether one more folder may be kept open now; a true answer reserves the place, which the
    // ReadFolder made with that descriptor gives back.
    static bool mayKeepOpen();

private:
    // Kept only while this folder is not open itself; none for the measured item, whose
    // `name_` is its path. Mutable so that a chain of ancestors can be let go without recursion.
    mutable std::shared_ptr<const ReadFolder> parent_;
    std::string name_;
    int descriptor_;
};

// A folder still to be read: the measured item by its path, or a subfolder by its name in a
// folder read before; and its node among the protected places (none: nothing beneath it is
// protected).
struct SpaceFolder {
    std::string path; // the measured item's path, or the name in `parent`
    std::optional<int> position;
    std::shared_ptr<const ReadFolder> parent;
};

// One folder's own entries, and its subfolders to read, in directory order.
struct SpaceRead {
    SpaceTally tally;
    std::vector<SpaceFolder> folders;
};

// Bytes of an open file's extents that other files or snapshots share; none when the file
// system gives no extent map.
std::optional<int64_t> sharedExtentBytes(int fd);

// The space facts of the file at `path` (a final link is not followed); none when the file
// cannot be examined or its own blocks cannot be told.
std::optional<FileSpace> fileSpace(std::string_view path, BlockSharing sharing);

// Reads one folder, or with `isItem` the measured item, which may be a file. Never enters
// another mount and never follows a link. A folder that cannot be read counts as unreadable; the
// item that cannot be examined or opened is an error. None only for an item that is a file
// whose own blocks cannot be told.
Expected<std::optional<SpaceRead>, SpaceBackError> readSpace(const SpaceFolder& folder,
                                                            const ProtectedLocations& skipping, bool isItem,
                                                            BlockSharing sharing, const std::stop_token& stop);

} // namespace ormivale
