#pragma once

#include <ostream>
#include <string_view>

namespace ormivale {

// Ends what a command-line program printed on `output`: flushes it and, when any of it could not
// be written (a full disk, a closed pipe), says so on `errors` as "PROGRAM: couldn’t write to
// standard output: REASON". True when all of it was written. Both programs end with status 1
// after a false, so that a script can tell the text never arrived.
bool finishCommandOutput(std::ostream& output, std::ostream& errors, std::string_view program);

// Puts /dev/null on each of standard input, output and error that was closed when the program
// started (`program >&-`), before anything else opens a descriptor: otherwise the next file,
// socket or display connection opened takes that number, and whatever is printed or logged goes
// into it. The null device is open for reading only, so a write to a standard stream still fails
// as it did on the closed one (EBADF), and a command that could not print says so and fails.
void openClosedStandardDescriptors();

} // namespace ormivale
