#include "AppFeature/Window/ExplorerWindowParts.hpp"

#include "AppFeature/DiskSpace/DiskSpaceWindowParts.hpp"
#include "AppFeature/Panels/PanelParts.hpp"

namespace ormivale {

ExplorerWindowParts ExplorerWindowParts::standard() {
    ExplorerWindowParts parts;
    addPanelParts(parts);
    addDiskSpaceParts(parts);
    return parts;
}

} // namespace ormivale
