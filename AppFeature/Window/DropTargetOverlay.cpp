/*
 * Paints the drop invitation in one pass: a translucent backdrop, then the dashed frame, then the
 * icon and text centred as a unit. Everything is measured from the current size, font and palette
 * at each paint, so no layout is kept between paints.
 */
#include "AppFeature/Window/DropTargetOverlay.hpp"

#include "AppFeature/Text/TextStyle.hpp"
#include "AppFeature/Window/AlertSheetModel.hpp"
#include "AppFeature/Window/WindowIcons.hpp"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace ormivale {

DropTargetOverlay::DropTargetOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(invitation);
    setFont(textStyleFont(TextStyle::title, QApplication::font()));
}

void DropTargetOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor backdrop = palette().color(QPalette::Window);
    backdrop.setAlphaF(0.85f);
    painter.fillRect(rect(), backdrop);

    const QColor accent = palette().color(QPalette::Highlight);
    const QRectF area = QRectF(rect()).adjusted(16, 16, -16, -16);
    const DropTargetBorder border = dropTargetBorder(area.width(), area.height());
    QPen pen(accent, border.lineWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Qt counts dashes in pen widths, not pixels. An area of 400 by 300 fits 86 periods of 15.93
    // pixels, so a dash of 9.96 becomes 3.32.
    pen.setDashPattern({border.dash / border.lineWidth, border.gap / border.lineWidth});
    painter.setPen(pen);
    // The pen straddles its path, so moving it in by 1.5 keeps the line inside the area. The
    // radius of 10.5 must match the one dropTargetBorder assumes, or the dashes no longer meet
    // evenly.
    const double inset = border.lineWidth / 2;
    painter.drawRoundedRect(area.adjusted(inset, inset, -inset, -inset), 12 - inset, 12 - inset);

    const QIcon icon = themedIcon(QStringLiteral("folder-new"), accent);
    const QFontMetrics metrics(font());
    const int iconSide = metrics.height();
    const int textWidth = metrics.horizontalAdvance(invitation);
    const int total = iconSide + 8 + textWidth;
    const QPoint start(width() / 2 - total / 2, height() / 2 - iconSide / 2);
    icon.paint(&painter, QRect(start, QSize(iconSide, iconSide)));
    painter.setPen(accent);
    painter.drawText(QRect(start.x() + iconSide + 8, start.y(), textWidth + 2, iconSide), Qt::AlignVCenter, invitation);
}

} // namespace ormivale
