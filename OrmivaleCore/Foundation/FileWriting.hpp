#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"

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

// The path a save to `destination` writes: the destination itself, or the regular file its
// symbolic links lead to (the links stay). A link that leads nowhere is itself replaced. Fails,
// naming what stands there, when that is not a regular file.
Expected<std::string, FileReplacementError> fileToReplace(const std::string& destination);

// Moves the finished file `staged` to `target` (a path from `fileToReplace`, on the same file
// system) in one step, after looking once more at what stands there now: a folder, named pipe,
// device or socket that took the name meanwhile is refused and left alone. `destination` is the
// path as named, for the message.
Expected<Done, FileReplacementError> moveIntoPlace(const std::string& staged, const std::string& target,
                                                   const std::string& destination);

// Writes `bytes` to a new file beside the file to replace, flushes it to the disk and moves it
// into place: the destination holds either its previous file or all of the new one, and no
// temporary file remains. A replaced file's permissions carry over to the new one.
Expected<Done, FileReplacementError> writeFileReplacing(const std::string& destination, std::string_view bytes);

} // namespace ormivale
