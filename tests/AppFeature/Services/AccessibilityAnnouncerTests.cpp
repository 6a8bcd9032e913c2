#include "AppFeature/Services/AccessibilityAnnouncer.hpp"

#include "AppFeature/Support/QtTestApplication.hpp"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <chrono>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

class ShowCounter final : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) ++count;
        return false;
    }
};

// A screen reader speaks a notification as it shows, and no change of a name or a text on what
// has not the focus: each message is a notification named by it that shows anew, the same words
// again too.
TEST(AccessibilityAnnouncer, EachMessageShowsANotificationNamedByIt) {
    QWidget window;
    window.resize(300, 200);
    window.show();
    AccessibilityAnnouncer::announceIn(window, "Scan finished. alex uses 531 MB.");
    const auto labels = window.findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(labels.size(), 1);
    QLabel* status = labels.front();
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(status);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::Notification);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Scan finished. alex uses 531 MB."));
    EXPECT_TRUE(status->isVisible());

    ShowCounter shows;
    status->installEventFilter(&shows);
    for (const char* message : {"Copied", "Copied"}) AccessibilityAnnouncer::announceIn(window, message);
    EXPECT_EQ(shows.count, 2);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Copied"));
    EXPECT_EQ(window.findChildren<QLabel*>(Qt::FindDirectChildrenOnly).size(), 1);
}

// A message that stayed would be read again by whoever walks the window, and once more each
// time its window shows again: it hides once read, and with its window.
TEST(AccessibilityAnnouncer, AMessageHidesOnceReadAndWithItsWindow) {
    using namespace std::chrono_literals;
    QWidget window;
    window.resize(300, 200);
    window.show();
    AccessibilityAnnouncer::announceIn(window, "Scan finished. alex uses 531 MB.", 20ms);
    auto* status = window.findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !status->isVisible(); }, 2000));

    AccessibilityAnnouncer::announceIn(window, "Copied");
    ShowCounter shows;
    status->installEventFilter(&shows);
    window.hide();
    EXPECT_FALSE(status->isVisibleTo(&window));
    window.show();
    EXPECT_FALSE(status->isVisible());
    EXPECT_EQ(shows.count, 0);
}

} // namespace
} // namespace ormivale
