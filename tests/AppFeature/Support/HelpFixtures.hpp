#pragma once

#include "AppFeature/Help/HelpCatalog.hpp"

#include <vector>

namespace ormivale::testing {

// The commands on the map and the selection as the menus offer them.
std::vector<KeyedCommand> commandTableForHelp();

// Help with or without the assistant server installed.
const HelpCatalog& helpCatalog(bool hasAssistantServer = true);

} // namespace ormivale::testing
