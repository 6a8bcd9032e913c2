/*
 * Translates between a settings file's JSON and SharedValue, and plugs that file into
 * SharedStorage. The base class's update calls load and, when the value changed, save, both under
 * its lock. Observers are told through the file's own observation, whose callback hands the key to
 * notifyChanged.
 */
#include "Architecture/Shared/SettingsFileStorage.hpp"

#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"

#include <cstdint>
#include <limits>

namespace ormivale {

namespace {

// Arrays and objects are no shared value's: they leave `value` empty and holders read their
// default. (Filled in place: returning the variant trips a false warning of GCC 12.)
void readJSON(const nlohmann::json& json, std::optional<SharedValue>& value) {
    if (json.is_boolean()) {
        value.emplace(std::in_place_type<bool>, json.get<bool>());
    } else if (json.is_number_unsigned()) {
        // This branch comes before is_number_integer, which is true for unsigned numbers too. A
        // number above the signed maximum would turn negative in the cast, so it leaves `value`
        // empty: 9223372036854775807 is kept, 9223372036854775808 reads as the default.
        const auto number = json.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            value.emplace(std::in_place_type<std::int64_t>, static_cast<std::int64_t>(number));
    } else if (json.is_number_integer()) {
        value.emplace(std::in_place_type<std::int64_t>, json.get<std::int64_t>());
    } else if (json.is_number_float()) {
        value.emplace(std::in_place_type<double>, json.get<double>());
    } else if (json.is_string()) {
        value.emplace(std::in_place_type<std::string>, json.get_ref<const std::string&>());
    }
}

nlohmann::json toJSON(const SharedValue& value) {
    if (const auto* b = std::get_if<bool>(&value)) return nlohmann::json(*b);
    if (const auto* i = std::get_if<std::int64_t>(&value)) return nlohmann::json(*i);
    if (const auto* d = std::get_if<double>(&value)) return nlohmann::json(*d);
    return nlohmann::json(std::get<std::string>(value));
}

} // namespace

SettingsFileStorage::SettingsFileStorage(std::shared_ptr<SettingsFile> file) : file_(std::move(file)) {
    // The callback holds a plain `this`. Members are destroyed in reverse order, so observation_
    // goes before file_.
    observation_ = file_->observe([this](const std::string& key) { notifyChanged(key); });
}

std::shared_ptr<SettingsFileStorage> SettingsFileStorage::standard() {
    static const auto storage = std::make_shared<SettingsFileStorage>(SettingsFile::standard());
    return storage;
}

std::optional<SharedValue> SettingsFileStorage::load(const std::string& key) {
    std::optional<SharedValue> value;
    if (const auto stored = file_->value(key)) readJSON(*stored, value);
    return value;
}

void SettingsFileStorage::save(const std::string& key, const std::optional<SharedValue>& value) {
    std::optional<nlohmann::json> json;
    // With no value `json` stays an empty optional, which is distinct from a JSON null.
    if (value) json = toJSON(*value);
    const auto saved = file_->setValue(key, json);
    if (!saved) reportRuntimeIssue("The setting \"" + key + "\" was not saved: " + saved.error().description());
}

} // namespace ormivale
