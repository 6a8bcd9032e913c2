#include "AppFeature/Demo/OpenMenu.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>

namespace ormivale {

OpenMenu::OpenMenu() { qApp->installEventFilter(this); }

OpenMenu::~OpenMenu() {
    if (qApp) qApp->removeEventFilter(this);
}

bool OpenMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && !menu_) {
        // Submenus and other menus that open meanwhile do not replace the one recorded.
        if (auto* menu = qobject_cast<QMenu*>(watched); menu && menu->isWindow()) menu_ = menu;
    } else if (event->type() == QEvent::Hide && watched == menu_.data()) {
        menu_.clear();
    }
    return QObject::eventFilter(watched, event);
}

void OpenMenu::popUpLater(Pending pending) {
    pending_ = std::move(pending);
    QMetaObject::invokeMethod(this, &OpenMenu::popUpPending, Qt::QueuedConnection);
}

void OpenMenu::popUpContextMenuLater(PendingContextMenu pending) {
    pendingContextMenu_ = std::move(pending);
    QMetaObject::invokeMethod(this, &OpenMenu::popUpPendingContextMenu, Qt::QueuedConnection);
}

void OpenMenu::popUpPending() {
    if (!pending_) return;
    const Pending pending = *std::exchange(pending_, std::nullopt);
    if (pending.menu) pending.menu->popup(pending.globalPoint);
}

// Delivered as a mouse's context-menu request is: a widget that has no menu of its own passes
// it on to its parent.
void OpenMenu::popUpPendingContextMenu() {
    if (!pendingContextMenu_) return;
    const PendingContextMenu pending = *std::exchange(pendingContextMenu_, std::nullopt);
    if (!pending.widget) return;
    QContextMenuEvent event(QContextMenuEvent::Mouse, pending.localPoint, pending.globalPoint);
    QApplication::sendEvent(pending.widget, &event);
}

} // namespace ormivale
