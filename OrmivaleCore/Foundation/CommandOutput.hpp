#pragma once

#include <ostream>
#include <string_view>

namespace ormivale {

// Ends what a command-line program printed on `output`: flushes it and, when any of it could not
// be written (a full disk, a closed pipe), says so on `errors` as "PROGRAM: couldn’t write to
// standard output: REASON". True when all of it was written. Both programs end with status 1
// after a false, so that a script can tell the text never arrived.
bool finishCommandOutput(std::ostream& output, std::ostream& errors, std::string_view program);

} // namespace ormivale
