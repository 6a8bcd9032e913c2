#pragma once

#include "OrmivaleCore/FileTree/FileRecords.hpp"

#include <string>
#include <vector>

namespace ormivale::testing {

// root (30) ─┬─ a/ (20) ── c (20)
//            └─ b (10)
inline FileRecords smallRecords() {
    constexpr uint32_t none = FileRecords::none;
    using Kind = FileRecordKind;
    FileRecords records;
    const std::string names = "rootabc";
    records.nameBytes.assign(names.begin(), names.end());
    records.nameEnds = {4, 5, 6, 7};
    records.sizes = {30, 20, 10, 20};
    records.parents = {none, 0, 0, 1};
    records.order = {0, 1, 2, 3};
    records.kinds = {Kind::folder, Kind::folder, Kind::file, Kind::file};
    records.folderRows = {0, 1, none, none};
    records.folders = {{1, 2, 3, 0}, {3, 1, 1, 0}};
    records.creationTimes = {100, 200, 300, 400};
    records.modificationTimes = {101, 201, 301, 0xFFFFFFFF};
    return records;
}

// Gives item `id` a new name, keeping the others.
inline void renameItem(FileRecords& records, uint32_t id, const std::string& name) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < records.count(); ++i) names.emplace_back(records.nameBytesOf(i));
    names[id] = name;
    records.nameBytes.clear();
    records.nameEnds.clear();
    for (const auto& each : names) {
        records.nameBytes.insert(records.nameBytes.end(), each.begin(), each.end());
        records.nameEnds.push_back(static_cast<uint32_t>(records.nameBytes.size()));
    }
}

} // namespace ormivale::testing
