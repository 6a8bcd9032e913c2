#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/FileDescriptor.hpp"

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>

namespace ormivale {

// Where a save writes its new file before the file takes its name: a private folder (0700) made
// beside the file it replaces, or, where the file system will not let the user open a folder the
// user just made (one that shows every entry as another user's and checks that owner), a file of
// a reserved name beside it. The folder stays locked while the save runs, so that another save's
// sweep tells it from the folder of a save that was stopped, and carries a mark by which a sweep
// knows it for a save's where the file system keeps marks; a file beside names the process that
// writes it. The file is made private (0600) from the start, and is made, filled and moved only
// through descriptors: whoever may rename entries in the destination's folder could move the
// folder away or put something else at its name, and neither leads the file anywhere else. A
// folder moved away is still saved in; one that is gone, or one that the user did not make (its
// owner is not the owner the file system gives what the user makes, or others may write in it
// where the file system keeps modes), sends the save to make another.
class StagingFolder {
public:
    // The name of the new file in its folder: a name of the save's own that no person gives a
    // file, so that a sweep tells a stopped save's file by it where folders take no mark. A file
    // beside the destination has this name, a dash and its process's key.
    static const std::string fileName;

    // Steps of making a folder at which another program could change it: made and not yet opened,
    // and opened.
    enum class Step { made, opened };

    // Makes the place for the new file in the folder open as `parent`, and the new, empty file in
    // it, open to read and write; else the error number (EAGAIN when something else removed or
    // replaced every folder it made). `reached` is told of each step of each folder it makes.
    static Expected<StagingFolder, int> make(int parent, const std::function<void(Step)>& reached = {});

    StagingFolder(StagingFolder&& other) noexcept;
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    StagingFolder& operator=(StagingFolder&&) = delete;
    // Removes the file, unless it was moved out, and the folder while its name still names it.
    ~StagingFolder();

    // The folder the new file is in (the staging folder, or the destination's folder), and the
    // file's name there.
    int folder() const { return folder_ ? folder_.get() : parent_; }
    const std::string& stagedName() const { return stagedName_; }
    // The new file, open to read and write until the save closes it.
    FileDescriptor& file() { return file_; }

    // The file has left its folder.
    void fileMoved() { fileStaged_ = false; }

    // Removes from the folder open for reading as `listing` (the one the place was made in) what
    // saves that no longer run left there. Only what is plainly such a save's goes, judged by
    // what this save's own folder and file show on this file system: a staging folder shown with
    // this save's folder's owner and mode that no running save holds, empty or holding nothing
    // but the one file a save makes (regular, of one link, of the owner this save's file shows)
    // and no mark naming anything else; a file beside of the same kind whose process has ended.
    // Anything else with such a name (a folder of the user's that someone who may rename entries
    // here renamed, another user's) stays as it is.
    void removeStoppedSaves(int listing) const;

private:
    StagingFolder(int parent, std::string folderName, FileDescriptor folder);
    // Makes the file beside the destination instead, once the folder made at `unopened` could
    // not be opened.
    static Expected<StagingFolder, int> makeBeside(int parent, const std::string& unopened);

    int parent_;
    // The staging folder's name in the parent, "" when it is not the save's to remove.
    std::string folderName_;
    FileDescriptor folder_;
    std::string stagedName_;
    FileDescriptor file_;
    // What the folder the save made and its file show: the shape of a stopped save's.
    struct stat folderShown_ {};
    struct stat fileShown_ {};
    bool folderShapeKnown_ = false;
    bool fileStaged_ = false;
};

// The status of `name` in the folder open as `folder`, without following a link (of `folder`
// itself when `name` is empty), with the owner and mode the file system shows; false with errno
// set when there is none. Every owner and mode a save reads goes through it.
bool statusAsShown(int folder, const std::string& name, struct stat& status);

// Tests stand in for a file system that shows owners and modes of its own (FAT with fixed modes,
// FAT or CIFS mounted with `uid=`, NFS that squashes its users, sshfs or another pass-through
// without id mapping): `show` rewrites every status `statusAsShown` gives (its owner and mode: which entry it is stays
// as it is). None: what the system
// shows.
void setShownStatusForTesting(std::function<void(struct stat&)> show);

} // namespace ormivale
