/*
 * Builds the labels, dividers and focusable rows of the disk-space panels. Fonts and palettes are
 * copied from a reference widget at the moment of the call, so a later change there needs new
 * labels. The two focus functions work as a pair around a rebuild: holdsPanelFocus() is asked
 * before the old content goes, focusFirstPanelStop() is called once the new content is in place.
 */
#include "AppFeature/DiskSpace/PanelText.hpp"

#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Text/AccessibleWidgets.hpp"
#include "AppFeature/Text/DisplayText.hpp"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace ormivale {

QLabel* panelLabel(const std::string& text, TextStyle style, PanelTextColor color, const QWidget& reference,
                   bool semibold, bool wraps) {
    auto* label = new QLabel;
    // QLabel otherwise guesses the format, and a folder name that contains HTML tags would be
    // shown as formatted text.
    label->setTextFormat(Qt::PlainText);
    label->setText(displayText(text));
    label->setWordWrap(wraps);
    QFont font = textStyleFont(style, reference.font());
    if (semibold) font.setWeight(QFont::DemiBold);
    label->setFont(font);
    if (color == PanelTextColor::secondary) label->setPalette(secondaryTextPalette(reference));
    return label;
}

QPalette secondaryTextPalette(const QWidget& reference) {
    QPalette palette = reference.palette();
    // A QLabel draws its text in the WindowText role, so changing this one colour is enough.
    palette.setColor(QPalette::WindowText, MapPalette::secondaryText(appearanceOf(reference.palette())));
    return palette;
}

QFrame* panelDivider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(1);
    readAs(*line, QAccessible::Separator);
    return line;
}

PanelRow::PanelRow(const std::string& titleAndValue, const std::string& detail) {
    setFocusPolicy(Qt::TabFocus);
    readAs(*this, QAccessible::StaticText);
    setAccessibleName(displayText(titleAndValue));
    setAccessibleDescription(displayText(detail));
}

void PanelRow::paintEvent(QPaintEvent*) {
    // The row itself paints only the focus frame; its texts are child widgets that paint
    // themselves.
    if (!hasFocus()) return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // However the focus came (a popover gives its first row the focus as it opens), it shows.
    option.state |= QStyle::State_KeyboardFocusChange;
    option.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

void PanelRow::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The frame depends on hasFocus(), so a change of focus has to bring a repaint.
    update();
}

void PanelRow::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

bool holdsPanelFocus(const QWidget* content) {
    const QWidget* focused = QApplication::focusWidget();
    if (!content || !focused) return false;
    // A widget is not its own ancestor, so focus on `content` itself does not count, even when it
    // is the window.
    return content->isAncestorOf(focused) || (focused == content->window() && focused != content);
}

void focusFirstPanelStop(QWidget& content) {
    // The focus chain is a ring through the whole window: the walk ends when it is back at
    // `content`, and widgets outside it are skipped. The mask also accepts StrongFocus, which
    // includes TabFocus, but not a widget that takes focus by click alone.
    for (QWidget* next = content.nextInFocusChain(); next && next != &content; next = next->nextInFocusChain())
        if (content.isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && next->isEnabled() &&
            next->isVisibleTo(&content)) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
}

} // namespace ormivale
