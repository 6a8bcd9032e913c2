#pragma once

#include "OrmivaleCore/Search/ItemFilter.hpp"

#include <array>
#include <chrono>
#include <optional>
#include <string>

namespace ormivale {

// How long ago an item was last modified, as the filter menu offers it.
enum class AgeFilter { any, pastWeek, pastMonth, pastYear, overAYear };

inline constexpr std::array<AgeFilter, 5> allAgeFilters = {AgeFilter::any, AgeFilter::pastWeek, AgeFilter::pastMonth,
                                                           AgeFilter::pastYear, AgeFilter::overAYear};

// The modification dates the filter stands for at `now`, counted in the calendar of the time
// zone (empty: the current one); none for `any`, or when the calendar cannot count back.
std::optional<ItemFilter::DateRange> dates(AgeFilter filter, std::chrono::system_clock::time_point now,
                                           const std::string& timeZone = {});

} // namespace ormivale
