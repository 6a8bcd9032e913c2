#include "AppFeature/Text/AccessibleWidgets.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QToolButton>

namespace ormivale {
namespace {

constexpr const char* readsAsWindowProperty = "ormivaleReadsAsWindow";

QAccessibleInterface* windowFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType() || !object->property(readsAsWindowProperty).toBool()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

} // namespace

void readAsWindow(QWidget& window) {
    static const bool installed = [] {
        QAccessible::installFactory(windowFactory);
        return true;
    }();
    (void)installed;
    window.setProperty(readsAsWindowProperty, true);
}

void showNamedClearButton(QLineEdit& field) {
    field.setClearButtonEnabled(true);
    // The button Qt adds for the clear action; the field's own children are only its buttons.
    for (auto* button : field.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (button->accessibleName().isEmpty()) button->setAccessibleName(QStringLiteral("Clear"));
}

} // namespace ormivale
