#pragma once

#include "AppFeature/Explorer/Explorer.hpp"
#include "AppFeature/Help/HelpShortcut.hpp"

#include <string_view>
#include <vector>

namespace ormivale {

// How help texts name a command's keys: "{zoomIn}".
std::string_view helpName(Explorer::Command command);

// The command table's titles and keys, for the shortcut table and the help texts.
std::vector<KeyedCommand> explorerCommandKeys();

} // namespace ormivale
