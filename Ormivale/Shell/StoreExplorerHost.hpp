#pragma once

#include "Ormivale/Shell/ExplorerHost.hpp"

#include <memory>

namespace ormivale {

class SettingsFileStorage;

// The application's explorer: one store of the explorer feature with its live clients, driven on
// the Qt main thread, and the main window that shows it. The settings its state keeps across
// launches live in `settings`, shared with every other holder of the same keys.
std::unique_ptr<ExplorerHost> makeStoreExplorerHost(std::shared_ptr<SettingsFileStorage> settings);

} // namespace ormivale
