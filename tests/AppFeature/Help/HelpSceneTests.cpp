/*
 * Checks the life of the Help window as HelpScene manages it. The window is created on first use,
 * either by the menu command or by a search from outside, and the same one is shown again later
 * with its state kept. In-memory storage keeps the tests apart from each other.
 */
#include "AppFeature/Help/HelpScene.hpp"
#include "AppFeature/Help/HelpView.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

TEST(HelpScene, OneWindowOpenedByTheMenuAsItWasLeft) {
    HelpScene scene(true, std::make_shared<InMemorySharedStorage>());
    QMenu menu;
    QAction* help = scene.addCommands(menu);
    EXPECT_EQ(help->text(), QStringLiteral("Ormivale Help"));
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(scene.window(), nullptr);

    help->trigger();
    HelpView* window = scene.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    QTest::keyClicks(window->searchField(), QStringLiteral("zoom"));
    // Closing must only hide the window: the pointer is compared after the next trigger, and the
    // typed text has to be there still.
    window->close();

    help->trigger();
    EXPECT_EQ(scene.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->searchField()->text(), QStringLiteral("zoom"));
}

TEST(HelpScene, ASearchFromOutsideOpensTheWindowAtItsBestTopic) {
    HelpScene scene(false, std::make_shared<InMemorySharedStorage>());
    // One fewer than with the assistants page, which the false above leaves out.
    EXPECT_EQ(scene.catalog().shown().size(), 14u);
    scene.menuSearch().showAllHelpTopics(QStringLiteral("dashed"));
    EXPECT_EQ(scene.window(), nullptr); // on the main thread's next turn
    // Runs the queued job that creates the window.
    QApplication::processEvents();
    ASSERT_NE(scene.window(), nullptr);
    EXPECT_EQ(scene.window()->searchField()->text(), QStringLiteral("dashed"));
    scene.window()->close();
}

} // namespace
} // namespace ormivale
