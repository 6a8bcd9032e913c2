#pragma once

#include "AppFeature/Window/ExplorerWindowParts.hpp"

namespace ormivale {

// Puts this feature's widgets in the explorer window's slots: the strip of changes since the
// last scan, the kind and change legends, the largest-files list and the toolbar's filter button.
void addPanelParts(ExplorerWindowParts& parts);

} // namespace ormivale
