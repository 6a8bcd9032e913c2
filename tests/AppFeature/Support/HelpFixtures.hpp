#pragma once

#include "AppFeature/Help/HelpCatalog.hpp"


namespace ormivale::testing {

// Help with or without the assistant server installed.
const HelpCatalog& helpCatalog(bool hasAssistantServer = true);

} // namespace ormivale::testing
