#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ormivale {

// The locale and time zone that dates, numbers and lists are written in. Empty fields mean the
// process's current ones, looked up at each use; tests give both so their texts are fixed.
struct TextLocale {
    using Date = std::chrono::system_clock::time_point;

    std::string locale;   // an ICU locale identifier, e.g. "en_US", "de_DE"
    std::string timeZone; // an Olson identifier, e.g. "America/New_York"

    // The abbreviated date with the shortened time ("Mar 5, 2024, 3:04 PM" in English).
    std::string dateAndTime(Date date) const;
    // The abbreviated date without the time ("Mar 5, 2024").
    std::string date(Date date) const;
    // The abbreviated month and the day, without the year ("Mar 5").
    std::string monthAndDay(Date date) const;
    // Whether two dates fall in the same year of the locale's calendar.
    bool isSameYear(Date first, Date second) const;
    // An integer with the locale's grouping ("12,345").
    std::string integer(int64_t value) const;
    // A number with the locale's separators and at most `maximumFractionDigits` digits after the
    // point, rounded half to even ("2.5").
    std::string decimal(double value, int maximumFractionDigits) const;
    // The phrases joined as alternatives ("a, b, or c" in English).
    std::string orList(const std::vector<std::string>& phrases) const;
    // The phrases joined as one list ("a, b, and c" in English).
    std::string andList(const std::vector<std::string>& phrases) const;

    bool operator==(const TextLocale&) const = default;
};

} // namespace ormivale
