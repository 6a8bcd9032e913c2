#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormivale {

// How a setting's value is kept in the settings file. An optional value that is none is kept as
// the key's absence; a stored value of another type reads as the key's default.
template <typename T>
struct SettingValueCoding;

template <>
struct SettingValueCoding<bool> {
    static std::optional<bool> decode(const nlohmann::json& json) {
        if (!json.is_boolean()) return std::nullopt;
        return json.get<bool>();
    }
    static std::optional<nlohmann::json> encode(bool value) { return nlohmann::json(value); }
};

template <>
struct SettingValueCoding<std::optional<int>> {
    static std::optional<std::optional<int>> decode(const nlohmann::json& json) {
        if (json.is_number_unsigned()) {
            const auto value = json.get<uint64_t>();
            if (value > uint64_t(std::numeric_limits<int>::max())) return std::nullopt;
            return std::optional<int>(int(value));
        }
        if (json.is_number_integer()) {
            const auto value = json.get<int64_t>();
            if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
            return std::optional<int>(int(value));
        }
        return std::nullopt;
    }
    static std::optional<nlohmann::json> encode(const std::optional<int>& value) {
        if (!value) return std::nullopt;
        return nlohmann::json(*value);
    }
};

template <>
struct SettingValueCoding<std::optional<std::string>> {
    static std::optional<std::optional<std::string>> decode(const nlohmann::json& json) {
        if (!json.is_string()) return std::nullopt;
        return std::optional<std::string>(json.get<std::string>());
    }
    static std::optional<nlohmann::json> encode(const std::optional<std::string>& value) {
        if (!value) return std::nullopt;
        return nlohmann::json(*value);
    }
};

// A folder is kept as its "file://" form: percent-encoding keeps a path's exact bytes, which
// need not be UTF-8, inside a JSON text.
template <>
struct SettingValueCoding<std::optional<URL>> {
    static std::optional<std::optional<URL>> decode(const nlohmann::json& json) {
        if (!json.is_string()) return std::nullopt;
        auto url = URL::fromFileURLString(json.get<std::string>());
        if (!url || url->isEmpty()) return std::nullopt;
        return std::optional<URL>(std::move(*url));
    }
    static std::optional<nlohmann::json> encode(const std::optional<URL>& value) {
        if (!value) return std::nullopt;
        return nlohmann::json(value->absoluteString());
    }
};

// A list of folders is kept as an array of their "file://" forms; entries that are not file
// URLs are skipped.
template <>
struct SettingValueCoding<std::vector<URL>> {
    static std::optional<std::vector<URL>> decode(const nlohmann::json& json) {
        if (!json.is_array()) return std::nullopt;
        std::vector<URL> urls;
        for (const auto& entry : json) {
            if (!entry.is_string()) continue;
            if (auto url = URL::fromFileURLString(entry.get<std::string>()); url && !url->isEmpty())
                urls.push_back(std::move(*url));
        }
        return urls;
    }
    static std::optional<nlohmann::json> encode(const std::vector<URL>& urls) {
        if (urls.empty()) return std::nullopt;
        auto json = nlohmann::json::array();
        for (const URL& url : urls) json.push_back(url.absoluteString());
        return json;
    }
};

// One setting kept across launches: the key text as stored in the file and the value it has
// whenever nothing usable is stored.
template <typename T>
struct SettingKey {
    using Value = T;

    std::string_view name;
    T defaultValue;

    T decode(const std::optional<nlohmann::json>& stored) const {
        if (!stored) return defaultValue;
        auto decoded = SettingValueCoding<T>::decode(*stored);
        return decoded ? std::move(*decoded) : defaultValue;
    }
    std::optional<nlohmann::json> encode(const T& value) const { return SettingValueCoding<T>::encode(value); }
};

} // namespace ormivale
