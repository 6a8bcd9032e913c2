#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ormivale {

// A running scan's progress: running totals, the folder read last and the scanned folder's
// largest entries so far (what the scan preview draws).
struct ScanProgress {
    struct TopLevelItem {
        int64_t index = 0; // position in the scanned folder's listing: its identity across reports
        std::string name;
        int64_t byteCount = 0;
        bool isFolder = false;
        bool isFinished = false;
        bool operator==(const TopLevelItem&) const = default;
    };

    static constexpr size_t topLevelLimit = 200;

    int64_t itemCount = 0;
    int64_t byteCount = 0;
    std::optional<URL> currentFolder;
    std::vector<TopLevelItem> topLevelItems;
    int64_t otherTopLevelByteCount = 0;

    bool operator==(const ScanProgress&) const = default;
};

} // namespace ormivale
