#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ormivale {

// Runs a program (no shell: the arguments reach it as they are) with standard input and
// standard error on the null device, and gives its standard output when it exits with status
// 0. None when it cannot be started, fails, or prints more than `maximumSize` bytes. Waits for
// the program: never call it on the main thread.
std::optional<std::string> processOutput(const std::string& executable, const std::vector<std::string>& arguments,
                                         size_t maximumSize = 64 * 1024 * 1024);

} // namespace ormivale
