#pragma once

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Text/TextLocale.hpp"

#include <QRectF>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace ormivale {

// What assistive technology reads of the map: one container named after the zoomed folder,
// whose value describes the selection, with an action to lock or unlock the selection and one
// per command that can run now; its children are the zoomed folder's largest laid-out items at
// their frames (and the locked item, wherever it lies under the zoomed folder), the available
// space when the map shows it, and a summary of the items left out.
struct MapAccessibilityModel {
    struct Action {
        QString name;
        Explorer::Action action;
        bool operator==(const Action&) const = default;
    };
    struct Element {
        QString name;
        QString value;
        QString hint;
        QRectF frame;                  // the map view's coordinates
        std::optional<IndexPath> path; // listed items only: focusing or activating acts on it
        // What the element stands for from one model to the next, which keeps its accessible
        // object: a listed item's file path, else what the summary is of. A screen reader takes
        // an object it already holds for no move at all.
        std::string identity;
        double sortPriority = 0;       // read from the highest down
        bool operator==(const Element&) const = default;
    };

    QString label;
    QString value;
    std::vector<Action> actions;
    std::vector<Element> children; // in reading order

    bool operator==(const MapAccessibilityModel&) const = default;
};

MapAccessibilityModel mapAccessibilityModel(const Explorer::State& state, const TextLocale& locale = {});

// The listed item the accessibility cursor moves to when the selection moved by other means
// (keys, pointer), or none when it stays: only while the cursor is on a listed item already and
// the newly selected item is another child of the zoomed folder.
std::optional<IndexPath> accessibilityCursorFollowing(const Explorer::State& state,
                                                      const std::optional<IndexPath>& focusedItem);

} // namespace ormivale
