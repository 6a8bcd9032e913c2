#include "AppFeature/Window/AlertSheetModel.hpp"

#include "AppFeature/Text/DisplayText.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace ormivale {

namespace {

// The title is also the sheet's window title, which the window system lays out: the quoted name
// is shown on its own and set apart.
QString alertTitle(const ExplorerAlert& alert) {
    // Within its quotes: the name may also be one of the title's words ("Move").
    const std::string opening = "\u201C";
    const size_t quoted =
        alert.titleName.empty() ? std::string::npos : alert.title.find(opening + alert.titleName + "\u201D");
    if (quoted == std::string::npos) return displayText(alert.title);
    const size_t at = quoted + opening.size();
    const std::string_view title = alert.title;
    return displayText(title.substr(0, at)) + nameInSentence(displayText(alert.titleName)) +
           displayText(title.substr(at + alert.titleName.size()));
}

} // namespace

AlertSheetModel alertSheetModel(const ExplorerAlert& alert) {
    AlertSheetModel model;
    model.title = alertTitle(alert);
    model.message = alert.message ? displayText(*alert.message) : QString();
    const bool hasDestructive = std::any_of(alert.buttons.begin(), alert.buttons.end(), [](const auto& button) {
        return button.role == ExplorerAlert::Role::destructive;
    });
    for (size_t index = 0; index < alert.buttons.size(); ++index) {
        const auto& button = alert.buttons[index];
        model.buttons.push_back({actionText(button.label), button.role == ExplorerAlert::Role::destructive,
                                 button.role == ExplorerAlert::Role::cancel, button.action});
        if (button.role == ExplorerAlert::Role::cancel && (index >= 1 || hasDestructive)) {
            model.escapeButton = index;
            if (hasDestructive) model.focusButton = index;
        }
    }
    if (model.buttons.empty()) model.buttons.push_back({QStringLiteral("OK"), false, false, std::nullopt});
    if (!hasDestructive) {
        model.returnButton = 0;
        if (!model.focusButton) model.focusButton = 0;
    }
    return model;
}

DropTargetBorder dropTargetBorder(double width, double height) {
    // The centre line of a rounded rectangle inset by half the 3-point line, corner radius 10.5.
    const double length = 2 * ((width - 3) + (height - 3)) - 84 + 65.97344572538566;
    const double periods = std::max(std::round(length / 16), 1.0);
    const double period = length / periods;
    return {period * 10 / 16, period * 6 / 16, 3};
}

} // namespace ormivale
