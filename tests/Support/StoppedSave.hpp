#pragma once

#include <cstddef>
#include <string>

namespace ormivale::testing {

// Leaves in `folder` what a save of `fileName` there leaves when it is killed while it writes:
// its staging folder, which no running save holds, with `bytes` of the new file in it (or, where
// the save wrote its file beside the destination, that file). What it left is then renamed
// `stagingName`, a name a save could have given it, unless that is empty. False, saying why on standard
// error, when the save could not be stopped so. It touches no test state: a forked child (one
// running as another user, or with mounts of its own) may call it.
bool leaveStoppedSave(const std::string& folder, const std::string& fileName, size_t bytes,
                      const std::string& stagingName);

} // namespace ormivale::testing
