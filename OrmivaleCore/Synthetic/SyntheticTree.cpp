/*
 * Generates each folder's contents from a hash of the seed and the folder's path and keeps nothing
 * between calls, so folders can be listed in any order, or twice, with the same result. `listing`
 * and `itemCounts` both start a fresh generator for a folder and draw its counts first, so the
 * totals match the listings without a name or size being generated. The order of the random draws
 * is therefore part of the output: adding or moving one changes the tree a seed gives.
 */
#include "OrmivaleCore/Synthetic/SyntheticTree.hpp"

#include "OrmivaleCore/Synthetic/SplitMix64.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace ormivale {
namespace {

constexpr std::array<double, 12> subfolderMeans = {24, 12, 6, 4, 3, 2, 1.5, 1.1, 0.8, 0.6, 0.4, 0.25};

constexpr std::array<std::string_view, 33> extensions = {
    "plist", "plist", "plist", "db",  "db",      "sqlite", "json", "json", "png", "png",  "png",
    "jpg",   "heic",  "js",    "js",  "swift",   "h",      "dylib", "car", "nib", "strings", "strings",
    "log",   "txt",   "mov",   "mp3", "m4a",     "zip",    "pdf",  "data", "cache", "cache", "",
};

SplitMix64 generator(uint64_t seed, std::string_view path) {
    uint64_t hash = seed ^ 0xCBF29CE484222325ull;
    for (const char byte : path) {
        // Without the cast, a byte above 0x7F would be sign-extended where char is signed, and the
        // same path would give a different tree there.
        hash ^= static_cast<uint8_t>(byte);
        hash *= 0x100000001B3ull;
    }
    return SplitMix64(hash);
}

std::pair<int64_t, int64_t> counts(int depth, SplitMix64& random) {
    const double drawn = std::exp(1.3 * random.normal() + 1.47);
    const int64_t files = static_cast<int64_t>(std::min(std::trunc(drawn), 5000.0));
    int64_t folders = 0;
    if (depth < std::min(SyntheticTree::levels, 12)) {
        // Adding a random fraction before truncating makes the mean hold on average: at depth 7,
        // 1.1 gives 2 folders one time in ten and 1 otherwise. From depth 12 on there are none,
        // which ends the tree.
        folders = static_cast<int64_t>(std::trunc(random.unit() + subfolderMeans[static_cast<size_t>(depth)]));
    }
    return {files, folders};
}

void append(std::string_view name, FileRecordKind kind, int64_t size, SplitMix64& random, FolderListing& listing) {
    const uint64_t creation = 1'500'000'000ull + random.next() % 200'000'000ull;
    const uint64_t modification = creation + random.next() % 50'000'000ull;
    listing.nameBytes.insert(listing.nameBytes.end(), name.begin(), name.end());
    // Names share one buffer and an item records where its name ends, so the name has to be
    // inserted first.
    listing.items.push_back({size, listing.nameBytes.size(), static_cast<uint32_t>(creation),
                             static_cast<uint32_t>(modification), kind});
    listing.byteCount += size;
}

size_t slashCount(std::string_view path) { return static_cast<size_t>(std::count(path.begin(), path.end(), '/')); }

} // namespace

SyntheticTree::SyntheticTree(uint64_t seedValue, std::string_view path) : seed(seedValue) {
    rootPath = URL::fileURL(path, true).standardized().path();
    while (rootPath.size() > 1 && rootPath.back() == '/') rootPath.pop_back();
}

FolderListing SyntheticTree::listing(std::string_view path, int depth) const {
    SplitMix64 random = generator(seed, path);
    const auto [files, folders] = counts(depth, random);
    FolderListing result;
    for (int64_t i = 0; i < files; ++i) {
        // The 33 must stay the length of `extensions`, where repeated entries are drawn more
        // often.
        const std::string_view extension = extensions[static_cast<size_t>(random.below(33))];
        const double z = random.normal();
        // Sizes are whole 4096-byte blocks, at least one: z = 0 gives about 2981 bytes, so 1
        // block. The cap of 2,097,152 blocks is 8 GiB.
        const int64_t blocks = static_cast<int64_t>(std::ceil(std::min(2'097'152.0, std::exp(2 * z + 8) / 4096)));
        std::string name = i % 7 == 0 ? "file \xC3\xA9 " : "file ";
        name += std::to_string(i);
        if (!extension.empty()) name.append(".").append(extension);
        append(name, FileRecordKind::file, blocks * 4096, random, result);
    }
    for (int64_t j = 0; j < folders; ++j) {
        append("Folder " + std::to_string(j), FileRecordKind::folder, 0, random, result);
    }
    return result;
}

FolderListing SyntheticTree::listing(std::string_view path) const {
    // A trailing slash would change both the hash and the slash count, and so the listing.
    if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const int depth = static_cast<int>(slashCount(path)) - static_cast<int>(slashCount(rootPath));
    return listing(path, depth);
}

FolderSource SyntheticTree::folderSource() const {
    // The lambda holds its own copy, so the source can outlive this object.
    const SyntheticTree tree = *this;
    FolderSource source;
    source.list = [tree](const std::string& path) { return Expected<FolderListing, POSIXError>(tree.listing(path)); };
    source.times = [](const std::string&) { return ItemTimes{}; };
    source.holdsFiles = false;
    return source;
}

FileScanner SyntheticTree::scanner() const {
    return FileScanner::reading(folderSource(), [] { return ProtectedLocations::none(); });
}

SyntheticTree::ItemCounts SyntheticTree::itemCounts() const {
    ItemCounts result;
    std::vector<std::pair<std::string, int>> pending{{rootPath, 0}};
    while (!pending.empty()) {
        auto [path, depth] = std::move(pending.back());
        pending.pop_back();
        SplitMix64 random = generator(seed, path);
        const auto [files, folders] = counts(depth, random);
        result.files += files;
        result.folders += 1;
        for (int64_t j = 0; j < folders; ++j) {
            std::string child = path;
            // Child paths must be spelled with the names `listing` gives, or they hash to other
            // folders.
            child.append("/Folder ").append(std::to_string(j));
            pending.emplace_back(std::move(child), depth + 1);
        }
    }
    return result;
}

} // namespace ormivale
