#pragma once

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Text/TextLocale.hpp"

#include <QString>

#include <optional>
#include <vector>

namespace ormivale {

// The map's context menu, built from the state each time it opens: a line naming the selected
// item, then the commands on it and on the map in three groups, every one present and enabled
// only when the explorer can perform it now.
struct MapContextMenuModel {
    struct Item {
        Explorer::Command command;
        QString title;    // from the command table, "&" doubled for the menu
        QString iconName; // a freedesktop icon name
        QString shortcut; // from the command table, in Qt's portable form
        bool isEnabled = false;
        bool operator==(const Item&) const = default;
    };

    // "name  ·  size  ·  kind" as plain text, "&" doubled; none without a selected item.
    std::optional<QString> header;
    // Shown with a divider between groups.
    std::vector<std::vector<Item>> groups;

    bool operator==(const MapContextMenuModel&) const = default;
};

MapContextMenuModel mapContextMenuModel(const Explorer::State& state, const TextLocale& locale = {});

// The icon shown beside a command in menus.
QString commandIconName(Explorer::Command command);

} // namespace ormivale
