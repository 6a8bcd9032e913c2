#pragma once

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/KeptScanChanges.hpp"
#include "AppFeature/Text/TextLocale.hpp"
#include "AppFeature/Drawing/ChangeStep.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Home/HomeFolder.hpp"

#include <QString>

#include <optional>
#include <vector>

namespace ormivale {

// The strip of changes since the last scan of the shown folder: the net change, a button for
// each place that changed most and that the shown tree still holds, the link that colours the
// map by these changes or back by kind, and the close button.
struct SinceLastTimeModel {
    QString total;        // "Since Mar 5, 2024, 3:04 PM: 12 MB more"
    QString totalToolTip; // how the newer scan was made

    struct Place {
        URL url;
        QString name; // for display: control characters made visible
        QString change;
        ChangeStep step = ChangeStep::unchanged;
        QString toolTip;        // "Show ~/Downloads on the map"
        QString accessibleName; // "Downloads, +12 MB"
        bool operator==(const Place&) const = default;
    };
    std::vector<Place> places;

    std::optional<QString> showChangesTitle; // none: no link (while compared with a saved scan)
    QString showChangesToolTip;

    bool operator==(const SinceLastTimeModel&) const = default;
};

inline constexpr const char* sinceLastTimeCloseToolTip = "Hide what changed since your last scan";
inline constexpr const char* sinceLastTimeAccessibleName = "Since your last scan";

SinceLastTimeModel sinceLastTimeModel(const Explorer::State& state, const KeptScanChanges& changes,
                                      const HomeFolder& home = HomeFolder::current(), const TextLocale& locale = {});

// The step of a changed place: new, or by its signed change in bytes.
ChangeStep changeStep(const KeptScanChanges::Place& place);

} // namespace ormivale
