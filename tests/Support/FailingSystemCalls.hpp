#pragma once

#include <optional>
#include <vector>

namespace ormivale::testing {

// Makes the system calls numbered `calls` (SYS_write, SYS_renameat2, …) fail with `code` from now
// on in this process, as a disk would fail them (the kernel applies a filter to them); with
// `fromDescriptor`, only those whose first argument is a descriptor from that number on (so that
// writes to standard output and error still work). False when the system would not take the
// filter. Meant for a forked child: the filter cannot be taken off again.
bool failSystemCallsFromNowOn(const std::vector<long>& calls, int code, std::optional<int> fromDescriptor = std::nullopt);

} // namespace ormivale::testing
