#pragma once

#include "Architecture/Shared/Shared.hpp"
#include "Architecture/Shared/SharedStorage.hpp"
#include "OrmivaleCore/Settings/SettingKey.hpp"
#include "OrmivaleCore/Settings/SettingsFile.hpp"

#include <memory>
#include <string>

namespace ormivale {

// Shared values kept in the settings file both programs read. Observers hear of changes made
// through any holder in this process and of changes another program makes to the file (on the
// file's watching thread). A write that fails is reported as a runtime issue; the value then
// reads as it is on disk.
class SettingsFileStorage final : public SharedStorage {
public:
    explicit SettingsFileStorage(std::shared_ptr<SettingsFile> file);

    // Over the process's settings file at its default place.
    static std::shared_ptr<SettingsFileStorage> standard();

protected:
    std::optional<SharedValue> load(const std::string& key) override;
    void save(const std::string& key, const std::optional<SharedValue>& value) override;
    bool notifiesItsOwnWrites() const override { return true; }

private:
    std::shared_ptr<SettingsFile> file_;
    SettingsFile::Observation observation_;
};

// The shared value of a setting, under the key's name and with its default.
template <typename T>
Shared<T> sharedSetting(std::shared_ptr<SharedStorage> storage, const SettingKey<T>& key) {
    return Shared<T>(std::move(storage), std::string(key.name), key.defaultValue);
}

} // namespace ormivale
