#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Scanning/FileScanner.hpp"
#include "OrmivaleCore/Scanning/FolderListing.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace ormivale {

// A deterministic, made-up folder tree of realistic shape that the scanner reads as if it were on
// disk: each folder's listing is generated from the seed and the folder's path.
struct SyntheticTree {
    static constexpr int levels = 12;

    uint64_t seed = 0;
    std::string rootPath;

    SyntheticTree(uint64_t seed, std::string_view rootPath);

    URL rootURL() const { return URL::fileURL(rootPath, true); }

    struct ItemCounts {
        int64_t files = 0;
        int64_t folders = 0; // the root included
        bool operator==(const ItemCounts&) const = default;
    };
    // A scanner whose folders are generated instead of listed from disk, with no protected places.
    FileScanner scanner() const;
    // The folder source behind `scanner`.
    FolderSource folderSource() const;

    // What a scan of rootURL() finds, counted without building anything.
    ItemCounts itemCounts() const;

    // The generated listing of one folder at a depth below the root (the root is depth 0).
    FolderListing listing(std::string_view path, int depth) const;
    // The listing the scanner's folder source gives for a path: its depth comes from its slashes.
    FolderListing listing(std::string_view path) const;
};

} // namespace ormivale
