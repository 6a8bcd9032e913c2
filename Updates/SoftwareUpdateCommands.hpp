#pragma once

#include <QString>

#include <optional>

namespace ormivale {

class SoftwareUpdater;

// The application menu's update command, placed right after the About item. Only the item's
// model lives here; the menu that shows it belongs to the application.
struct SoftwareUpdateCommands {
    struct MenuItem {
        QString title;
        bool isEnabled = false;
        bool operator==(const MenuItem&) const = default;
    };

    // None when the updater is not configured: the menu then shows no item at all.
    static std::optional<MenuItem> checkForUpdatesItem(const SoftwareUpdater& updater);
};

} // namespace ormivale
