#pragma once

#include <map>
#include <string>
#include <vector>

namespace ormivale::testing {

// What a started program wrote and how it ended.
struct PipedRun {
    std::string output;     // standard output, every byte
    std::string errors;     // standard error
    int exitStatus = -1;    // the exit status, or -1 when it did not exit normally
    std::vector<std::string> lines() const; // standard output split at line feeds (the last one ends it)
};

// Starts the program at `path` with exactly `environment`, writes `input` to its standard input
// (from another thread, so a large input cannot deadlock against the replies), closes it and
// collects everything until the program exits.
PipedRun runPiped(const std::string& path, const std::string& input,
                      const std::map<std::string, std::string>& environment);

} // namespace ormivale::testing
