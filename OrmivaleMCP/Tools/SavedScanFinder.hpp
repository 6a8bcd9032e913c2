#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ormivale {

// Finds saved-scan files without an index service: first the files the application recorded
// when it saved or opened them, then a walk of the home folder that is bounded in time and
// size. The walk skips hidden folders and caches, does not follow symbolic links or enter other
// mounts, and lists only regular files whose name ends in ".ormivale" (any case). No file is
// opened: only names and attributes are read.
class SavedScanFinder {
public:
    struct Options {
        std::optional<std::string> listFile;   // the recorded list (SavedScanList's file)
        std::optional<std::string> homeFolder; // where the walk starts
        std::chrono::steady_clock::duration timeBudget = std::chrono::seconds(2);
        size_t maximumFiles = 10000;
        size_t maximumPendingFolders = 100000;
    };

    explicit SavedScanFinder(Options options) : options_(std::move(options)) {}

    // The standard list file and the user's home folder.
    static SavedScanFinder standard();

    // Recorded files that still are regular files, in the list's order, then the files the
    // walk finds, breadth first; each file once.
    std::vector<URL> find() const;

private:
    void walk(std::vector<URL>& found) const;
    Options options_;
};

} // namespace ormivale
