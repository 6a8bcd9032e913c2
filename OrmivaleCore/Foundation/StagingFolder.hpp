#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/FileDescriptor.hpp"

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace ormivale {

// A private folder (0700) that a save makes beside the file it replaces, to hold the new file
// while it is written. It stays locked while the save runs, so that another save's sweep tells
// it from the folder of a save that was stopped, and carries a mark by which a sweep knows it for
// a save's where the file system keeps marks. The file is made, filled and moved only through the
// folder's descriptor: whoever may rename entries in the destination's folder could move the
// folder away or put something else at its name, and neither leads the file anywhere else. A
// folder moved away is still saved in; only one that is gone sends the save to make another.
// Nothing about it depends on the owner the file system shows, which FAT, CIFS, NFS and sshfs
// can show as a fixed user: a save succeeds wherever the user may make and write files.
class StagingFolder {
public:
    // The name of the new file in its folder: a name of the save's own that no person gives a
    // file, so that a sweep tells a stopped save's file by it where folders take no mark.
    static const std::string fileName;

    // Steps of making a folder at which another program could change it: made and not yet opened,
    // and opened.
    enum class Step { made, opened };

    // Makes the folder in the folder open as `parent`, locked and marked; else the error number
    // (EAGAIN when something else removed or replaced every folder it made). `reached` is told of
    // each step of each folder it makes.
    static Expected<StagingFolder, int> make(int parent, const std::function<void(Step)>& reached = {});

    StagingFolder(StagingFolder&& other) noexcept;
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    StagingFolder& operator=(StagingFolder&&) = delete;
    // Removes the file, unless it was moved out, and the folder while its name still names it.
    ~StagingFolder();

    int descriptor() const { return descriptor_.get(); }

    // Makes the new, empty file in the folder, open to read and write; else the error number.
    Expected<FileDescriptor, int> makeFile();

    // The file has left the folder.
    void fileMoved() { madeFile_ = false; }

private:
    StagingFolder(int parent, std::string name, FileDescriptor descriptor);

    int parent_;
    std::string name_;
    FileDescriptor descriptor_;
    bool madeFile_ = false;
};

// Removes the user's staging folders in the folder open for reading as `folder` whose save no
// longer runs: a running save holds a lock on its folder, which goes with its process. Only what
// is plainly a stopped save's folder goes: an empty one, or one private to the user holding
// nothing but the one file a save makes (regular, of one link), named as the folder's mark says
// or, unmarked, by `StagingFolder::fileName`. Anything else with such a name (a folder of the
// user's that someone who may rename entries here renamed, another user's) stays as it is.
void removeStaleStagingFolders(int folder);

// Tests stand in for a file system that shows every entry as owned by one user, whoever made it
// (FAT or CIFS mounted with `uid=`, NFS that squashes its users, sshfs without id mapping): the
// staging folders' checks then see `owner` as every folder's owner. None: what the system shows.
void setShownOwnerForTesting(std::optional<uid_t> owner);

} // namespace ormivale
