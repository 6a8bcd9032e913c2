#pragma once

#include "Architecture/Shared/SharedStorage.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

namespace ormivale {

// How a value type is kept in a SharedStorage: `encode` sets the stored value (none removes
// the key, so the default shows again); `decode` gives none for a stored value of another type,
// which then reads as the default. Other types specialise it. (Encoding fills the stored value
// in place: returning it trips a false uninitialised-use warning of GCC 12.)
template <typename T>
struct SharedCodec;

template <>
struct SharedCodec<bool> {
    static void encode(bool value, std::optional<SharedValue>& stored) { stored.emplace(std::in_place_type<bool>, value); }
    static std::optional<bool> decode(const SharedValue& value) {
        if (auto* b = std::get_if<bool>(&value)) return *b;
        return std::nullopt;
    }
};

template <std::integral T>
    requires(!std::is_same_v<T, bool>)
struct SharedCodec<T> {
    static void encode(T value, std::optional<SharedValue>& stored) {
        stored.emplace(std::in_place_type<std::int64_t>, static_cast<std::int64_t>(value));
    }
    static std::optional<T> decode(const SharedValue& value) {
        if (auto* i = std::get_if<std::int64_t>(&value)) return static_cast<T>(*i);
        return std::nullopt;
    }
};

template <>
struct SharedCodec<double> {
    static void encode(double value, std::optional<SharedValue>& stored) {
        stored.emplace(std::in_place_type<double>, value);
    }
    static std::optional<double> decode(const SharedValue& value) {
        if (auto* d = std::get_if<double>(&value)) return *d;
        if (auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
        return std::nullopt;
    }
};

template <>
struct SharedCodec<std::string> {
    static void encode(const std::string& value, std::optional<SharedValue>& stored) {
        stored.emplace(std::in_place_type<std::string>, value);
    }
    static std::optional<std::string> decode(const SharedValue& value) {
        if (auto* s = std::get_if<std::string>(&value)) return *s;
        return std::nullopt;
    }
};

// A folder is kept as its "file://" form, which keeps a path's exact bytes inside a text.
template <>
struct SharedCodec<URL> {
    static void encode(const URL& value, std::optional<SharedValue>& stored) {
        stored.emplace(std::in_place_type<std::string>, value.absoluteString());
    }
    static std::optional<URL> decode(const SharedValue& value) {
        auto* text = std::get_if<std::string>(&value);
        if (!text) return std::nullopt;
        auto url = URL::fromFileURLString(*text);
        if (!url || url->isEmpty()) return std::nullopt;
        return url;
    }
};

template <typename T>
struct SharedCodec<std::optional<T>> {
    static void encode(const std::optional<T>& value, std::optional<SharedValue>& stored) {
        if (value) SharedCodec<T>::encode(*value, stored);
        else stored.reset();
    }
    static std::optional<std::optional<T>> decode(const SharedValue& value) {
        if (auto decoded = SharedCodec<T>::decode(value)) return std::optional<T>(std::move(*decoded));
        return std::nullopt;
    }
};

} // namespace ormivale
