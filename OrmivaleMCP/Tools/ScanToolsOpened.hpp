#pragma once

#include "OrmivaleCore/Comparison/ScanChanges.hpp"
#include "OrmivaleMCP/Tools/ScanTools.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ormivale {

// One saved scan the tools opened: the file, the stamp it had when read, and its tree.
struct ScanTools::Opened {
    URL url;
    FileStamp file;
    FileNode root;

    // The same file in the same state.
    bool isSameFile(const Opened& other) const { return url == other.url && file == other.file; }
};

// The whole comparison of two opened scans in both directions: an assistant asks follow-up
// questions about the same pair, each of which would otherwise compare both trees again.
struct ScanTools::Comparison {
    Opened older;
    Opened newer;
    ScanChanges changes;
    // Removed items, as the older scan's items that the newer one lacks; made when first asked.
    std::optional<ScanChanges> reverse;
    // The last answers given, by folder and list limit: a question asked again costs nothing.
    struct Answer {
        uint32_t folder = 0;
        int64_t limit = 0;
        std::string text;
    };
    std::vector<Answer> answers;
    static constexpr size_t answerCapacity = 8;

    Comparison(Opened olderScan, Opened newerScan)
        : older(std::move(olderScan)), newer(std::move(newerScan)), changes(older.root, newer.root) {}
    const ScanChanges& reversed() {
        if (!reverse) reverse.emplace(newer.root, older.root);
        return *reverse;
    }
};

} // namespace ormivale
