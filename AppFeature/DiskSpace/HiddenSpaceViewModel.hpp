#pragma once

#include "AppFeature/DiskSpace/HiddenSpaceDetail.hpp"
#include "AppFeature/Text/TextLocale.hpp"

#include <optional>
#include <string>
#include <vector>

namespace ormivale {

// What the "Not in this map" panel shows for the feature's state: the headline and explanation,
// then one of three bodies. The lists keep the breakdown's order.
struct HiddenSpaceViewModel {
    enum class Body { reading, unexplained, read };

    struct Row {
        HiddenSpaceBreakdown::Row row;
        std::optional<std::string> buttonTitle; // "Show in Map" or "Set Up Full Disk Access…"
        bool operator==(const Row&) const = default;
    };
    struct Section {
        std::optional<std::string> title; // none for the rows outside every folder
        std::optional<std::string> subtitle;
        std::vector<Row> rows;
        bool operator==(const Section&) const = default;
    };

    std::string headline;
    std::string explanation; // with the volume's name as the system reports it
    Body body = Body::reading;
    std::string status; // "Reading the disk…" or, unexplained, why there is no breakdown; else empty
    std::vector<Section> sections;
    std::optional<std::string> closingNote; // only under a breakdown; the one part that may scroll with it

    static HiddenSpaceViewModel make(const HiddenSpaceDetail::State& state, const TextLocale& locale = {});

    bool operator==(const HiddenSpaceViewModel&) const = default;
};

} // namespace ormivale
