#pragma once

#include <QString>

#include <functional>

class QAction;
class QMenu;

namespace ormivale {

// Fills the Help menu: "Ormivale Help" (F1) opens the Help window as it was left, at the same
// topic and search.
QAction* addHelpCommands(QMenu& helpMenu, std::function<void()> openHelpWindow);

} // namespace ormivale
