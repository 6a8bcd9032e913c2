/*
 * Runs the application with its own explorer and windows, and with settings stored in a temporary
 * folder. Each test first fills the fixture's storage and then calls makeApp, which passes on
 * whatever storage holds at that moment. The tests then open windows through the application, send
 * key presses to the focused widget and look at the resulting widgets, or compare the explorer's
 * state with the settings file. The application is a local of the test body, so it is already gone
 * when TearDown closes the windows that remain.
 */
#include "AppFeature/Help/HelpView.hpp"
#include "AppFeature/Text/MenuMnemonics.hpp"
#include "AppFeature/Services/AppSettings.hpp"
#include "Ormivale/Shell/OrmivaleApp.hpp"
#include "OrmivaleCore/Settings/SettingsFile.hpp"
#include "OrmivaleCore/Settings/SettingsKeys.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

// The application as it runs, with its settings in a file of the test's own.
class ShellTest : public ::testing::Test {
protected:
    std::string settingsPath() const { return temporary / "settings.json"; }
    // Each call makes a new SettingsFile on the same path. A test that wants to share one object
    // with the application uses the storage member instead of calling this again.
    std::shared_ptr<SettingsFileStorage> settingsStorage() const {
        return std::make_shared<SettingsFileStorage>(std::make_shared<SettingsFile>(settingsPath()));
    }
    std::unique_ptr<OrmivaleApp> makeApp() {
        OrmivaleApp::Environment environment;
        environment.settings = storage;
        return std::make_unique<OrmivaleApp>(std::move(environment));
    }
    // Also runs after a failed ASSERT has left the test body early, so no window stays open for
    // the next test.
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) widget->close();
    }

    // Declared before storage and therefore destroyed after it.
    TemporaryFolder temporary;
    std::shared_ptr<SettingsFileStorage> storage;
};

// Every shortcut of the menu bar's items by their text.
std::map<QString, QKeySequence> shortcutsOf(QMenuBar& menuBar) {
    // An item without a shortcut is entered with an empty sequence, and of two items with the same
    // text the later one wins. Menu titles themselves are not entered.
    std::map<QString, QKeySequence> shortcuts;
    for (QAction* menuAction : menuBar.actions()) {
        if (!menuAction->menu()) continue;
        for (QAction* action : menuAction->menu()->actions())
            if (!action->isSeparator()) shortcuts[withoutMnemonic(action->text())] = action->shortcut();
    }
    return shortcuts;
}

