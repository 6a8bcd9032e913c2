#pragma once

#include "AppFeature/Explorer/SharedConst.hpp"
#include "AppFeature/Text/TextLocale.hpp"
#include "Architecture/Testing/FieldPrinter.hpp"
#include "OrmivaleCore/Comparison/ScanChanges.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ormivale {

// What changed in the shown folder since its kept earlier scan: the net change, the earlier
// scan's date, up to three places where the space went, whether the newer tree came from a full
// scan, and the comparison behind it all.
struct KeptScanChanges {
    using Date = std::chrono::system_clock::time_point;

    struct Place {
        URL url;
        std::string name;
        int64_t bytes = 0; // signed change; a new item's size
        bool isNew = false;
        // The size the change is measured from (0 for a new item), so that the change can be
        // measured again on a later tree; none when not known.
        std::optional<int64_t> olderBytes = std::nullopt;

        // "new, 12 MB", or the signed size ("+12 MB", "−3 MB").
        std::string change(const TextLocale& locale = {}) const;

        bool operator==(const Place&) const = default;
        void describe(FieldPrinter& p) const {
            p.field("url", url.displayPath()).field("name", name).field("bytes", bytes).field("isNew", isNew);
            p.field("olderBytes", olderBytes);
        }
    };

    static constexpr int placeLimit = 3;
    static constexpr double placeShare = 0.1;
    static constexpr int64_t placeMinimumBytes = 1'000'000;

    std::optional<Date> date;
    int64_t bytes = 0;
    // The folder's size the total is measured from; none when not known.
    std::optional<int64_t> olderBytes;
    std::vector<Place> places;
    bool isFromFullScan = false;
    std::optional<SharedConst<ScanChanges>> changes;

    KeptScanChanges() = default;
    // The summary of `changes`, computed for the tree whose root is `root`.
    KeptScanChanges(SharedConst<ScanChanges> changes, const FileNode& root, bool isFromFullScan);
    // Compares `older` with `newer` first.
    static KeptScanChanges comparing(const FileNode& older, const FileNode& newer, bool isFromFullScan);

    // The same summary measured against `root`, a later tree of the same folder: the total and
    // each place's change as they are in it, and only the places it still holds. Figures without
    // a known starting size stay as they are.
    KeptScanChanges measuredAgainst(const FileNode& root) const;

    // The status bar's sentence ("12 MB more than on Mar 5, 2024, 3:04 PM.").
    std::string description(const TextLocale& locale = {}) const;
    // The strip's heading ("Since Mar 5, 2024, 3:04 PM", "Since your last scan").
    std::string since(const TextLocale& locale = {}) const;
    // The strip's net change ("12 MB more", "the same size").
    std::string total(const TextLocale& locale = {}) const;

    bool operator==(const KeptScanChanges&) const = default;
    void describe(FieldPrinter& p) const {
        p.field("bytes", bytes).field("olderBytes", olderBytes).field("places", places);
        p.field("isFromFullScan", isFromFullScan);
        p.field("hasDate", date.has_value()).field("hasChanges", changes.has_value());
    }
};

} // namespace ormivale
