/*
 * Makes a factory that holds the shared settings, so every host it builds gets the same storage.
 */
#include "Ormivale/Shell/StoreExplorerHost.hpp"
#include "Ormivale/Shell/ExplorerHost.hpp"

#include "Architecture/Shared/SettingsFileStorage.hpp"

namespace ormivale {

MainWindowFactory applicationMainWindowFactory(std::shared_ptr<SettingsFileStorage> settings) {
    return [settings = std::move(settings)] { return makeStoreExplorerHost(settings); };
}

} // namespace ormivale
