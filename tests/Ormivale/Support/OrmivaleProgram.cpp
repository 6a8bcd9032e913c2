/*
 * Runs a program for the tests: runOrmivale puts the program's path before the arguments, and
 * runCommand merges the environment and passes both to runProgram.
 */
#include "Ormivale/Support/OrmivaleProgram.hpp"

#include <unistd.h>

extern char** environ;

namespace ormivale::testing {

ProgramRun runOrmivale(const std::vector<std::string>& arguments, const ProgramOptions& options) {
    std::vector<std::string> command{ORMIVALE_PROGRAM_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runCommand(command, options);
}

ProgramRun runCommand(const std::vector<std::string>& command, const ProgramOptions& options) {
    ProgramStart start;
    // Splits at the first equals sign, so "A=b=c" gives A the value "b=c".
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string::npos) start.environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : options.environment) {
        if (value) {
            start.environment[name] = *value;
        } else {
            start.environment.erase(name);
        }
    }
    std::vector<std::string> full = command;
    // Only root has privileges to drop; setpriv then becomes the program and the command its
    // arguments.
    if (options.unprivileged && ::geteuid() == 0) {
        full.insert(full.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    }
    // The command must not be empty, since its first element is taken as the program.
    start.arguments.assign(full.begin() + 1, full.end());
    start.whileRunning = options.whileRunning;
    return runProgram(full.front(), start);
}

} // namespace ormivale::testing
