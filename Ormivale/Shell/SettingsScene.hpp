#pragma once

#include "AppFeature/Settings/SettingsView.hpp"

#include <optional>
#include <string>

namespace ormivale {

class SoftwareUpdater;
struct AppSettings;

// What the settings scene gives its view: the automatic-updates binding only while the updater
// is configured, and the assistant server only when it is installed beside the program.
SettingsView::Dependencies settingsViewDependencies(SoftwareUpdater& updater, const AppSettings& settings,
                                                    std::optional<std::string> assistantServer);

} // namespace ormivale
