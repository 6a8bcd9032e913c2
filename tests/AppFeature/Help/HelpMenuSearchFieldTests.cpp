/*
 * Drives the search field at the top of the Help menu with real key events and reads the menu's
 * actions back. Typed text goes to HelpMenuSearch, whose topics appear as actions under the field.
 * Triggering one of them, or pressing Return, writes the shared values and opens the window, which
 * is only counted here.
 */
#include "AppFeature/Help/HelpMenuSearchField.hpp"

#include "AppFeature/Help/HelpMenuSearch.hpp"
#include "AppFeature/Support/HelpFixtures.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"

#include <QAccessible>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

// Jobs run immediately, so results can be checked right after a key press. The menu is declared
// after search and is therefore destroyed before it.
struct SearchMenu {
    std::shared_ptr<SharedStorage> memory = std::make_shared<InMemorySharedStorage>();
    HelpSharedValues values{memory};
    int windowsOpened = 0;
    HelpMenuSearch search{testing::helpCatalog(), values, [](std::function<void()> job) { job(); }};
    QMenu menu;
    QAction* help = nullptr;

    SearchMenu() {
        search.openWindow = [this] { ++windowsOpened; };
        help = menu.addAction(QStringLiteral("Ormivale Help"));
        // Called after the Help item was added, yet the field has to end up first, because field()
        // and results() rely on that position.
        addHelpMenuSearchField(menu, search);
    }
    QLineEdit* field() const {
        auto* action = qobject_cast<QWidgetAction*>(menu.actions().first());
        // Null when the first action holds no widget, so tests assert on it before they type.
        return action ? action->defaultWidget()->findChild<QLineEdit*>() : nullptr;
    }
    // The topics listed between the field and "Ormivale Help".
    QStringList results() const {
        QStringList titles;
        for (QAction* action : menu.actions().mid(1)) {
            // The separator ends the topics. With nothing listed it must directly follow the
            // field, or the Help item would be taken for a result.
            if (action->isSeparator()) break;
            titles.append(action->text());
        }
        return titles;
    }
};

TEST(HelpMenuSearchField, TypingListsTopicsAndChoosingOneOpensHelpThere) {
    SearchMenu menu;
    ASSERT_NE(menu.field(), nullptr);
    EXPECT_TRUE(menu.results().isEmpty());
    QTest::keyClicks(menu.field(), QStringLiteral("scan"));
    const QStringList titles = menu.results();
    ASSERT_FALSE(titles.isEmpty());
    // The catalog has more than six topics matching "scan", so this is a real limit.
    EXPECT_LE(titles.size(), 6);
    EXPECT_TRUE(menu.menu.actions().contains(menu.help)); // the Help item stays below
    // Action 0 is the field, so 1 is the first topic listed.
    menu.menu.actions()[1]->trigger();
    EXPECT_EQ(menu.windowsOpened, 1);
    // Choosing a topic opens Help with an empty search, although "scan" was typed.
    EXPECT_EQ(menu.values.search(), "");

    // Return opens Help with the search itself; emptying the field lists nothing.
    menu.field()->clear();
    QTest::keyClicks(menu.field(), QStringLiteral("trash"));
    QTest::keyClick(menu.field(), Qt::Key_Return);
    EXPECT_EQ(menu.windowsOpened, 2);
    EXPECT_EQ(menu.values.search(), "trash");
    QTest::keyClick(menu.field(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(menu.field(), Qt::Key_Backspace);
    EXPECT_TRUE(menu.results().isEmpty());
}

TEST(HelpMenuSearchField, AssistiveTechnologyReadsTheFieldAndItsClearButtonByName) {
    SearchMenu menu;
    QAccessibleInterface* items = QAccessible::queryAccessibleInterface(&menu.menu);
    ASSERT_NE(items, nullptr);
    // The field and the Help item at least; child(0) below needs the first one.
    ASSERT_GE(items->childCount(), 2);
    // The name is checked twice, on the menu's item and on the line edit itself, since each is a
    // separate accessible object.
    EXPECT_EQ(items->child(0)->text(QAccessible::Name), QStringLiteral("Search Help"));
    ASSERT_NE(menu.field(), nullptr);
    EXPECT_EQ(menu.field()->accessibleName(), QStringLiteral("Search Help"));
    EXPECT_EQ(testing::fieldButtonNames(*menu.field()), QStringList{QStringLiteral("Clear")});
}

} // namespace
} // namespace ormivale
