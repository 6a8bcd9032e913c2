/*
 * Runs one session of searching and browsing in the help window on a real X server, once in light
 * and once in dark. Mouse and key events go to the shown window, the results are read from the
 * shared values, and the images are grabbed from the screen instead of being rendered off it.
 */
#include "AppFeature/Help/HelpView.hpp"
#include "AppFeature/Support/HelpFixtures.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "AppFeature/Support/XvfbTesting.hpp"
#include "AppFeature/Text/HeadingLabel.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

TEST(XvfbHelpWindow, SearchesAndBrowsesWithKeyboardAndMouse) {
    // Other platform plugins have no X screen to grab from, so there the test is reported as
    // skipped, not failed.
    if (!testing::isOnX11()) GTEST_SKIP() << "needs an X server";
    testing::useTestStyle();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        // New storage for each appearance, so the second pass starts without the topic and search
        // of the first.
        auto memory = std::make_shared<InMemorySharedStorage>();
        HelpSharedValues values(memory);
        HelpView view(testing::helpCatalog(), values);
        view.setPalette(testing::testPalette(appearance));
        ASSERT_TRUE(testing::showOnScreen(view));

        // Type a search, then walk the results with the keyboard.
        QTest::mouseClick(view.searchField(), Qt::LeftButton);
        // The page open at the start doesn't match "trash", so the selection moves to actions, the
        // first step of the walk below.
        QTest::keyClicks(view.searchField(), QStringLiteral("trash"));
        EXPECT_EQ(values.search(), "trash");
        EXPECT_EQ(values.topic(), HelpTopic::actions);
        view.topicList()->setFocus();
        QTest::keyClick(view.topicList(), Qt::Key_Down);
        EXPECT_EQ(values.topic(), HelpTopic::readingTheMap);
        const QImage searched = testing::grabFromScreen(view, appearance, QStringLiteral("xvfb-help-search"));
        // The grab is in device pixels and the view's size in logical ones: at a ratio of 2, a
        // view of 820 by 560 gives 1640 by 1120.
        EXPECT_EQ(searched.size(), view.size() * view.devicePixelRatio());

        // Clear the field and pick the shortcut table with the mouse.
        view.searchField()->selectAll();
        // With the whole text selected, one Backspace removes the query.
        QTest::keyClick(view.searchField(), Qt::Key_Backspace);
        EXPECT_EQ(view.topicList()->count(), 15);
        QListWidgetItem* shortcuts = view.topicList()->item(14);
        // The last row may lie below the visible part of the list. It has to be scrolled into view
        // before its rectangle is taken, or the click could land outside the viewport.
        view.topicList()->scrollToItem(shortcuts);
        QTest::mouseClick(view.topicList()->viewport(), Qt::LeftButton, {},
                          view.topicList()->visualItemRect(shortcuts).center());
        EXPECT_EQ(values.topic(), HelpTopic::shortcuts);
        EXPECT_EQ(view.detail()->findChildren<HeadingLabel*>().front()->text(), QStringLiteral("Keyboard shortcuts"));
        testing::grabFromScreen(view, appearance, QStringLiteral("xvfb-help-shortcuts"));
        view.close();
    }
}

} // namespace
} // namespace ormivale
