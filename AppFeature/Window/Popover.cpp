#include "AppFeature/Window/Popover.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace ormivale {

Popover::Popover(QWidget* parent, std::function<void()> closedByUser)
    : QFrame(parent, Qt::Popup), closedByUser_(std::move(closedByUser)) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
}

QPoint Popover::placement(const QRect& anchor, const QSize& size, const QRect& available) {
    constexpr int gap = 4;
    QPoint at(anchor.left(), anchor.top() - size.height() - gap);
    if (at.y() < available.top()) at.setY(anchor.bottom() + 1 + gap);
    // Taller than the room on either side: as far up as the screen lets it, never off its bottom.
    if (at.y() + size.height() > available.bottom() + 1) at.setY(available.bottom() + 1 - size.height());
    at.setY(std::max(at.y(), available.top()));
    at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() + 1 - size.width())));
    return at;
}

void Popover::showAt(QWidget* anchor) {
    anchor_ = anchor;
    adjustSize();
    place();
    show();
}

void Popover::place() {
    if (!anchor_) return;
    const QScreen* screen = anchor_->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
    move(placement(QRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size()), size(), available));
}

void Popover::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // What it shows may grow once read (the hidden space): it stays on the screen.
    if (isVisible()) place();
}

void Popover::dismiss() {
    if (!isVisible()) return;
    isDismissing_ = true;
    hide();
    isDismissing_ = false;
}

void Popover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (!isDismissing_ && closedByUser_) closedByUser_();
}

} // namespace ormivale
