#pragma once

#include "Architecture/Testing/FieldPrinter.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

namespace ormivale {

// A scan that waits for the Full Disk Access guide: the folder, and whether it scans the shown
// folder again. Only the folder outlives a relaunch (the guide stores it); the flag does not.
struct PendingScan {
    URL folder;
    bool isScanningAgain = false;
    bool operator==(const PendingScan&) const = default;
    void describe(FieldPrinter& p) const {
        p.field("folder", folder.displayPath()).field("isScanningAgain", isScanningAgain);
    }
};

} // namespace ormivale
