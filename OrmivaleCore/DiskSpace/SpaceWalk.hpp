#pragma once

#include "OrmivaleCore/DiskSpace/SpaceBackError.hpp"
#include "OrmivaleCore/DiskSpace/SpaceFolderReader.hpp"
#include "OrmivaleCore/DiskSpace/SpaceTally.hpp"
#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Scanning/ProtectedLocations.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string_view>

namespace ormivale {

struct SpaceWalkOptions {
    int64_t itemLimit = 4'000'000;
    unsigned width = 0; // folder reads at once; 0: one per processor
    BlockSharing sharing = BlockSharing::none;
    // The monotonic clock that paces progress reports.
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

// Walks an item's folders in parallel and adds up their space. Progress (the entries counted so
// far, never decreasing) comes first half a second after the item's own folder was read, then
// at most every 0.2 s, from the calling thread, never after the result. Fails with
// `tooManyItems` when more than the limit of entries lie below the item, with the item's own
// error when it cannot be examined, and with `cancelled` once `stop` is requested. None when
// nothing could be measured: a file whose own blocks cannot be told, or only such files.
Expected<std::optional<SpaceTally>, SpaceBackError> measureSpace(std::string_view path,
                                                                const ProtectedLocations& skipping,
                                                                const SpaceWalkOptions& options,
                                                                const std::function<void(int64_t)>& progress,
                                                                std::stop_token stop);

} // namespace ormivale
