#pragma once

#include "OrmivaleCore/Comparison/ScanChanges.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace ormivale {

// How much an item changed between an older and a newer scan, in eight steps with decimal bounds.
enum class ChangeStep : uint8_t {
    shrankByAGigabyteOrMore = 0,
    shrankBy100Megabytes = 1,
    shrankByAMegabyte = 2,
    unchanged = 3,
    grewByAMegabyte = 4,
    grewBy100Megabytes = 5,
    grewByAGigabyteOrMore = 6,
    added = 7, // not present in the older scan
};

inline constexpr size_t changeStepCount = 8;

inline constexpr std::array<ChangeStep, changeStepCount> allChangeSteps = {
    ChangeStep::shrankByAGigabyteOrMore, ChangeStep::shrankBy100Megabytes, ChangeStep::shrankByAMegabyte,
    ChangeStep::unchanged,               ChangeStep::grewByAMegabyte,      ChangeStep::grewBy100Megabytes,
    ChangeStep::grewByAGigabyteOrMore,   ChangeStep::added,
};

inline constexpr uint8_t rawValue(ChangeStep step) { return static_cast<uint8_t>(step); }

inline constexpr std::optional<ChangeStep> changeStepFromRawValue(int value) {
    if (value < 0 || value >= int(changeStepCount)) return std::nullopt;
    return static_cast<ChangeStep>(value);
}

// The step of an item whose size changed by `bytes` (newer minus older).
inline constexpr ChangeStep changeStepOfResize(int64_t bytes) {
    if (bytes <= -1'000'000'000) return ChangeStep::shrankByAGigabyteOrMore;
    if (bytes <= -100'000'000) return ChangeStep::shrankBy100Megabytes;
    if (bytes <= -1'000'000) return ChangeStep::shrankByAMegabyte;
    if (bytes < 1'000'000) return ChangeStep::unchanged;
    if (bytes < 100'000'000) return ChangeStep::grewByAMegabyte;
    if (bytes < 1'000'000'000) return ChangeStep::grewBy100Megabytes;
    return ChangeStep::grewByAGigabyteOrMore;
}

// The step of an item's change between two scans; a change that cannot be known counts as unchanged.
ChangeStep changeStep(const ScanChanges::Change& change);

} // namespace ormivale
