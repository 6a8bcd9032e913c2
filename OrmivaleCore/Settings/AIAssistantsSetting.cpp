/*
 * Reads the settings file anew on every call and caches nothing, so a change made by another
 * process counts from the next call on.
 */
#include "OrmivaleCore/Settings/AIAssistantsSetting.hpp"

#include "OrmivaleCore/Settings/SettingsFile.hpp"

namespace ormivale {

bool AIAssistantsSetting::isAllowed(const std::string& settingsPath) {
    const auto contents = SettingsFile::readContents(settingsPath);
    if (!contents) return false;
    const auto found = contents->find(key);
    return found != contents->end() && found->is_boolean() && found->get<bool>();
}

bool AIAssistantsSetting::isAllowed() { return isAllowed(SettingsFile::defaultPath()); }

} // namespace ormivale
