#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace ormivale {

// Writes every byte, resuming after interruptions; false with errno set on failure.
bool writeAll(int descriptor, std::string_view bytes);

// Creates the folder and its missing parents, private to the user (0700), like `mkdir -p`;
// true when a folder is there in the end, else false with errno set.
bool makePrivateFolders(const std::string& folder);

// Why a save did not take the place of its destination: a failed system call (its error number),
// or something other than a file standing there (code 0). The message is a whole sentence.
struct FileReplacementError {
    int code = 0;
    std::string message;

    const std::string& description() const { return message; }
    bool operator==(const FileReplacementError&) const = default;
};

// Saves over a path someone named replace a regular file or make a new one, and never anything
// else: a folder, a named pipe, a device or a socket stays as it is, and so does what a symbolic
// link leads to when it is one of those.

// Whether the system lets `user` follow a link owned by `linkOwner` that stands in a folder owned
// by `folderOwner` with mode `folderMode`, where it protects links in shared folders: in a sticky
// folder everyone may write to (such as /tmp), only links of the user or of the folder's owner.
// A save follows links by this rule wherever it runs, so that another user's link there never
// leads it to one of the user's own files. The same rule keeps a save from replacing another
// user's file there, which would hand the new file to that user.
bool mayFollowLink(uid_t linkOwner, uid_t folderOwner, mode_t folderMode, uid_t user);

// The path a save to `destination` writes: the destination itself, or the regular file its
// symbolic links lead to (the links stay), with the links among its folders resolved, so that it
// names the folder the file really is in. The path is looked up one name at a time, as the system
// would. A link that leads nowhere is itself replaced. Fails, naming what stands there, when that
// is not a regular file, when a link on the way (among the folders too) may not be followed
// (`mayFollowLink`), or when the file is another user's in a shared folder.
Expected<std::string, FileReplacementError> fileToReplace(const std::string& destination);

// Moves the finished file `staged`, in the folder open as `stagingFolder`, to `name` in the
// folder open as `folder` (on the same file system), in one step, after looking once more at what
// stands there now: a folder, named pipe, device or socket that took the name before that look is
// refused and left alone, and so is another user's file in a shared folder. The look holds only
// for its moment: anything but a folder made at the name between the look and the rename is still
// replaced (its name only; nothing is written into it). `destination` is the path as named, for
// the message, which says it leads elsewhere when `throughLink`.
Expected<Done, FileReplacementError> moveIntoPlace(int stagingFolder, const std::string& staged, int folder,
                                                   const std::string& name, const std::string& destination,
                                                   bool throughLink);

// Writes a file's contents into the new, empty file open to read and write as `descriptor` (which
// stays open: the save closes it), and only through it: 0 when done, else the error number that
// says what went wrong (ENOSPC when the disk is full, EIO for a failure without a better name).
using ContentsWriter = std::function<int(int descriptor)>;

// Makes a new file beside the file to replace, private to the user from the start, in a private
// folder of its own (see `StagingFolder`), lets `writeContents` fill it, flushes it to the disk and
// moves it into place. Once the destination's folder is found and checked (`fileToReplace`),
// every step acts on that folder as it was opened then, never on its path looked up again:
// whoever may rename folders on the way (another user in a shared folder, the owner of a folder
// above) cannot send the file anywhere else. The destination holds either its previous file or
// all of the new one, and no temporary file remains; a file someone else put in the new file's
// place, which then took the name, makes the save fail. A replaced file's permissions carry over
// to the new one once its contents are written (a read-only file is replaced by a read-only
// file), and so do its owner and group where the system allows (a group the user is no member of
// gives way to the user's, with no more access than others had); a new file takes the mode the
// process's mask gives. Once the save has made its own folder and file, what saves that were
// stopped (a crash, a kill) left beside the file is removed; what saves still running use is
// kept, and so is anything that is not plainly such a save's (see
// `StagingFolder::removeStoppedSaves`), whatever its name. A failure is a sentence that names the
// file, says what happened, whether the previous file is unchanged, and what to do.
Expected<Done, FileReplacementError> writeFileReplacing(const std::string& destination,
                                                        const ContentsWriter& writeContents);
Expected<Done, FileReplacementError> writeFileReplacing(const std::string& destination, std::string_view bytes);

// The mode a new file takes when it replaces a file of mode `replaced`: the same, less the
// set-user-ID bit when the owner could not be kept, and less the set-group-ID bit and any access
// beyond the others' for its group when the group could not be kept.
mode_t modeForReplacement(mode_t replaced, bool ownerKept, bool groupKept);

// Moments of a save at which another program could change the folders on its way: the
// destination's folder has been found and checked (`folderFound`), a staging folder has just been
// made and not yet opened (`stagingFolderMade`) or just opened (`stagingFolderOpened`), and the
// new file has been made, empty, in its staging folder (`fileMade`). Tests act at them through the
// observer, which is called on the saving thread; none is set outside tests.
enum class SaveMoment { folderFound, stagingFolderMade, stagingFolderOpened, fileMade };
void setSaveMomentObserverForTesting(std::function<void(SaveMoment)> observer);

} // namespace ormivale
