/*
 * Builds what the settings view needs from the updater and the app settings, giving the view
 * callbacks to work through instead of the updater itself.
 */
#include "Ormivale/Shell/SettingsScene.hpp"

#include "AppFeature/Services/AppSettings.hpp"
#include "Updates/SoftwareUpdater.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

namespace ormivale {

SettingsView::Dependencies settingsViewDependencies(SoftwareUpdater& updater, const AppSettings& settings,
                                                    std::optional<std::string> assistantServer) {
    std::optional<SettingsView::AutomaticUpdates> automaticUpdates;
    if (updater.isConfigured()) {
        // The callbacks may outlive the updater. QPointer turns null when it is destroyed, so a
        // late read gives false and a late write does nothing.
        QPointer<SoftwareUpdater> wrapper(&updater);
        automaticUpdates = SettingsView::AutomaticUpdates{
            [wrapper] { return wrapper && wrapper->automaticallyChecksForUpdates(); },
            [wrapper](bool checks) {
                if (wrapper) wrapper->setAutomaticallyChecksForUpdates(checks);
            },
            updater.feedHost()};
    }
    // The feed host was read once, above, while the two callbacks ask the updater at each use.
    SettingsView::Dependencies dependencies{
        settings.defaultDisplayDepth,
        settings.areAIAssistantsAllowed,
        [](const QString& text) { QGuiApplication::clipboard()->setText(text); },
        std::move(automaticUpdates),
        std::move(assistantServer),
    };
    return dependencies;
}

} // namespace ormivale
