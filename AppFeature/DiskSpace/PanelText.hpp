#pragma once

#include "AppFeature/Text/TextStyle.hpp"

#include <QPalette>
#include <QString>

#include <string>

class QFrame;
class QLabel;
class QWidget;

namespace ormivale {

// The pieces the disk-space panels are made of. Every text is shown as plain text through the
// display helper, since volume, folder and item names come from outside.
enum class PanelTextColor { primary, secondary };

// A wrapping label in a text style; `semibold` for titles.
QLabel* panelLabel(const std::string& text, TextStyle style, PanelTextColor color, const QWidget& reference,
                   bool semibold = false, bool wraps = true);
// The reference's palette with the quiet text colour for texts.
QPalette secondaryTextPalette(const QWidget& reference);
// The thin line between rows.
QFrame* panelDivider();

} // namespace ormivale
