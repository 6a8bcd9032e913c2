#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace ormivale {

// A name extension of at most 15 ASCII bytes packed into two machine words, so that the kinds of
// millions of names are looked up without making a string. Bytes 0–7 fill `low` from its lowest
// byte up, bytes 8–14 fill `high` likewise, and the length sits in the top byte of `high`.
// "A" to "Z" are stored lowered, so an extension written in capitals has the same key.
struct ExtensionKey {
    uint64_t low = 0;
    uint64_t high = 0;

    static constexpr size_t maximumLength = 15;

    // No key for an extension longer than 15 bytes or holding a byte of 0x80 or above.
    static constexpr std::optional<ExtensionKey> make(std::string_view extension) {
        if (extension.size() > maximumLength) return std::nullopt;
        ExtensionKey key;
        for (size_t i = 0; i < extension.size(); ++i) {
            uint8_t byte = static_cast<uint8_t>(extension[i]);
            if (byte >= 0x80) return std::nullopt;
            if (byte >= 'A' && byte <= 'Z') byte |= 0x20;
            if (i < 8) {
                key.low |= uint64_t{byte} << (8 * i);
            } else {
                key.high |= uint64_t{byte} << (8 * (i - 8));
            }
        }
        key.high |= uint64_t{extension.size()} << 56;
        return key;
    }
    static std::optional<ExtensionKey> make(std::span<const uint8_t> extension) {
        return make(std::string_view(reinterpret_cast<const char*>(extension.data()), extension.size()));
    }

    constexpr bool operator==(const ExtensionKey&) const = default;
};

} // namespace ormivale

template <>
struct std::hash<ormivale::ExtensionKey> {
    size_t operator()(const ormivale::ExtensionKey& key) const noexcept {
        // Both words in order, mixed so that short extensions (high word nearly constant) spread.
        uint64_t h = key.low * 0x9E3779B97F4A7C15ull;
        h ^= (h >> 32);
        h += key.high * 0xC2B2AE3D27D4EB4Full;
        h ^= (h >> 29);
        return static_cast<size_t>(h);
    }
};
