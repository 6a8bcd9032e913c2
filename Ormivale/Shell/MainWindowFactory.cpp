#include "Ormivale/InterimMapWindow.hpp"
#include "Ormivale/Shell/ExplorerHost.hpp"

namespace ormivale {

MainWindowFactory applicationMainWindowFactory() { return [] { return makeInterimExplorerHost(); }; }

} // namespace ormivale
