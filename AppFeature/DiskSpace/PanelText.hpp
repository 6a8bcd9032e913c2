#pragma once

#include "AppFeature/Text/TextStyle.hpp"

#include <QPalette>
#include <QString>
#include <QWidget>

#include <string>

class QFrame;
class QLabel;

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

// A row of a panel's breakdown: one element for assistive technology, read as its title and value
// with its detail as the description, that Tab stops on and that shows when it has the focus, so
// that a person with a screen reader or only a keyboard reaches every row, not only its buttons.
class PanelRow final : public QWidget {
public:
    PanelRow(const std::string& titleAndValue, const std::string& detail);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// Whether the focus is inside `content`, or on its window itself (a popover whose rows are still
// being read): a panel that builds its rows anew then gives the focus to the new first row.
bool holdsPanelFocus(const QWidget* content);
// Gives the focus to the first place in `content` that Tab stops on, if there is one.
void focusFirstPanelStop(QWidget& content);

} // namespace ormivale
