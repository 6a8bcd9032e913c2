#include "AppFeature/Window/ExplorerWindowParts.hpp"

#include "AppFeature/Panels/PanelParts.hpp"

namespace ormivale {

ExplorerWindowParts ExplorerWindowParts::standard() {
    ExplorerWindowParts parts;
    addPanelParts(parts);
    return parts;
}

} // namespace ormivale
