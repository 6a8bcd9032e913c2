/*
 * Turns the size and age choices into the limits that items are filtered by, and gives the size
 * choices their titles. No value means no limit. Age limits are counted back on a calendar in the
 * given time zone, not as a fixed number of seconds.
 */
#include "AppFeature/Explorer/AgeFilter.hpp"
#include "AppFeature/Explorer/SizeFilter.hpp"

#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace ormivale {

// Limits are decimal: ten megabytes is 10,000,000 bytes, not 10 × 1,048,576.
std::optional<int64_t> minimumSize(SizeFilter filter) {
    switch (filter) {
    case SizeFilter::any: return std::nullopt;
    case SizeFilter::tenMegabytes: return 10'000'000;
    case SizeFilter::hundredMegabytes: return 100'000'000;
    case SizeFilter::oneGigabyte: return 1'000'000'000;
    case SizeFilter::tenGigabytes: return 10'000'000'000;
    }
    return std::nullopt;
}

// The title is made from the limit itself, so the two cannot disagree.
std::string title(SizeFilter filter, const TextLocale& locale) {
    const auto size = minimumSize(filter);
    if (!size) return "Any Size";
    return FileSizeFormatStyle{false, locale.locale}.format(*size) + " or Larger";
}

namespace {

// One calendar unit before `now`, or none when the calendar cannot count back.
std::optional<std::chrono::system_clock::time_point> oneBefore(UCalendarDateFields field,
                                                               std::chrono::system_clock::time_point now,
                                                               const std::string& timeZone) {
    // ICU calls do nothing once the status holds a failure, so one check can cover several calls.
    UErrorCode status = U_ZERO_ERROR;
    // An empty name means the system's zone. ICU answers an unknown name with a GMT-based zone
    // rather than null.
    std::unique_ptr<icu::TimeZone> zone(timeZone.empty()
                                            ? icu::TimeZone::createDefault()
                                            : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    // The calendar takes ownership of the zone, hence the release.
    icu::GregorianCalendar calendar(zone.release(), status);
    if (U_FAILURE(status)) return std::nullopt;
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    // ICU counts in milliseconds, so the finer part is set aside and added back at the end.
    const auto remainder = now.time_since_epoch() - milliseconds;
    calendar.setTime(static_cast<UDate>(milliseconds.count()), status);
    // The calendar pins days that do not exist: a month before 31 March is the last day of
    // February.
    calendar.add(field, -1, status);
    const UDate moved = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return std::chrono::system_clock::time_point(
               std::chrono::duration_cast<std::chrono::system_clock::duration>(
                   std::chrono::milliseconds(static_cast<int64_t>(moved)))) +
           remainder;
}

} // namespace

std::optional<ItemFilter::DateRange> dates(AgeFilter filter, std::chrono::system_clock::time_point now,
                                           const std::string& timeZone) {
    using Date = std::chrono::system_clock::time_point;
    std::optional<Date> start;
    switch (filter) {
    case AgeFilter::any: return std::nullopt;
    case AgeFilter::pastWeek: start = oneBefore(UCAL_WEEK_OF_YEAR, now, timeZone); break;
    case AgeFilter::pastMonth: start = oneBefore(UCAL_MONTH, now, timeZone); break;
    case AgeFilter::pastYear: start = oneBefore(UCAL_YEAR, now, timeZone); break;
    case AgeFilter::overAYear: {
        const auto yearAgo = oneBefore(UCAL_YEAR, now, timeZone);
        if (!yearAgo) return std::nullopt;
        // The earliest representable time leaves the range open towards the past.
        return ItemFilter::DateRange{Date::min(), *yearAgo};
    }
    }
    if (!start) return std::nullopt;
    return ItemFilter::DateRange{*start, now};
}

} // namespace ormivale
