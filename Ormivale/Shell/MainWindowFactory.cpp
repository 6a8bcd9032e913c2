#include "Ormivale/Shell/StoreExplorerHost.hpp"
#include "Ormivale/Shell/ExplorerHost.hpp"

namespace ormivale {

MainWindowFactory applicationMainWindowFactory() { return [] { return makeStoreExplorerHost(); }; }

} // namespace ormivale
