#pragma once

#include "OrmivaleMCP/Tools/ScanTools.hpp"

namespace ormivale {

// One saved scan the tools opened: the file, the stamp it had when read, and its tree.
struct ScanTools::Opened {
    URL url;
    FileStamp file;
    FileNode root;
};

} // namespace ormivale
