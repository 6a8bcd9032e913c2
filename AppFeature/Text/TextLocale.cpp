/*
 * Turns dates, numbers and lists of phrases into UTF-8 text through ICU, using the locale and time
 * zone that a TextLocale names. An empty locale or time zone means the default one. Each method
 * builds its own formatter or calendar on every call, so nothing is cached and calls in a long
 * loop pay that cost each time. ICU reports failure by a status or a null pointer; the methods
 * turn that into plainer text, an empty string or false, so callers get no error to handle.
 */
#include "AppFeature/Text/TextLocale.hpp"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <string_view>

namespace ormivale {
namespace {

icu::Locale icuLocale(const std::string& identifier) {
    return identifier.empty() ? icu::Locale::getDefault() : icu::Locale(identifier.c_str());
}

// Numbers follow the locale, except that the C and POSIX locales (a process started without a
// language, as services and containers are) choose ICU's POSIX English, which writes no grouping
// separators: there "504,674 items" reads as plain English does.
icu::Locale numberLocale(const std::string& identifier) {
    const icu::Locale locale = icuLocale(identifier);
    if (std::string_view(locale.getVariant()) != "POSIX") return locale;
    // Keeps language and country and drops the variant: en_US_POSIX becomes en_US.
    return icu::Locale(locale.getLanguage(), locale.getCountry());
}

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// The caller owns the result; both callers hand it straight to an ICU object that adopts it. An
// identifier ICU does not know gives a zone that behaves as GMT, not null.
icu::TimeZone* timeZoneOf(const TextLocale& textLocale) {
    return textLocale.timeZone.empty() ? icu::TimeZone::createDefault()
                                       : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(textLocale.timeZone));
}

// UDate counts milliseconds from the 1970 epoch, so Date's clock must count from there too.
// Anything finer than a millisecond is dropped.
UDate icuDate(TextLocale::Date date) {
    return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

// `timeStyle` decides whether a time follows the date: kNone leaves it out. The result is empty
// when ICU has no formatter to give.
std::string formatDate(const TextLocale& textLocale, TextLocale::Date date, icu::DateFormat::EStyle timeStyle) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, timeStyle, icuLocale(textLocale.locale)));
    if (!format) return {};
    if (!textLocale.timeZone.empty())
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(textLocale.timeZone)));
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    icu::UnicodeString text;
    format->format(static_cast<UDate>(milliseconds), text);
    return utf8(text);
}

} // namespace

std::string TextLocale::dateAndTime(Date value) const { return formatDate(*this, value, icu::DateFormat::kShort); }

std::string TextLocale::date(Date value) const { return formatDate(*this, value, icu::DateFormat::kNone); }

std::string TextLocale::monthAndDay(Date value) const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where = icuLocale(locale);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(where, status));
    // The fallback is the full date, which also shows the year.
    if (U_FAILURE(status) || !generator) return date(value);
    // "MMMd" names the fields wanted, not their order, which the locale chooses: "Mar 5" in
    // American English, "5 Mar" in British.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("MMMd"), status);
    icu::SimpleDateFormat format(pattern, where, status);
    // One check covers both calls above, since ICU calls do nothing once the status holds a
    // failure.
    if (U_FAILURE(status)) return date(value);
    format.adoptTimeZone(timeZoneOf(*this));
    icu::UnicodeString text;
    format.format(icuDate(value), text);
    return utf8(text);
}

// Compares years as the user's calendar and time zone see them. 23:30 on 31 December 2023 and
// 00:30 on 1 January 2024, both in UTC, differ in UTC but share 2024 in a zone one hour ahead. Any
// failure counts as different years.
bool TextLocale::isSameYear(Date first, Date second) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(timeZoneOf(*this), icuLocale(locale), status));
    if (U_FAILURE(status) || !calendar) return false;
    const auto yearOf = [&](Date date) {
        calendar->setTime(icuDate(date), status);
        // The era belongs to the comparison because some calendars, such as the Japanese one,
        // start their years again with each era.
        return std::pair(calendar->get(UCAL_ERA, status), calendar->get(UCAL_YEAR, status));
    };
    const auto firstYear = yearOf(first);
    const auto secondYear = yearOf(second);
    return U_SUCCESS(status) && firstYear == secondYear;
}

std::string TextLocale::integer(int64_t value) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(numberLocale(locale), status));
    // Without a formatter the number comes as bare digits, with no grouping.
    if (U_FAILURE(status) || !format) return std::to_string(value);
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(value), text);
    return utf8(text);
}

std::string TextLocale::decimal(double value, int maximumFractionDigits) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(numberLocale(locale), status));
    if (U_FAILURE(status) || !format) return std::to_string(value);
    format->setMinimumFractionDigits(0);
    format->setMaximumFractionDigits(maximumFractionDigits);
    // A tie goes to the even neighbour: with no fraction digits, 2.5 gives 2 and 3.5 gives 4. The
    // minimum of 0 above drops trailing zeros, so 3.0 gives 3.
    format->setRoundingMode(icu::NumberFormat::kRoundHalfEven);
    icu::UnicodeString text;
    format->format(value, text);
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
    // Without a formatter, "or" and "and" lists look alike: three phrases become "a, b, c".
    if (U_FAILURE(status) || !format) {
        std::string joined;
        for (size_t i = 0; i < phrases.size(); ++i) joined += (i ? ", " : "") + phrases[i];
        return joined;
    }
    icu::UnicodeString text;
    format->format(items.data(), static_cast<int32_t>(items.size()), text, status);
    // A failure while formatting gives an empty string, not the comma-joined text.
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
