#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ormivale::testing {

// What a started program wrote and how it ended.
struct ProgramRun {
    std::string output;     // standard output, every byte
    std::string errors;     // standard error
    int exitStatus = -1;    // the exit status, or -1 when it did not exit normally
    std::vector<std::string> lines() const; // standard output split at line feeds (the last one ends it)
};

// Starts the program at `path` with exactly `environment`, writes `input` to its standard input
// (from another thread, so a large input cannot deadlock against the replies), closes it and
// collects everything until the program exits.
ProgramRun runProgram(const std::string& path, const std::string& input,
                      const std::map<std::string, std::string>& environment);

// How to start a program in full.
struct ProgramStart {
    std::vector<std::string> arguments; // after the program's name
    std::map<std::string, std::string> environment; // exactly these variables
    std::string input;
    // Called with the child's id once it runs, before its outputs are read to the end.
    std::function<void(pid_t)> whileRunning;
};

// The same with arguments; `program` is a path or a name looked up on the PATH.
ProgramRun runProgram(const std::string& program, const ProgramStart& start);

} // namespace ormivale::testing
