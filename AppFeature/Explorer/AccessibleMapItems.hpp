#pragma once

#include "Architecture/Testing/FieldPrinter.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Geometry/Rect.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ormivale {

// One item of the map for assistive technology.
struct MapItem {
    IndexPath path; // from the root
    std::string name;
    std::string value;
    Rect frame; // view coordinates
    bool zoomsIn = false;
    bool operator==(const MapItem&) const = default;
    void describe(FieldPrinter& p) const {
        p.field("path", path).field("name", name).field("value", value).field("frame", frame).field("zoomsIn", zoomsIn);
    }
};

// The map items left out of the list.
struct MapItemSummary {
    int64_t count = 0;
    int64_t size = 0;
    bool operator==(const MapItemSummary&) const = default;
    void describe(FieldPrinter& p) const { p.field("count", count).field("size", size); }
};

struct AccessibleMapItems {
    std::vector<MapItem> items;
    std::optional<MapItemSummary> others;
    bool operator==(const AccessibleMapItems&) const = default;
    void describe(FieldPrinter& p) const { p.field("items", items).field("others", others); }
};

} // namespace ormivale
