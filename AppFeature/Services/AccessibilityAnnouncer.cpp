#include "AppFeature/Services/AccessibilityAnnouncer.hpp"

#include "AppFeature/Services/MainThread.hpp"
#include "AppFeature/Text/AccessibleWidgets.hpp"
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
        // Screen readers speak a notification as it shows; changes of a name or a text they
        // speak only on what has the focus, and an alert only as a window.
        readAs(*status, QAccessible::Notification);
        status->setTextFormat(Qt::PlainText);
        status->setGeometry(0, 0, 1, 1);
    }
    // Each message shows anew, so that the same words said twice are heard twice.
    status->hide();
    const QString text = QString::fromStdString(message);
    status->setText(text);
    status->setAccessibleName(text);
    status->show();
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
