/*
 * Turns a byte count into text such as "Zero KB", "512 bytes" or, in an English locale, "1.5 MB".
 * `format` picks the sign and hands the unsigned size to `magnitude`, which chooses the unit and
 * joins it to the number that `formatNumber` writes for the locale. `formatNumber` draws on a
 * cache of ICU formatters that each thread owns, so it takes no lock. The style itself is a plain
 * value, carried to and from JSON by `encoded` and `decoded`.
 */
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

#include <nlohmann/json.hpp>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string_view>

namespace ormivale {
namespace {

enum class Digits { whole, upToThreeSignificant };

// Formatters are costly to make and sizes are formatted by the thousand, so each thread keeps
// the ones it made, by locale.
const icu::number::LocalizedNumberFormatter& numberFormatter(const std::string& locale, Digits digits) {
    thread_local std::map<std::pair<std::string, Digits>, icu::number::LocalizedNumberFormatter> formatters;
    const icu::Locale icuLocale = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    // The resolved name is the key, not the string passed in, so an empty `locale` follows a
    // changed default instead of reusing the formatter made for the earlier one.
    const auto key = std::make_pair(std::string(icuLocale.getName()), digits);
    if (const auto found = formatters.find(key); found != formatters.end()) return found->second;
    // The two ICU calls return different subclasses of Precision; the casts give the conditional
    // one type.
    const icu::number::Precision precision = digits == Digits::whole
                                                 ? static_cast<icu::number::Precision>(icu::number::Precision::integer())
                                                 : static_cast<icu::number::Precision>(
                                                       icu::number::Precision::minMaxSignificantDigits(1, 3));
    auto formatter = icu::number::NumberFormatter::with()
                         .precision(precision)
                         .roundingMode(UNUM_ROUND_HALFEVEN)
                         .locale(icuLocale);
    // Nothing is erased, and a std::map leaves its elements in place as it grows, so the returned
    // reference stays valid for the thread's life.
    return formatters.emplace(key, std::move(formatter)).first->second;
}

std::string formatNumber(double value, const std::string& locale, Digits digits) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU calls pass an earlier failure along in `status`, so one check after both is enough.
    const icu::UnicodeString text = numberFormatter(locale, digits).formatDouble(value, status).toString(status);
    std::string result;
    if (U_FAILURE(status)) {
        // ICU's data is part of the library; should it ever fail, plain digits still tell the size.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, digits == Digits::whole ? "%.0f" : "%.3g", value);
        return buffer;
    }
    text.toUTF8String(result);
    return result;
}

// x rounded to three significant digits, halves away from zero; x itself when not above 0.
double roundedToThreeSignificantDigits(double x) {
    if (!(x > 0)) return x;
    // For 999.5 the scale is 10^0 and the result 1000; for 1.2345 it is 10^2 and the result 1.23.
    const double scale = std::pow(10.0, 2 - std::floor(std::log10(x)));
    return std::round(x * scale) / scale;
}

std::string replacingLowerKilobytes(std::string text) {
    for (size_t at = text.find("kB"); at != std::string::npos; at = text.find("kB", at + 2)) text[at] = 'K';
    return text;
}

} // namespace

FileSizeFormatStyle FileSizeFormatStyle::signed_() const {
    FileSizeFormatStyle copy = *this;
    copy.showsSign = true;
    return copy;
}

FileSizeFormatStyle FileSizeFormatStyle::withLocale(std::string identifier) const {
    FileSizeFormatStyle copy = *this;
    copy.locale = std::move(identifier);
    return copy;
}

std::string FileSizeFormatStyle::format(int64_t byteCount) const {
    std::string sign;
    if (showsSign && byteCount > 0) sign = "+";
    if (showsSign && byteCount < 0) sign = "\u2212";
    // Unsigned negation, so that the most negative value has its magnitude without overflow.
    const uint64_t size = byteCount < 0 ? uint64_t{0} - static_cast<uint64_t>(byteCount) : static_cast<uint64_t>(byteCount);
    return sign + magnitude(size);
}

std::string FileSizeFormatStyle::magnitude(uint64_t byteCount) const {
    // From 999,500 on, whole kilobytes would round to 1,000: 999,499 still gives 999 KB, 999,500
    // gives 1 MB.
    if (byteCount < 999'500) {
        // Bytes below a kilobyte, else whole kilobytes; zero in words.
        std::string text;
        if (byteCount == 0) {
            text = "Zero kB";
        } else if (byteCount == 1) {
            text = formatNumber(1, locale, Digits::whole) + " byte";
        } else if (byteCount < 1'000) {
            text = formatNumber(static_cast<double>(byteCount), locale, Digits::whole) + " bytes";
        } else {
            text = formatNumber(static_cast<double>(byteCount) / 1'000, locale, Digits::whole) + " kB";
        }
        return replacingLowerKilobytes(std::move(text));
    }
    static constexpr std::array<std::string_view, 6> units = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double x = static_cast<double>(byteCount);
    size_t unit = 0;
    while (true) {
        x /= 1'000;
        // EB is the last unit. The largest magnitude `format` can pass, 2^63, reads 9.22 EB.
        if (unit + 1 == units.size()) break;
        // Judged after rounding, so 999,500,000 bytes move on to 1 GB rather than reading 1,000
        // MB.
        if (roundedToThreeSignificantDigits(x) < 1'000) break;
        ++unit;
    }
    return formatNumber(x, locale, Digits::upToThreeSignificant) + " " + std::string(units[unit]);
}

nlohmann::json FileSizeFormatStyle::encoded() const {
    return nlohmann::json{{"showsSign", showsSign}, {"locale", locale}};
}

std::optional<FileSizeFormatStyle> FileSizeFormatStyle::decoded(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto showsSign = json.find("showsSign");
    const auto locale = json.find("locale");
    // Both keys must be present with the right type; further keys are ignored, and the locale text
    // is not checked.
    if (showsSign == json.end() || !showsSign->is_boolean() || locale == json.end() || !locale->is_string()) {
        return std::nullopt;
    }
    return FileSizeFormatStyle{showsSign->get<bool>(), locale->get<std::string>()};
}

} // namespace ormivale
