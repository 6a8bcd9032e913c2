#pragma once

#include "OrmivaleCore/DiskSpace/SpaceBack.hpp"
#include "OrmivaleCore/DiskSpace/SpaceBackError.hpp"
#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Settings/AppEdition.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

namespace ormivale {

// Measures what deleting one item would give back, as a dependency. `measure` reads the whole
// item and waits for it: call it from a worker thread. Progress reports the entries counted so
// far from a background thread; none for a quick measurement.
struct SpaceBackClient {
    using Progress = std::function<void(int64_t itemCount)>;
    using Measure = std::function<Expected<std::optional<SpaceBack>, SpaceBackError>(
        const URL& item, const Progress& progress, std::stop_token stop)>;

    static constexpr int64_t itemLimit = 4'000'000;

    Measure measure;

    // Reads this machine. A confined edition measures the item but does not ask for snapshots.
    static SpaceBackClient live(AppEdition edition = AppEdition::live());
    // Reports that a test did not set it, then fails.
    static SpaceBackClient unimplemented();
    static SpaceBackClient testValue() { return unimplemented(); }
};

} // namespace ormivale
