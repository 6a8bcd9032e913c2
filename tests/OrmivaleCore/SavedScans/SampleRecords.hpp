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

// The small tree and, beside it, two folders x (4) and y (5) that list each other: every row
// is listed once, in the run of the parent it names, and the sizes add up; only the item
// counts cannot (each folder would need one more item than the other).
inline FileRecords recordsWithADetachedLoop() {
    constexpr uint32_t none = FileRecords::none;
    using Kind = FileRecordKind;
    FileRecords records = smallRecords();
    records.nameBytes.push_back('x');
    records.nameBytes.push_back('y');
    records.nameEnds = {4, 5, 6, 7, 8, 9};
    records.sizes = {30, 20, 10, 20, 0, 0};
    records.parents = {none, 0, 0, 1, 5, 4};
    records.order = {0, 1, 2, 3, 5, 4};
    records.kinds = {Kind::folder, Kind::folder, Kind::file, Kind::file, Kind::folder, Kind::folder};
    records.folderRows = {0, 1, none, none, 2, 3};
    records.folders = {{1, 2, 3, 0}, {3, 1, 1, 0}, {4, 1, 1, 0}, {5, 1, 1, 0}};
    records.creationTimes = {100, 200, 300, 400, 500, 600};
    records.modificationTimes = {101, 201, 301, 0xFFFFFFFF, 501, 601};
    return records;
}

// Adds a file "d" below the root that no folder lists.
inline void appendRowNoFolderLists(FileRecords& records) {
    records.nameBytes.push_back('d');
    records.nameEnds.push_back(static_cast<uint32_t>(records.nameBytes.size()));
    records.sizes.push_back(0);
    records.parents.push_back(0);
    records.order.push_back(static_cast<uint32_t>(records.order.size()));
    records.kinds.push_back(FileRecordKind::file);
    records.folderRows.push_back(FileRecords::none);
    records.creationTimes.push_back(0);
    records.modificationTimes.push_back(0);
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
