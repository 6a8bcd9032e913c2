#pragma once

#include "AppFeature/Text/TextLocale.hpp"
#include "Architecture/Testing/FieldPrinter.hpp"
#include "OrmivaleCore/FileKinds/FileKind.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ormivale {

// One line of a portrait's kind list: a kind of files as a whole-percent share of the place, and
// how its bytes changed since an earlier scan of the same place.
struct KindShare {
    // A change relative to the kind's own earlier bytes, not a difference of shares.
    struct Change {
        enum class Case { grew, shrank, added };
        Case kind = Case::added;
        int percent = 0; // 1 or more for grew and shrank; 0 for added

        static Change grew(int percent) { return {Case::grew, percent}; }
        static Change shrank(int percent) { return {Case::shrank, percent}; }
        static Change added() { return {Case::added, 0}; }

        // The short amount ("25%", "12×"); none for a new kind.
        std::optional<std::string> amount(const TextLocale& locale = {}) const;
        // What the change mark shows ("grew 25%", "shrank 3%", "new").
        std::string words(const TextLocale& locale = {}) const;
        // What assistive technology reads ("grew 25 percent since the last scan").
        std::string spokenWords(const TextLocale& locale = {}) const;

        bool operator==(const Change&) const = default;
        void describe(FieldPrinter& p) const { p.field("kind", kind).field("percent", percent); }
    };

    FileKind kind = FileKind::other;
    int percent = 0; // 1 to 100
    std::optional<Change> change;

    // The shares of every kind with bytes, largest first, adding up to exactly 100: floors, then
    // the left-over points to the largest remainders (ties to the lower kind), kinds still at 0
    // dropped. Changes only when `earlier` is given.
    static std::vector<KindShare> shares(const std::map<FileKind, int64_t>& totals,
                                         const std::optional<std::map<FileKind, int64_t>>& earlier);

    bool operator==(const KindShare&) const = default;
    void describe(FieldPrinter& p) const { p.field("kind", kind).field("percent", percent).field("change", change); }
};

} // namespace ormivale
