#include "AppFeature/Text/AccessibleWidgets.hpp"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVariant>

namespace ormivale {
namespace {

constexpr const char* accessibleRoleProperty = "ormivaleAccessibleRole";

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
        const QPoint middle = widget_.rect().center();
        QContextMenuEvent fromKeys(QContextMenuEvent::Keyboard, middle, widget_.mapToGlobal(middle), key->modifiers());
        QCoreApplication::sendEvent(&widget_, &fromKeys);
        return true;
    }

private:
    QWidget& widget_;
};

} // namespace

void readAs(QWidget& widget, QAccessible::Role role) {
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    (void)installed;
    widget.setProperty(accessibleRoleProperty, int(role));
}

void showNamedClearButton(QLineEdit& field) {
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
