/*
 * Turns dates, whole numbers and lists of phrases into text that follows a locale, with ICU doing
 * the formatting. Each public method builds an ICU formatter for that one call, so nothing is
 * cached or shared between calls, and returns the result as UTF-8. When no formatter can be made,
 * a date comes back empty, while a number or a list falls back to a plain form.
 */
#include "AppFeature/Explorer/TextLocale.hpp"

#include <unicode/datefmt.h>
#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace ormivale {
namespace {

// The empty name is singled out because ICU reads "" as its root locale, not as the default one.
icu::Locale icuLocale(const std::string& identifier) {
    return identifier.empty() ? icu::Locale::getDefault() : icu::Locale(identifier.c_str());
}

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string formatDate(const TextLocale& textLocale, TextLocale::Date date, icu::DateFormat::EStyle timeStyle) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, timeStyle, icuLocale(textLocale.locale)));
    if (!format) return {};
    // The formatter takes ownership of the new zone. A name ICU doesn't know gives a zone that
    // behaves as GMT rather than an error; with no name the formatter keeps ICU's default zone.
    if (!textLocale.timeZone.empty())
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(textLocale.timeZone)));
    // UDate counts milliseconds, so anything finer is dropped.
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString text;
    format->format(static_cast<UDate>(milliseconds), text);
    return utf8(text);
}

} // namespace

std::string TextLocale::dateAndTime(Date value) const { return formatDate(*this, value, icu::DateFormat::kShort); }

std::string TextLocale::date(Date value) const { return formatDate(*this, value, icu::DateFormat::kNone); }

std::string TextLocale::integer(int64_t value) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(icuLocale(locale), status));
    // The fallback has no grouping: 1234567 stays "1234567", where an English locale would give
    // "1,234,567".
    if (U_FAILURE(status) || !format) return std::to_string(value);
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(value), text);
    return utf8(text);
}

namespace {

std::string joinedList(const std::string& locale, UListFormatterType type, const std::vector<std::string>& phrases) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> format(
        icu::ListFormatter::createInstance(icuLocale(locale), type, ULISTFMT_WIDTH_WIDE, status));
    std::vector<icu::UnicodeString> items;
    items.reserve(phrases.size());
    for (const auto& phrase : phrases) items.push_back(icu::UnicodeString::fromUTF8(phrase));
    if (U_FAILURE(status) || !format) {
        std::string joined;
        // Three phrases a, b and c give "a, b, c", without an "and" or "or" whichever type was
        // asked for; no phrases give an empty text.
        for (size_t i = 0; i < phrases.size(); ++i) joined += (i ? ", " : "") + phrases[i];
        return joined;
    }
    icu::UnicodeString text;
    // The status is still a success here, which matters because ICU calls do nothing when handed a
    // failed one.
    format->format(items.data(), static_cast<int32_t>(items.size()), text, status);
    return U_FAILURE(status) ? std::string() : utf8(text);
}

} // namespace

std::string TextLocale::orList(const std::vector<std::string>& phrases) const {
    return joinedList(locale, ULISTFMT_TYPE_OR, phrases);
}

std::string TextLocale::andList(const std::vector<std::string>& phrases) const {
    return joinedList(locale, ULISTFMT_TYPE_AND, phrases);
}

} // namespace ormivale
