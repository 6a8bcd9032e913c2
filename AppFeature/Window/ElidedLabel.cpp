/*
 * Draws one line of text, elided anew from the full string at each paint, so a resize needs no
 * bookkeeping. The size hints come from the full text and the font, and a change of either has the
 * layout ask again.
 */
#include "AppFeature/Window/ElidedLabel.hpp"

#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Text/AccessibleWidgets.hpp"

#include <QEvent>
#include <QPainter>

namespace ormivale {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    readAs(*this, QAccessible::StaticText);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // A blank line (the status bar's empty middle) is read as nothing, not as a space.
    setAccessibleName(text.trimmed().isEmpty() ? QString() : text);
    // Drops the tooltip of the former text, so a caller that wants one sets it after setText().
    // Setting the same text again leaves it in place.
    setToolTip(QString());
    updateGeometry();
    update();
}

void ElidedLabel::setSecondary(bool secondary) {
    secondary_ = secondary;
    update();
}

QString ElidedLabel::shownText() const { return fontMetrics().elidedText(text_, mode_, width()); }

QSize ElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text_) + 1, fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    // With an ellipsis 10 pixels wide the label can shrink to 30, but a 20-pixel text asks for no
    // more than its hint of 21.
    return {std::min(fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, sizeHint().width()), fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(secondary_ ? MapPalette::secondaryText(appearanceOf(palette())) : palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

void ElidedLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateGeometry();
}

} // namespace ormivale
