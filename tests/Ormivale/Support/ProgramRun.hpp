#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ormivale::testing {

// One run of the built `ormivale`, its outputs and how it ended.
struct ProgramRun {
    int exitStatus = -1; // -1 when it ended by a signal or could not start
    std::string output;
    std::string errors;
};

struct ProgramOptions {
    // Set (or, with none, removed) in the program's environment; the rest is inherited.
    std::map<std::string, std::optional<std::string>> environment;
    // Run as the user "nobody", so file permissions hold even when the tests run as root.
    bool unprivileged = false;
    // Called with the child's id once it runs; the run then waits for it to end.
    std::function<void(pid_t)> whileRunning;
};

ProgramRun runProgram(const std::vector<std::string>& arguments, const ProgramOptions& options = {});

// The built program's path.
std::string programPath();

} // namespace ormivale::testing
