#pragma once

#include "Support/ProgramRun.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ormivale::testing {

struct ProgramOptions {
    // Set (or, with none, removed) in the program's environment; the rest is inherited.
    std::map<std::string, std::optional<std::string>> environment;
    // Run as the user "nobody", so file permissions hold even when the tests run as root.
    bool unprivileged = false;
    std::function<void(pid_t)> whileRunning;
};

// The built `ormivale` with these arguments.
ProgramRun runOrmivale(const std::vector<std::string>& arguments, const ProgramOptions& options = {});
// Any command: the first element is a program found on the PATH, or a path.
ProgramRun runCommand(const std::vector<std::string>& command, const ProgramOptions& options = {});

} // namespace ormivale::testing
