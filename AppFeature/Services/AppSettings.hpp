#pragma once

#include "Architecture/Shared/SettingsFileStorage.hpp"
#include "Architecture/Shared/Shared.hpp"
#include "Architecture/Shared/SharedStorage.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Settings/SettingsKeys.hpp"

#include <memory>
#include <optional>
#include <string>

namespace ormivale {

// The settings kept across launches, as shared values: the explorer's state, the Settings
// window, the Full Disk Access guide and Move to Applications hold the same values and see each
// other's changes. Keys and defaults are those of SettingsKeys; the assistant server reads
// "areAIAssistantsAllowed" from the same file.
struct AppSettings {
    Shared<std::optional<int>> defaultDisplayDepth;
    Shared<std::optional<URL>> folderAwaitingFullDiskAccess;
    Shared<bool> hasOfferedFullDiskAccess;
    Shared<bool> hasLockedSelection;
    Shared<bool> isShowingLargestItems;
    Shared<std::optional<std::string>> keptInPlacePath;
    Shared<bool> areAIAssistantsAllowed;

    static AppSettings in(const std::shared_ptr<SharedStorage>& storage) {
        return AppSettings{
            sharedSetting(storage, SettingsKeys::defaultDisplayDepth),
            sharedSetting(storage, SettingsKeys::folderAwaitingFullDiskAccess),
            sharedSetting(storage, SettingsKeys::hasOfferedFullDiskAccess),
            sharedSetting(storage, SettingsKeys::hasLockedSelection),
            sharedSetting(storage, SettingsKeys::isShowingLargestItems),
            sharedSetting(storage, SettingsKeys::keptInPlacePath),
            sharedSetting(storage, SettingsKeys::areAIAssistantsAllowed),
        };
    }
    // Over the settings file both programs read.
    static AppSettings live() { return in(SettingsFileStorage::standard()); }
    // Over a fresh memory store: every value at its default.
    static AppSettings inMemory() { return in(std::make_shared<InMemorySharedStorage>()); }
};

} // namespace ormivale
