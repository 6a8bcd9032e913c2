#include "AppFeature/Window/Popover.hpp"

#include <QGuiApplication>
#include <QScreen>

namespace ormivale {

Popover::Popover(QWidget* parent, std::function<void()> closedByUser)
    : QFrame(parent, Qt::Popup), closedByUser_(std::move(closedByUser)) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
}

void Popover::showAt(QWidget* anchor) {
    adjustSize();
    const QPoint top = anchor->mapToGlobal(QPoint(0, 0));
    QPoint at(top.x(), top.y() - height() - 4);
    const QScreen* screen = anchor->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
    if (at.y() < available.top()) at.setY(top.y() + anchor->height() + 4);
    at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() - width())));
    move(at);
    show();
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
