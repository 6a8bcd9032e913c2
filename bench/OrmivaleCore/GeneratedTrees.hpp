#pragma once

#include "OrmivaleCore/FileKinds/FileKind.hpp"
#include "OrmivaleCore/FileTree/FileKindColumn.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ormivale::bench {

// A deterministic tree of about `rowCount` rows shaped like a home folder: folders of 2 to 40
// entries, one in seven a folder, file sizes spread over eight orders of magnitude, names mostly
// ASCII with one in fifty accented. `mutation` > 0 grows that share of the files by 4,096 bytes,
// for comparisons of two scans of one place.
struct GeneratedTree {
    FileRecords records;
    std::vector<uint8_t> kindBytes;
};

inline GeneratedTree generateTree(size_t rowCount, uint32_t seed, double mutation = 0) {
    std::mt19937_64 random(seed);
    std::mt19937_64 mutationRandom(seed ^ 0x9E3779B97F4A7C15ull);
    std::uniform_real_distribution<double> unit(0, 1);
    GeneratedTree tree;
    FileRecords& r = tree.records;
    r.nameBytes.reserve(rowCount * 14);
    r.nameEnds.reserve(rowCount);
    r.sizes.reserve(rowCount);
    r.parents.reserve(rowCount);
    r.order.reserve(rowCount);
    r.kinds.reserve(rowCount);
    r.folderRows.reserve(rowCount);
    r.creationTimes.reserve(rowCount);
    r.modificationTimes.reserve(rowCount);

    auto append = [&](const std::string& name, int64_t size, FileRecords::Kind kind, uint32_t parent) {
        r.nameBytes.insert(r.nameBytes.end(), name.begin(), name.end());
        r.nameEnds.push_back(static_cast<uint32_t>(r.nameBytes.size()));
        r.sizes.push_back(size);
        r.parents.push_back(parent);
        r.kinds.push_back(kind);
        r.creationTimes.push_back(1600000000);
        r.modificationTimes.push_back(1600000000 + static_cast<uint32_t>(random() % 100000000));
        if (kind == FileRecords::Kind::file) {
            r.folderRows.push_back(FileRecords::none);
            tree.kindBytes.push_back(static_cast<uint8_t>(random() % fileKindCount));
        } else {
            r.folderRows.push_back(static_cast<uint32_t>(r.folders.size()));
            r.folders.push_back({});
            tree.kindBytes.push_back(0x80 | rawValue(FileKind::other));
        }
    };
    append("home", 0, FileRecords::Kind::folder, FileRecords::none);
    r.order.push_back(0);
    std::vector<uint32_t> pending{0};
    for (size_t next = 0; next < pending.size() && r.sizes.size() < rowCount; ++next) {
        const uint32_t folder = pending[next];
        const size_t count = std::min<size_t>(2 + random() % 39, rowCount - r.sizes.size());
        const uint32_t first = static_cast<uint32_t>(r.order.size());
        for (size_t i = 0; i < count; ++i) {
            const uint32_t id = static_cast<uint32_t>(r.sizes.size());
            const bool isFolder = random() % 7 == 0 || (next + 1 == pending.size() && i == 0);
            const bool accented = random() % 50 == 0;
            std::string name = accented ? "r\xC3\xA9sum\xC3\xA9-" : (isFolder ? "folder-" : "file-");
            name += std::to_string(id);
            if (!isFolder) name += ".dat";
            int64_t size = isFolder ? 0 : static_cast<int64_t>(std::exp(unit(random) * 18.4)) * 4096 / 4096 + 1;
            if (mutation > 0 && !isFolder && unit(mutationRandom) < mutation) size += 4096;
            append(name, size, isFolder ? FileRecords::Kind::folder : FileRecords::Kind::file, folder);
            r.order.push_back(id);
            if (isFolder) pending.push_back(id);
        }
        r.folders[r.folderRows[folder]].firstChild = first;
        r.folders[r.folderRows[folder]].childCount = static_cast<uint32_t>(count);
    }
    // Sizes and counts bottom-up (children have larger ids), then every run largest first.
    for (size_t id = r.sizes.size(); id-- > 1;) {
        const uint32_t parent = r.parents[id];
        r.sizes[parent] += r.sizes[id];
        r.folders[r.folderRows[parent]].itemCount += r.folder(static_cast<uint32_t>(id)).itemCount + 1;
    }
    for (const FileRecords::Folder& folder : r.folders) {
        auto begin = r.order.begin() + folder.firstChild;
        std::sort(begin, begin + folder.childCount, [&](uint32_t a, uint32_t b) {
            return r.sizes[a] != r.sizes[b] ? r.sizes[a] > r.sizes[b] : a < b;
        });
    }
    return tree;
}

// Makes a kind column's totals follow the kind bytes a fixture chose rather than those the names
// gave, as the scan's passes would have added them up: stored totals deepest first (children
// have larger ids than their parents), so each count stops at those made already.
inline void recountKindTotals(FileKindColumn& kinds, const FileRecords& records) {
    std::vector<uint32_t> stored;
    for (const auto& entry : kinds.folderTotals) stored.push_back(entry.first);
    std::sort(stored.begin(), stored.end(), std::greater<>());
    kinds.folderTotals.clear();
    for (const uint32_t folder : stored) {
        KindTotals totals{};
        kinds.addTotals(folder, records, totals);
        kinds.folderTotals[folder] = totals;
    }
    kinds.totals = {};
    kinds.addTotals(0, records, kinds.totals);
}

inline std::shared_ptr<const FileTree> makeGeneratedTree(size_t rowCount, uint32_t seed, double mutation = 0) {
    GeneratedTree generated = generateTree(rowCount, seed, mutation);
    FileKindColumn kinds(generated.records);
    kinds.values = std::move(generated.kindBytes);
    recountKindTotals(kinds, generated.records);
    return FileTree::make(std::move(generated.records), URL::fileURL("/home", true), std::nullopt, std::nullopt,
                          std::move(kinds));
}

} // namespace ormivale::bench
