#pragma once

#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"

#include <utility>

namespace ormivale {

// The result of reading one folder tree: the root of the new tree, and for every folder taken
// over unchanged from an older tree, its id here mapped to its id there.
struct RescannedFolder {
    FileNode scan;
    FileRecords::KeepingMap kept;

    explicit RescannedFolder(FileNode scan, FileRecords::KeepingMap kept = {})
        : scan(std::move(scan)), kept(std::move(kept)) {}
};

} // namespace ormivale
