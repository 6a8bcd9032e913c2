#pragma once

#include "AppFeature/Explorer/ExplorerState.hpp"

#include <QString>

#include <vector>

namespace ormivale {

// What fills the main window and what frames the map, decided from the state alone.
struct ExplorerViewModel {
    enum class MapArea { emptyMap, treemap, scanPreview, scanning, welcome };
    enum class Legend { none, changes, kinds };

    MapArea mapArea = MapArea::welcome;
    bool showsPathBar = false;
    bool showsSinceLastTime = false;
    Legend legend = Legend::none;
    bool showsStatusBar = false;
    bool showsRescanOverlay = false; // "Scanning again" over a map that stays
    QString windowTitle;             // the title, with the subtitle joined after it

    static constexpr int minimumWidth = 640;
    static constexpr int minimumHeight = 420;
    static inline const QString searchPrompt = QStringLiteral("Search names");

    bool operator==(const ExplorerViewModel&) const = default;
};

ExplorerViewModel explorerViewModel(const Explorer::State& state);

// One button of the toolbar: its text stays for accessibility when only the icon shows.
struct ToolbarButton {
    QString title;
    QString iconName; // a freedesktop icon name
    QString help;
    bool isEnabled = true;
    bool operator==(const ToolbarButton&) const = default;
};

// The toolbar, left to right: scan or stop, scan again, the focus pair (up first), the zoom pair
// (out first), the commands on the locked selection, and the switch for the largest files.
struct ExplorerToolbarModel {
    bool isScanning = false;
    ToolbarButton scan; // "Scan Folder…" or, while a scan runs, "Stop Scan"
    ToolbarButton scanAgain;
    std::vector<std::pair<Explorer::FocusDirection, ToolbarButton>> focus;
    std::vector<std::pair<Explorer::Command, ToolbarButton>> zoom;
    std::vector<std::pair<Explorer::Command, ToolbarButton>> commands;
    ToolbarButton largestFiles;
    bool isShowingLargestItems = false;
    bool operator==(const ExplorerToolbarModel&) const = default;
};

ExplorerToolbarModel explorerToolbarModel(const Explorer::State& state);

// The panel in place of a map with nothing to draw.
struct EmptyMapModel {
    struct Button {
        QString title;
        bool isProminent = false;
        Explorer::Action action;
        bool operator==(const Button&) const = default;
    };
    QString title;
    QString description;
    QString iconName;
    std::vector<Button> buttons;
    bool operator==(const EmptyMapModel&) const = default;
};

EmptyMapModel emptyMapModel(const Explorer::State& state, const Explorer::EmptyMap& reason, const TextLocale& locale = {});

} // namespace ormivale
