#include "AppFeature/Services/AccessibilityAnnouncer.hpp"

#include "AppFeature/Services/MainThread.hpp"
#include "Architecture/Dependencies/Unimplemented.hpp"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QWidget>

namespace ormivale {

namespace {

constexpr const char* statusObjectName = "ormivaleAnnouncement";

} // namespace

void AccessibilityAnnouncer::announceIn(QWidget& window, const std::string& message) {
    auto* status = window.findChild<QLabel*>(QString::fromLatin1(statusObjectName), Qt::FindDirectChildrenOnly);
    if (status == nullptr) {
        // A one-pixel label a screen reader can reach; sighted users see the window's own texts.
        status = new QLabel(&window);
        status->setObjectName(QString::fromLatin1(statusObjectName));
        status->setTextFormat(Qt::PlainText);
        status->setGeometry(0, 0, 1, 1);
        status->show();
    }
    const QString text = QString::fromStdString(message);
    status->setText(text);
    status->setAccessibleName(text);
    QAccessibleEvent nameChanged(status, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    QAccessibleEvent alert(status, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

AccessibilityAnnouncer AccessibilityAnnouncer::liveValue() {
    return AccessibilityAnnouncer{[](const std::string& message) {
        onMainThread([&] {
            QWidget* window = QApplication::activeWindow();
            if (window == nullptr) {
                const auto windows = QApplication::topLevelWidgets();
                for (QWidget* candidate : windows)
                    if (candidate->isVisible()) {
                        window = candidate;
                        break;
                    }
            }
            if (window != nullptr) announceIn(*window, message);
        });
    }};
}

AccessibilityAnnouncer AccessibilityAnnouncer::testValue() {
    return AccessibilityAnnouncer{unimplementedFunction<void(const std::string&)>("AccessibilityAnnouncer", "announce")};
}

} // namespace ormivale
