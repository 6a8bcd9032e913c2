#pragma once

#include <functional>

class QWidget;

namespace ormivale {

struct ExplorerViewStore;

// The panels, legends and sheets other features build, placed by the explorer window where it
// shows them. Each makes its widget over the window's store; the widget follows the store
// itself. An empty factory leaves its slot out.
struct ExplorerWindowParts {
    using Make = std::function<QWidget*(ExplorerViewStore store, QWidget* parent)>;

    // Above the map: the strip of changes since the last scan (while the state has them).
    Make sinceLastTimeBar;
    // Below the map: the kind legend, or the change legend while comparing.
    Make kindLegend;
    Make changeLegend;
    // The trailing side panel of the largest files.
    Make largestItems;
    // The toolbar's filter menu (a button).
    Make filterMenu;
    // Sheets, shown window-modal while the state presents them.
    Make fullDiskAccessGuide;
    Make portraitSheet;
    // Popover contents of the status bar.
    Make hiddenSpace;
    Make spaceBack;

    // The parts the application's features provide today.
    static ExplorerWindowParts standard();
};

} // namespace ormivale
