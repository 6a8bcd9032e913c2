#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <vector>

namespace ormivale {

// Places under a watched root to read again: folders whose own entries changed (their subfolders
// stay as they are) and subtrees to read whole. Neither list is sorted or freed of duplicates.
struct ChangedFolders {
    std::vector<URL> folders;
    std::vector<URL> subtrees;

    // Read the whole tree again.
    static ChangedFolders everything(const URL& root) { return ChangedFolders{{}, {root}}; }

    // Whether some subtree names the root itself (compared by standardised path).
    bool includesAll(const URL& root) const {
        const std::string rootPath = root.standardized().path();
        for (const auto& subtree : subtrees) {
            if (subtree.standardized().path() == rootPath) return true;
        }
        return false;
    }

    bool isEmpty() const { return folders.empty() && subtrees.empty(); }
    bool operator==(const ChangedFolders&) const = default;
};

} // namespace ormivale
