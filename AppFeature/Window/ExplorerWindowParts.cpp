#include "AppFeature/Window/ExplorerWindowParts.hpp"

#include "AppFeature/DiskSpace/DiskSpaceWindowParts.hpp"
#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Panels/PanelParts.hpp"
#include "AppFeature/Portrait/DiskPortraitSheetView.hpp"

namespace ormivale {

ExplorerWindowParts ExplorerWindowParts::standard() {
    ExplorerWindowParts parts;
    addPanelParts(parts);
    addDiskSpaceParts(parts);
    parts.portraitSheet = [](ExplorerViewStore store, QWidget* parent) -> QWidget* {
        return new DiskPortraitSheetView(std::move(store), parent);
    };
    return parts;
}

} // namespace ormivale
