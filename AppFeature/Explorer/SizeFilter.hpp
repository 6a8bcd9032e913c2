#pragma once

#include "AppFeature/Text/TextLocale.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ormivale {

// The least size the filter menu offers, in decimal bytes like every size people see.
enum class SizeFilter { any, tenMegabytes, hundredMegabytes, oneGigabyte, tenGigabytes };

inline constexpr std::array<SizeFilter, 5> allSizeFilters = {
    SizeFilter::any, SizeFilter::tenMegabytes, SizeFilter::hundredMegabytes, SizeFilter::oneGigabyte,
    SizeFilter::tenGigabytes};

std::optional<int64_t> minimumSize(SizeFilter filter);
// "Any Size", or the size followed by " or Larger".
std::string title(SizeFilter filter, const TextLocale& locale = {});

} // namespace ormivale
