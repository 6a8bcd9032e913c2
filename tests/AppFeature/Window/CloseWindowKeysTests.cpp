/*
 * Adds the close action to a bare window under several key schemes and presses each key that
 * should close it. Every key gets a new window, since a press that works hides it. The scheme's
 * keys are passed in, so the desktop running the tests does not decide the outcome.
 */
#include "AppFeature/Window/CloseWindowKeys.hpp"

#include "AppFeature/Support/QtTestApplication.hpp"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

// Ctrl+W closes a window whatever Close key the desktop's key scheme sets, and so does that key:
// none is bound twice, which would make it ambiguous and close nothing.
TEST(CloseWindowKeys, CtrlWAndTheSchemesCloseKeysCloseTheWindow) {
    const QKeySequence ctrlW(Qt::CTRL | Qt::Key_W), ctrlF4(Qt::CTRL | Qt::Key_F4), escape(Qt::Key_Escape);
    // In the last case Ctrl+W and Escape are each named twice, yet two shortcuts remain.
    const struct {
        const char* scheme;
        QList<QKeySequence> platformClose;
        QList<QKeySequence> more;
        QList<QKeySequence> closing;
    } cases[] = {
        {"Close is Ctrl+W", {ctrlW}, {}, {ctrlW}},
        {"Close is Ctrl+F4", {ctrlF4}, {}, {ctrlW, ctrlF4}},
        {"Close is Ctrl+F4 or Ctrl+W", {ctrlF4, ctrlW}, {}, {ctrlW, ctrlF4}},
        {"no Close key", {}, {}, {ctrlW}},
        {"Escape as well, twice", {ctrlW}, {escape, ctrlW, escape}, {ctrlW, escape}},
    };
    for (const auto& example : cases) {
        for (const QKeySequence& key : example.closing) {
            SCOPED_TRACE(std::string(example.scheme) + ", pressing " + key.toString().toStdString());
            QWidget window;
            QAction* close = addCloseWindowAction(window, example.more, example.platformClose);
            // Adding again must give back the same action: a second one with the same keys would
            // make them ambiguous.
            EXPECT_EQ(addCloseWindowAction(window, example.more, example.platformClose), close) << "added twice";
            EXPECT_EQ(close->shortcuts().size(), example.closing.size());
            window.show();
            window.activateWindow();
            // A window's shortcuts answer only while it is active, so the key waits for that.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            QTest::keySequence(&window, key);
            EXPECT_FALSE(window.isVisible());
        }
    }
}

} // namespace
} // namespace ormivale
