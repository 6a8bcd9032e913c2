/*
 * Builds a folder tree in memory from the files up: makeTree fills inner folders with files of
 * random size, and folder wraps each finished list of children in a directory node. The seed is
 * fixed, so with one standard library the same count gives the same tree.
 */
#pragma once

// A generated tree for the map's benchmarks.
#include "OrmivaleCore/FileTree/FileNode.hpp"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace ormivale::bench {

inline const char* const extensions[] = {".mov", ".jpg", ".mp3", ".pdf", ".zip", ".dmg", ".cpp", ".plist", ".cache", ".bin"};

inline FileNode folder(const std::string& name, std::vector<FileNode> children) {
    FileNode::Description description;
    description.name = name;
    description.url = URL::fileURL("/b/" + name, true);
    description.isDirectory = true;
    description.children = std::move(children);
    return FileNode(description);
}

// About `fileCount` files in three levels of folders, sizes within about one order of magnitude, so that nearly every file gets a cell.
inline FileNode makeTree(int fileCount) {
    std::mt19937 random(11);
    // The parameters apply to the logarithm: the median is e^12, about 163,000 bytes, and one
    // deviation is a factor of about 1.8.
    std::lognormal_distribution<double> size(12, 0.6);
    const int outer = 40;
    const int inner = 25;
    // Whole division over 1,000 inner folders: 10,500 gives 10 files each, 10,000 in all, and a
    // count below 1,000 still gives one each.
    const int perFolder = std::max(1, fileCount / (outer * inner));
    int made = 0;
    std::vector<FileNode> outers;
    for (int o = 0; o < outer; ++o) {
        std::vector<FileNode> inners;
        for (int i = 0; i < inner; ++i) {
            std::vector<FileNode> files;
            for (int f = 0; f < perFolder; ++f, ++made) {
                const std::string name = "file " + std::to_string(made) + extensions[made % 10];
                // Adding 1 keeps a size above zero after the fraction is cut off.
                files.emplace_back(name, URL::fileURL("/b/" + name, false), false, int64_t(size(random)) + 1, false, false,
                                   false, std::nullopt, std::nullopt, std::vector<FileNode>{});
            }
            inners.push_back(folder("folder " + std::to_string(i), std::move(files)));
        }
        outers.push_back(folder("outer " + std::to_string(o), std::move(inners)));
    }
    return folder("b", std::move(outers));
}
} // namespace ormivale::bench
