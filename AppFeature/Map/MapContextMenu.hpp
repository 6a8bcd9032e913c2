#pragma once

#include "AppFeature/Explorer/Explorer.hpp"
#include "AppFeature/Map/MapContextMenuModel.hpp"

#include <functional>

class QMenu;
class QWidget;

namespace ormivale {

// The map's context menu as a Qt menu: the header as an inactive line, the groups between
// separators, every item present, disabled when its command cannot run. Choosing an item calls
// `invoke` with its command. The menu deletes itself when it closes.
QMenu* makeMapContextMenu(const MapContextMenuModel& model, std::function<void(Explorer::Command)> invoke,
                          QWidget* parent);

} // namespace ormivale
