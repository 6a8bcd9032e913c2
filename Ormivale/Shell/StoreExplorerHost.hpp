#pragma once

#include "Ormivale/Shell/ExplorerHost.hpp"

#include <memory>

namespace ormivale {

// The application's explorer: one store of the explorer feature with its live clients, driven on
// the Qt main thread, and the main window that shows it.
std::unique_ptr<ExplorerHost> makeStoreExplorerHost();

} // namespace ormivale
