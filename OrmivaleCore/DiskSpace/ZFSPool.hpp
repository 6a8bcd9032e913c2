#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ormivale {

// What the ZFS tool says about a pool. Each call starts the tool and waits for it: never on the
// main thread. None when the tool is missing or fails.
struct ZFSPool {
    // Whether `name` can be a dataset name (and so never reads as one of the tool's options).
    static bool isDatasetName(std::string_view name);
    // The pool of a dataset: its name up to the first "/".
    static std::string poolOf(std::string_view dataset);

    // "name<TAB>bytes used by the dataset itself<TAB>bytes used with its children and snapshots"
    // for every file system and volume of the pool, the pool's own first.
    static std::optional<std::string> datasets(std::string_view pool);
    // "pool/data@snapshot" per line for the dataset's own snapshots.
    static std::optional<std::string> snapshots(std::string_view dataset);
};

} // namespace ormivale
