#pragma once

#include "AppFeature/Explorer/ExplorerAlert.hpp"

#include <QString>

#include <optional>
#include <vector>

namespace ormivale {

// An alert as the sheet shows it: which button answers Return, which Escape, which has focus.
// A confirmation with a destructive button answers Return with nothing, so a reflex cannot
// delete; the cancel button then takes Escape and the focus.
struct AlertSheetModel {
    struct Button {
        QString text; // "&" doubled
        bool isDestructive = false;
        bool isCancel = false;
        std::optional<ExplorerAlert::Action> action;
        bool operator==(const Button&) const = default;
    };
    QString title;
    QString message;
    std::vector<Button> buttons; // never empty: an alert without buttons gets "OK"
    std::optional<size_t> returnButton;
    std::optional<size_t> escapeButton;
    std::optional<size_t> focusButton;
    bool operator==(const AlertSheetModel&) const = default;
};

AlertSheetModel alertSheetModel(const ExplorerAlert& alert);

// The dash of the drop target's border, sized so that whole periods run once around it.
struct DropTargetBorder {
    double dash = 0;
    double gap = 0;
    double lineWidth = 3;
    bool operator==(const DropTargetBorder&) const = default;
};
DropTargetBorder dropTargetBorder(double width, double height);

} // namespace ormivale
