/*
 * Binds the window's panel slots to concrete widget classes, so code that calls the factories
 * needs only QWidget, not the panels' headers. No widget is made while the table is filled: each
 * lambda here runs when its factory is called, with the store and parent given then.
 */
#include "AppFeature/Window/ExplorerWindowParts.hpp"

#include "AppFeature/Window/DiskSpaceWindowParts.hpp"
#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Panels/FilterToolbarButton.hpp"
#include "AppFeature/Panels/LargestItemsView.hpp"
#include "AppFeature/Panels/MapLegend.hpp"
#include "AppFeature/Panels/SinceLastTimeBar.hpp"
#include "AppFeature/Portrait/DiskPortraitSheetView.hpp"
#include "AppFeature/Window/ExplorerChildStores.hpp"

namespace ormivale {

ExplorerWindowParts ExplorerWindowParts::standard() {
    ExplorerWindowParts parts;
    // Captures nothing, like the lambdas below, so copies of it can outlive this call; each call
    // makes a new widget.
    parts.sinceLastTimeBar = [](ExplorerViewStore store, QWidget* parent) -> QWidget* {
        return new SinceLastTimeBar(std::move(store), parent);
    };
    parts.kindLegend = [](ExplorerViewStore store, QWidget* parent) -> QWidget* {
        return new MapLegend(std::move(store), MapLegend::Mode::kinds, parent);
    };
    // Same class as the kind legend, but a separate widget, because the mode is passed at
    // construction.
    parts.changeLegend = [](ExplorerViewStore store, QWidget* parent) -> QWidget* {
        return new MapLegend(std::move(store), MapLegend::Mode::changes, parent);
    };
    parts.largestItems = [](ExplorerViewStore store, QWidget* parent) -> QWidget* {
        return new LargestItemsView(std::move(store), parent);
    };
    parts.filterMenu = [](ExplorerViewStore store, QWidget* parent) -> QWidget* {
        return new FilterToolbarButton(std::move(store), parent);
    };
    // The sheet is given a store derived from the window's, made anew at each call.
    parts.portraitSheet = [](ExplorerViewStore store, QWidget* parent) -> QWidget* {
        return new DiskPortraitSheetView(portraitSheetViewStore(std::move(store)), parent);
    };
    addDiskSpaceParts(parts);
    return parts;
}

} // namespace ormivale
