#pragma once

#include "AppFeature/DiskSpace/DiskSpaceViewStores.hpp"
#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Portrait/DiskPortraitSheetView.hpp"

namespace ormivale {

// The parts of the explorer's store that the features it presents see: each reads its own state
// and sends its own actions, wrapped here into the explorer's.

// The "Not in this map" panel.
HiddenSpaceViewStore hiddenSpaceViewStore(ExplorerViewStore explorer);
// The Full Disk Access guide.
FullDiskAccessGuideViewStore fullDiskAccessGuideViewStore(ExplorerViewStore explorer);
// The Disk Portrait sheet, with its Save Image…, Copy Image and Done.
PortraitSheetViewStore portraitSheetViewStore(ExplorerViewStore explorer);

} // namespace ormivale
