#include "AppFeature/Panels/MenuAltChordGuard.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

namespace ormivale {

MenuAltChordGuard::MenuAltChordGuard(QMenu& menu) : QObject(&menu), menu_(menu) {
    menu.installEventFilter(this);
}

bool MenuAltChordGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &menu_) return false;
    switch (event->type()) {
    case QEvent::Show:
        // The modifiers of the key that opened the menu: the window system's order, not the
        // order in which held keys come back.
        shownByAltChord_ = QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
        return false;
    case QEvent::Hide:
        shownByAltChord_ = false;
        return false;
    case QEvent::KeyRelease:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt) shownByAltChord_ = false;
        return false;
    case QEvent::KeyPress:
        if (!shownByAltChord_ || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Alt) return false;
        shownByAltChord_ = false;
        return true;
    default:
        return false;
    }
}

} // namespace ormivale
