#pragma once

#include "AppFeature/Text/TextLocale.hpp"
#include "OrmivaleCore/DiskSpace/SpaceBack.hpp"

#include <cstdint>
#include <string>

namespace ormivale {

// The freed size, with "at least " in front when part of the item could not be measured.
std::string freedDescription(const SpaceBack& spaceBack, const TextLocale& locale = {});
// What emptying the Trash gives back compared with `size`, the item's size on the map: one
// sentence, or, when much less comes back, the reasons too.
std::string trashSummary(const SpaceBack& spaceBack, int64_t size, const TextLocale& locale = {});

} // namespace ormivale
