/*
 * Builds the update menu item from the updater's state at the moment of the call, so a later
 * change needs another call.
 */
#include "Updates/SoftwareUpdateCommands.hpp"

#include "Updates/SoftwareUpdater.hpp"

namespace ormivale {

std::optional<SoftwareUpdateCommands::MenuItem> SoftwareUpdateCommands::checkForUpdatesItem(
    const SoftwareUpdater& updater) {
    if (!updater.isConfigured()) return std::nullopt;
    return MenuItem{QStringLiteral("Check for Updates\u2026"), updater.canCheckForUpdates()};
}

} // namespace ormivale
