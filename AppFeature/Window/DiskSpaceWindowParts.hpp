#pragma once

namespace ormivale {

struct ExplorerWindowParts;

// Fills the explorer window's slots of the disk-space features: the "Not in this map" popover,
// the space-back popover and the Full Disk Access sheet (which Linux never presents, since the
// permission does not exist there).
void addDiskSpaceParts(ExplorerWindowParts& parts);

} // namespace ormivale
