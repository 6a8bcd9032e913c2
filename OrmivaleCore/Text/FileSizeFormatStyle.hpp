#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ormivale {

// The one format of every byte count people see: decimal units (1 KB = 1,000 bytes), "KB" for
// kilobytes, at most three significant digits from 999,500 bytes on, and in its signed form a
// leading "+" or "−" for differences between scans. Digits and separators follow the locale;
// the words and unit symbols are English.
struct FileSizeFormatStyle {
    bool showsSign = false;
    // An ICU locale identifier ("en_US", "de_DE"); empty means the current locale, looked up
    // each time a size is formatted.
    std::string locale;

    // The default style: no sign, the current locale. Callers write the format as `file()`.
    static FileSizeFormatStyle file() { return {}; }

    // A copy with `showsSign` set, the form used for differences between scans.
    FileSizeFormatStyle signed_() const;
    // A copy with the locale replaced.
    FileSizeFormatStyle withLocale(std::string identifier) const;

    // The text of a byte count. Every value has one: without `showsSign` a negative value is
    // written as its magnitude; zero never has a sign.
    std::string format(int64_t byteCount) const;

    // Coded with the keys "showsSign" and "locale", both required.
    nlohmann::json encoded() const;
    static std::optional<FileSizeFormatStyle> decoded(const nlohmann::json& json);

    bool operator==(const FileSizeFormatStyle&) const = default;

private:
    std::string magnitude(uint64_t byteCount) const;
};

} // namespace ormivale

template <>
struct std::hash<ormivale::FileSizeFormatStyle> {
    size_t operator()(const ormivale::FileSizeFormatStyle& style) const noexcept {
        return std::hash<std::string>{}(style.locale) * 31 + (style.showsSign ? 1 : 0);
    }
};