TEST_F(ShellTest, TheWindowHasItsMenusFromItsFirstShowing) {
    // A start without items asks for the window before the application shows it itself.
    struct Case {
        const char* name;
        std::function<void(OrmivaleApp&)> show;
    };
    const std::vector<Case> cases{
        {"the explorer shows it first", [](OrmivaleApp& app) { app.explorer().openMainWindow(); }},
        {"the application shows it", [](OrmivaleApp& app) { app.openMainWindow(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storage = settingsStorage();
        auto app = makeApp();
        c.show(*app);
        // In the second case this is the second call of openMainWindow, in the first it follows
        // the explorer's own showing. Either way the menus must already be there and must not be
        // added again.
        app->openMainWindow();
        auto* window = qobject_cast<QMainWindow*>(app->explorer().mainWindow());
        ASSERT_NE(window, nullptr);
        QStringList titles;
        for (QAction* menu : window->menuBar()->actions()) titles << withoutMnemonic(menu->text());
        EXPECT_TRUE(titles.contains(QStringLiteral("Ormivale"))) << titles.join(u',').toStdString();
        EXPECT_TRUE(titles.contains(QStringLiteral("Help"))) << titles.join(u',').toStdString();
        EXPECT_EQ(titles.count(QStringLiteral("Help")), 1) << "the menus are added once";
        const auto shortcuts = shortcutsOf(*window->menuBar());
        // at() throws for a missing text, so count is asked first; a missing item then compares as
        // an empty sequence and fails the expectation instead of ending the test.
        EXPECT_EQ(shortcuts.count(QStringLiteral("Settings\u2026")) ? shortcuts.at(QStringLiteral("Settings\u2026"))
                                                                   : QKeySequence(),
                  QKeySequence(QStringLiteral("Ctrl+,")));
        EXPECT_EQ(shortcuts.count(QStringLiteral("Ormivale Help")) ? shortcuts.at(QStringLiteral("Ormivale Help"))
                                                                   : QKeySequence(),
                  QKeySequence(Qt::Key_F1));
        // Closes the window and handles pending events before this case's application is destroyed
        // and the next one is made.
        window->close();
        QApplication::processEvents();
    }
}

TEST_F(ShellTest, TheExplorerKeepsItsSettingsInTheSettingsFile) {
    {
        // Written before the application exists, in a block of its own, so this object is gone
        // when the application's storage opens the same path.
        SettingsFile file(settingsPath());
        ASSERT_TRUE(file.setValue(SettingsKeys::defaultDisplayDepth, std::optional<int>(2)));
        ASSERT_TRUE(file.setValue(SettingsKeys::isShowingLargestItems, true));
    }
    storage = settingsStorage();
    auto app = makeApp();
    const auto store = app->explorer().viewStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->state().defaultDisplayDepth.get(), std::optional<int>(2)) << "read from the file";
    EXPECT_TRUE(store->state().isShowingLargestItems.get());

    // The Settings window's "Levels in a new scan:" and the explorer hold one value.
    AppSettings::in(storage).defaultDisplayDepth.set(3);
    // The new value was set through the very storage object the application holds, so the explorer
    // must show it at once, without events being processed in between.
    EXPECT_EQ(store->state().defaultDisplayDepth.get(), std::optional<int>(3));

    // What the explorer changes is in the file for the next launch.
    store->send(Explorer::LargestItemsPresentationChanged{false});
    // A separate SettingsFile on the same path, not the one inside storage, so the values have to
    // have reached the file.
    SettingsFile reread(settingsPath());
    EXPECT_EQ(reread.value(SettingsKeys::isShowingLargestItems), false);
    EXPECT_EQ(reread.value(SettingsKeys::defaultDisplayDepth), std::optional<int>(3));
}

// Each opening of Help starts a new search (what is typed replaces the last one), and Escape
// empties a search field holding text before it closes the window, as in the main window.
TEST_F(ShellTest, HelpStartsEachSearchAfreshAndEscapeClearsItFirst) {
    storage = settingsStorage();
    auto app = makeApp();
    // Finds a Help window whether visible or not. The cast gives both returns the type HelpView*,
    // which the deduced return type requires.
    const auto help = [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* view = qobject_cast<HelpView*>(window)) return view;
        return static_cast<HelpView*>(nullptr);
    };
    app->openHelpWindow();
    ASSERT_NE(help(), nullptr);
    // Typing goes to QApplication::focusWidget(), which is settled only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(help()));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("assistant"));
    EXPECT_EQ(help()->searchField()->text().toStdString(), "assistant");
    help()->close();
    QApplication::processEvents();

    // The first round reopens Help after it was closed with "assistant" in the field; the second
    // asks for it while it is still open with "tr" in the field. Typing "trash" must then leave
    // "trash", not "trtrash".
    for (const char* typed : {"tr", "trash"}) {
        app->openHelpWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(help()));
        EXPECT_EQ(QApplication::focusWidget(), help()->searchField());
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(typed));
        EXPECT_EQ(help()->searchField()->text().toStdString(), typed);
    }

    // The field still holds "trash", so this Escape only empties it; the next one finds it empty
    // and closes the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(help()->searchField()->text().toStdString(), "");
    EXPECT_TRUE(help()->isVisible()) << "Escape closed Help with text in its search field";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(help()->isVisible());
}

// Ctrl+W closes each window of the application as it opens it (the close keys are the window's
// own, not a helper's shown alone), whichever window of them is active.
TEST_F(ShellTest, CtrlWClosesEachWindow) {
    storage = settingsStorage();
    auto app = makeApp();
    // Skips hidden windows, so a closed window that still exists is not taken for one just opened.
    const auto topLevel = [](const std::function<bool(QWidget*)>& matches) {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && matches(window)) return window;
        return static_cast<QWidget*>(nullptr);
    };
    const struct {
        const char* name;
        std::function<QWidget*()> open;
    } windows[] = {
        {"Help",
         [&] {
             app->openHelpWindow();
             return topLevel([](QWidget* window) { return qobject_cast<HelpView*>(window) != nullptr; });
         }},
        {"Settings",
         [&] {
             app->openSettingsWindow();
             return topLevel([](QWidget* window) { return window->windowTitle() == QStringLiteral("Settings"); });
         }},
        {"the main window",
         [&] {
             app->openMainWindow();
             return app->explorer().mainWindow();
         }},
    };
    // Each window is opened, activated and closed before the next is opened.
    for (const auto& window : windows) {
        SCOPED_TRACE(window.name);
        // A QPointer turns null when its widget is destroyed, so it can still be tested after the
        // close, whether closing hides the window or deletes it.
        const QPointer<QWidget> opened = window.open();
        ASSERT_NE(opened, nullptr);
        opened->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(opened.data()));
        // Keys go where a user's typing would go; the window itself receives them when no widget
        // has the focus.
        QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : opened.data();
        QTest::keySequence(keys, QKeySequence(Qt::CTRL | Qt::Key_W));
        QApplication::processEvents();
        // The null test comes first, so isVisible is not called on a deleted window.
        EXPECT_TRUE(!opened || !opened->isVisible());
    }
}

} // namespace
} // namespace ormivale
