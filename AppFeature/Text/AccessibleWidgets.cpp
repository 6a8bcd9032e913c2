/*
 * Gives stock Qt widgets keyboard and screen-reader behaviour from outside, without subclassing
 * them. Several functions install an event filter that is a child of the widget it watches, so the
 * filter goes when the widget does. A filter returns true to swallow an event and false to let the
 * widget handle it. Roles take another route: `readAs` stores the role as a property on the
 * widget, and `roleFactory` reads it when Qt asks for an accessible interface.
 */
#include "AppFeature/Text/AccessibleWidgets.hpp"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVariant>

namespace ormivale {
namespace {

constexpr const char* accessibleRoleProperty = "ormivaleAccessibleRole";

// The property decides, not the class name, so a widget of any class can carry a role. Null leaves
// an unmarked object to the other factories.
QAccessibleInterface* roleFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    const QVariant role = object->property(accessibleRoleProperty);
    if (!role.isValid()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
}

class EscapeClearsField final : public QObject {
public:
    EscapeClearsField(QLineEdit& field, std::function<void()> cleared)
        : QObject(&field), field_(field), cleared_(std::move(cleared)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &field_ || (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || field_.text().isEmpty()) return false;
        // Accepting the override keeps the window's Escape shortcut from taking the key.
        event->accept();
        // Qt sends ShortcutOverride first and KeyPress after it. The field empties only on
        // KeyPress: emptied at the override, it would hold no text when KeyPress came, and that
        // same Escape would pass on to the window.
        if (event->type() == QEvent::KeyPress) {
            field_.clear();
            if (cleared_) cleared_();
        }
        return true;
    }

private:
    QLineEdit& field_;
    std::function<void()> cleared_;
};

class ShiftF10OpensContextMenu final : public QObject {
public:
    explicit ShiftF10OpensContextMenu(QWidget& widget) : QObject(&widget), widget_(widget) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &widget_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier) return false;
        // The keyboard gives no pointer position, so the menu opens at the widget's centre.
        const QPoint middle = widget_.rect().center();
        QContextMenuEvent fromKeys(QContextMenuEvent::Keyboard, middle, widget_.mapToGlobal(middle), key->modifiers());
        QCoreApplication::sendEvent(&widget_, &fromKeys);
        return true;
    }

private:
    QWidget& widget_;
};

QAction* firstEntry(const QMenu& menu) {
    for (QAction* action : menu.actions())
        if (!action->isSeparator() && action->isVisible() && action->isEnabled()) return action;
    return nullptr;
}

// For a menu run by `exec`, which shows it and waits: made current as it shows.
class FirstEntryOnShow final : public QObject {
public:
    explicit FirstEntryOnShow(QMenu& menu) : QObject(&menu), menu_(menu) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &menu_ || event->type() != QEvent::Show) return false;
        if (QAction* first = firstEntry(menu_)) menu_.setActiveAction(first);
        // Works for one showing only. It is still running as the filter here, so it must not
        // delete itself at once.
        deleteLater();
        return false;
    }

private:
    QMenu& menu_;
};

class SelectsAfterFocus final : public QObject {
public:
    explicit SelectsAfterFocus(QLineEdit& field) : QObject(&field), field_(field) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &field_ || event->type() != QEvent::FocusIn || isForwarding_) return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason)
            return false;
        // The field's own handling of the focus, without the selection it makes for these reasons.
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        // The plain event passes through this same filter; the flag lets it reach the field
        // instead of being examined again.
        isForwarding_ = true;
        QCoreApplication::sendEvent(&field_, &plain);
        isForwarding_ = false;
        // Queued, so the selection comes only after the current focus change has been handled. By
        // then the focus may have moved on or something may be selected already, so both are
        // checked again.
        QMetaObject::invokeMethod(
            &field_,
            [field = QPointer<QLineEdit>(&field_)] {
                if (field && field->hasFocus() && !field->text().isEmpty() && !field->hasSelectedText()) field->selectAll();
            },
            Qt::QueuedConnection);
        return true;
    }

private:
    QLineEdit& field_;
    bool isForwarding_ = false;
};

} // namespace

bool isTabStop(const QWidget& widget) {
    // Qt::StrongFocus contains the Qt::TabFocus bit and passes; Qt::ClickFocus alone does not. A
    // widget with a focus proxy hands the focus on, so it is no stop itself.
    return (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget.isEnabled() && widget.isVisible() &&
           !widget.focusProxy();
}

void makeFirstEntryCurrent(QMenu& menu) {
    if (!menu.isVisible()) {
        menu.installEventFilter(new FirstEntryOnShow(menu));
        return;
    }
    if (QAction* first = firstEntry(menu)) menu.setActiveAction(first);
}

void selectTextAfterTabFocus(QLineEdit& field) { field.installEventFilter(new SelectsAfterFocus(field)); }

void moveFocusOutOf(QWidget& going, QWidget* to) {
    QWidget* window = going.window();
    // Unlike QApplication::focusWidget(), this also answers for an inactive window.
    QWidget* focused = window->focusWidget();
    if (!focused || (focused != &going && !going.isAncestorOf(focused))) return;
    const auto staysAsStop = [&](const QWidget& candidate) {
        return candidate.window() == window && !going.isAncestorOf(&candidate) && isTabStop(candidate);
    };
    QWidget* target = to && staysAsStop(*to) ? to : nullptr;
    // The focus chain is a ring, so the walk ends when it is back at `going`. In a chain A,
    // `going`, C it picks A; with A disabled it wraps round to C.
    for (QWidget* candidate = going.previousInFocusChain(); !target && candidate && candidate != &going;
         candidate = candidate->previousInFocusChain())
        if (staysAsStop(*candidate)) target = candidate;
    // With this reason, the filter of `selectTextAfterTabFocus` leaves the event alone and selects
    // nothing.
    if (target) target->setFocus(Qt::OtherFocusReason);
    else focused->clearFocus();
}

void readAs(QWidget& widget, QAccessible::Role role) {
    // Installs the factory once, on the first call; later calls only set the property.
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    (void)installed;
    widget.setProperty(accessibleRoleProperty, int(role));
}

void showNamedClearButton(QLineEdit& field) {
    // Must come before the search below, which finds the button only once it exists.
    field.setClearButtonEnabled(true);
    // The button Qt adds for the clear action; the field's own children are only its buttons.
    for (auto* button : field.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (button->accessibleName().isEmpty()) button->setAccessibleName(QStringLiteral("Clear"));
}

void openContextMenuOnShiftF10(QWidget& widget) { widget.installEventFilter(new ShiftF10OpensContextMenu(widget)); }

void escapeClearsField(QLineEdit& field, std::function<void()> cleared) {
    field.installEventFilter(new EscapeClearsField(field, std::move(cleared)));
}

} // namespace ormivale
