#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Settings/AIAssistantsSetting.hpp"
#include "OrmivaleCore/Settings/SettingKey.hpp"

#include <optional>
#include <string>
#include <vector>

namespace ormivale {

// The settings kept across launches, each with the key it is stored under and its default.
// Key texts are case-sensitive.
struct SettingsKeys {
    // Folder levels drawn when a scan is shown; none means all levels.
    static inline const SettingKey<std::optional<int>> defaultDisplayDepth{"defaultDisplayDepth", std::nullopt};
    // The folder to scan once the protected places can be read.
    static inline const SettingKey<std::optional<URL>> folderAwaitingFullDiskAccess{"folderAwaitingFullDiskAccess",
                                                                                   std::nullopt};
    static inline const SettingKey<bool> hasOfferedFullDiskAccess{"hasOfferedFullDiskAccess", false};
    static inline const SettingKey<bool> hasLockedSelection{"hasLockedSelection", false};
    static inline const SettingKey<bool> isShowingLargestItems{"isShowingLargestItems", false};
    // The application location the user chose to keep.
    static inline const SettingKey<std::optional<std::string>> keptInPlacePath{"KeptInPlacePath", std::nullopt};
    static inline const SettingKey<bool> areAIAssistantsAllowed{AIAssistantsSetting::key, false};
    // The Open Recent list, most recent first: the application's own, since the desktop-wide
    // recently-used list is not ours to rewrite.
    static inline const SettingKey<std::vector<URL>> recentFolders{"recentFolders", {}};
};

} // namespace ormivale
