#include "AppFeature/Services/AccessibilityAnnouncer.hpp"

#include "AppFeature/Services/MainThread.hpp"
#include "AppFeature/Text/AccessibleWidgets.hpp"
#include "Architecture/Dependencies/Unimplemented.hpp"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace ormivale {

namespace {

constexpr const char* statusObjectName = "ormivaleAnnouncement";

// Hides the message when its window hides: shown again with the window, it would be read again.
class HiddenWithWindow final : public QObject {
public:
    HiddenWithWindow(QLabel& status, QTimer& expiry) : QObject(&status), status_(status), expiry_(expiry) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            expiry_.stop();
            status_.hide();
        }
        return false;
    }

private:
    QLabel& status_;
    QTimer& expiry_;
};

} // namespace

void AccessibilityAnnouncer::announceIn(QWidget& window, const std::string& message, std::chrono::milliseconds showing) {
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
        auto* expiry = new QTimer(status);
        expiry->setSingleShot(true);
        QObject::connect(expiry, &QTimer::timeout, status, &QWidget::hide);
        window.installEventFilter(new HiddenWithWindow(*status, *expiry));
    }
    // Each message shows anew, so that the same words said twice are heard twice.
    status->hide();
    const QString text = QString::fromStdString(message);
    status->setText(text);
    status->setAccessibleName(text);
    status->show();
    if (auto* expiry = status->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) expiry->start(showing);
}

AccessibilityAnnouncer AccessibilityAnnouncer::liveValue() {
    return AccessibilityAnnouncer{[](const std::string& message) {
        onMainThread([&] {
            QWidget* window = QApplication::activeWindow();
            // An alert just answered may still be the active window while it goes away.
            if (window != nullptr && !window->isVisible()) window = nullptr;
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
