#include "Architecture/Shared/SettingsFileStorage.hpp"

#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"

#include <cstdint>
#include <limits>

namespace ormivale {

namespace {

std::optional<SharedValue> fromJSON(const nlohmann::json& json) {
    if (json.is_boolean()) return SharedValue(json.get<bool>());
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return SharedValue(static_cast<std::int64_t>(value));
    }
    if (json.is_number_integer()) return SharedValue(json.get<std::int64_t>());
    if (json.is_number_float()) return SharedValue(json.get<double>());
    if (json.is_string()) return SharedValue(json.get<std::string>());
    // Arrays and objects are no shared value's; holders read their default.
    return std::nullopt;
}

nlohmann::json toJSON(const SharedValue& value) {
    return std::visit([](const auto& v) { return nlohmann::json(v); }, value);
}

} // namespace

SettingsFileStorage::SettingsFileStorage(std::shared_ptr<SettingsFile> file) : file_(std::move(file)) {
    observation_ = file_->observe([this](const std::string& key) { notifyChanged(key); });
}

std::shared_ptr<SettingsFileStorage> SettingsFileStorage::standard() {
    static const auto storage = std::make_shared<SettingsFileStorage>(SettingsFile::standard());
    return storage;
}

std::optional<SharedValue> SettingsFileStorage::load(const std::string& key) {
    const auto stored = file_->value(key);
    if (!stored) return std::nullopt;
    return fromJSON(*stored);
}

void SettingsFileStorage::save(const std::string& key, const std::optional<SharedValue>& value) {
    std::optional<nlohmann::json> json;
    if (value) json = toJSON(*value);
    const auto saved = file_->setValue(key, json);
    if (!saved) reportRuntimeIssue("The setting \"" + key + "\" was not saved: " + saved.error().description());
}

} // namespace ormivale
