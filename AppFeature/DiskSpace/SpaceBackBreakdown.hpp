#pragma once

#include "AppFeature/Text/TextLocale.hpp"
#include "Architecture/Testing/FieldPrinter.hpp"
#include "OrmivaleCore/DiskSpace/SpaceBack.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ormivale {

// Why deleting an item frees what it frees: the measured amounts as titled rows in a fixed
// order, and a footnote on what the measurement left uncounted.
struct SpaceBackBreakdown {
    struct Row {
        std::string id; // "freed", "inside", "again", "elsewhere", "snapshots" or "links"
        std::string title;
        std::string value;
        std::string detail;
        bool operator==(const Row&) const = default;
        void describe(FieldPrinter& p) const {
            p.field("id", id).field("title", title).field("value", value).field("detail", detail);
        }
    };

    // "freed" always first, even at zero; every other row only when its amount is above 0.
    std::vector<Row> rows;
    std::optional<std::string> footnote; // none when everything was counted

    explicit SpaceBackBreakdown(const SpaceBack& spaceBack, const TextLocale& locale = {});

    bool operator==(const SpaceBackBreakdown&) const = default;
    void describe(FieldPrinter& p) const { p.field("rows", rows).field("footnote", footnote); }
};

// What the space-back popover shows for a finished measurement of an item.
struct SpaceBackViewModel {
    std::string headline;
    std::string explanation;
    SpaceBackBreakdown breakdown;

    // `name` is the item's name as people may see it (see DisplayText); `size` the map's size.
    static SpaceBackViewModel make(const std::string& name, int64_t size, const SpaceBack& spaceBack,
                                   const TextLocale& locale = {});

    bool operator==(const SpaceBackViewModel&) const = default;
};

} // namespace ormivale
