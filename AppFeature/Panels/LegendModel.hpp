#pragma once

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Text/TextLocale.hpp"
#include "AppFeature/Drawing/ChangeStep.hpp"
#include "OrmivaleCore/Comparison/ScanChanges.hpp"
#include "OrmivaleCore/FileKinds/FileKind.hpp"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace ormivale {

// The kind legend under the map: one chip per kind the shown folder holds, largest first, then
// the key of striped smaller items.
struct KindLegendModel {
    struct Item {
        FileKind kind = FileKind::other;
        int64_t size = 0;
        double share = 0; // of all the folder's bytes, 0 to 1
        bool isHighlighted = false;
        QString name;
        QString sizeText;
        QString percentText;
        QString toolTip;
        QString accessibleValue;
        QString accessibleHint;
        bool operator==(const Item&) const = default;
    };
    std::vector<Item> items;
    bool showsSmallerItemsKey = false;
    bool operator==(const KindLegendModel&) const = default;
};

// `totals`: the bytes of each kind at or below the shown folder. A highlighted kind stays listed,
// so it can be tapped off, even when the folder holds none of it.
KindLegendModel kindLegendModel(const std::map<FileKind, int64_t>& totals, std::optional<FileKind> highlightedKind,
                                const TextLocale& locale = {});

// The change legend that takes the kind legend's place while the map is compared with an older
// scan: the older scan and what changed since, then the key of the eight change steps.
struct ChangeLegendModel {
    QString title; // "Since Mar 5, 2024, 3:04 PM:"
    std::vector<QString> parts; // "2 new files, +3 MB", "1 file grew, +1 KB", …
    struct Step {
        ChangeStep step = ChangeStep::unchanged;
        QString label;
        bool operator==(const Step&) const = default;
    };
    std::vector<Step> steps;
    bool operator==(const ChangeLegendModel&) const = default;
};

ChangeLegendModel changeLegendModel(const Comparison& comparison, const std::optional<ScanChanges::Summary>& summary,
                                    const TextLocale& locale = {});

// "Shrank 1 GB or more", …, "About the same", …, "New".
QString changeStepLabel(ChangeStep step);

// The tooltip and the text of the key of smaller items, shared by both legends.
inline constexpr const char* smallerItemsTitle = "Smaller items";
inline constexpr const char* smallerItemsToolTip = "A striped rectangle holds a folder’s items too small to draw one by one";

// Which legend the strip under the map shows: the change legend while a comparison is set and
// the map has something to draw, otherwise the kind legend while a folder is shown.
using MapLegendModel = std::variant<std::monostate, KindLegendModel, ChangeLegendModel>;
MapLegendModel mapLegendModel(const Explorer::State& state, const TextLocale& locale = {});

// "42%": a share as a whole percentage in the locale's format.
QString percentText(double share, const TextLocale& locale = {});
// "images", "support files", "other files": a kind as the middle of a sentence.
QString kindPhrase(FileKind kind);

} // namespace ormivale
