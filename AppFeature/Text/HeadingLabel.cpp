/*
 * Makes a plain-text label that reports the heading role, through an accessibility factory
 * installed when the first label is built.
 */
#include "AppFeature/Text/HeadingLabel.hpp"

#include <QAccessible>
#include <QAccessibleWidget>

namespace ormivale {
namespace {

class AccessibleHeading final : public QAccessibleWidget {
public:
    explicit AccessibleHeading(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Heading) {}
    QString text(QAccessible::Text kind) const override {
        // Reads the label's current text, even where a separate accessible name was set.
        if (kind == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* headingFactory(const QString& className, QObject* object) {
    // The name includes the namespace: renaming or moving the class must change this string too.
    if (className == QLatin1String("ormivale::HeadingLabel") && object && object->isWidgetType())
        return new AccessibleHeading(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

HeadingLabel::HeadingLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(headingFactory);
        return true;
    }();
    (void)installed;
    setTextFormat(Qt::PlainText);
    setText(text);
}

} // namespace ormivale
