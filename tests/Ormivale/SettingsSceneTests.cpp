/*
 * Checks what the Settings window is given to show and how the application opens it. One test
 * calls settingsViewDependencies with and without an update feed and an assistant path. The others
 * build an OrmivaleApp whose main window is a recording host, open windows directly or through
 * menu actions, and count the visible top-level widgets. That count covers the whole QApplication,
 * so these tests close their windows at the end; one left visible would be counted by the next
 * test.
 */
#include "AppFeature/Services/AppSettings.hpp"
#include "AppFeature/Text/MenuMnemonics.hpp"
#include "Ormivale/Shell/OrmivaleApp.hpp"
#include "Ormivale/Shell/SettingsScene.hpp"
#include "Ormivale/Support/RecordingExplorerHost.hpp"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <map>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

// An update framework that keeps its automatic-checks setting and nothing else.
class SettingOnlyFramework : public UpdateFramework {
public:
    // Holds a reference to the test's own variable, so the test sees each write; the variable has
    // to outlive the framework.
    explicit SettingOnlyFramework(bool& setting) : setting_(setting) {}
    bool automaticallyChecksForUpdates() const override { return setting_; }
    void setAutomaticallyChecksForUpdates(bool checks) override { setting_ = checks; }
    // Answers during the call and does not keep the handler, so no later change is reported.
    void observeCanCheckForUpdates(std::function<void(bool)> handler) override { handler(true); }
    void checkForUpdates() override {}

private:
    bool& setting_;
};

TEST(SettingsSceneTest, UpdatesAndAssistantSectionsOnlyWhenAvailable) {
    const AppSettings settings = AppSettings::inMemory();
    SoftwareUpdater unconfigured(QVariantMap{});
    // An empty configuration has no feed URL and std::nullopt stands for no assistant server, so
    // both optional sections are left out.
    const auto plain = settingsViewDependencies(unconfigured, settings, std::nullopt);
    EXPECT_FALSE(plain.automaticUpdates);
    EXPECT_FALSE(plain.assistantServer);

    bool frameworkSetting = false;
    // The factory hands out a framework bound to frameworkSetting, which is declared first and so
    // outlives the updater.
    SoftwareUpdater configured(
        QVariantMap{{QString::fromLatin1(SoftwareUpdater::feedURLKey), QStringLiteral("https://updates.example.org/feed")}},
        [&](const QString&) { return std::make_unique<SettingOnlyFramework>(frameworkSetting); });
    const auto full = settingsViewDependencies(configured, settings, std::string("/opt/ormivale/bin/ormivale-mcp"));
    ASSERT_TRUE(full.automaticUpdates);
    EXPECT_EQ(full.automaticUpdates->hostName, QStringLiteral("updates.example.org"));
    EXPECT_FALSE(full.automaticUpdates->get());
    full.automaticUpdates->set(true);
    EXPECT_TRUE(frameworkSetting) << "the toggle writes the framework's own setting";
    EXPECT_TRUE(full.automaticUpdates->get());
    EXPECT_EQ(full.assistantServer, std::optional<std::string>("/opt/ormivale/bin/ormivale-mcp"));
}

TEST(SettingsSceneTest, OneSettingsWindowAtMost) {
    testing::RecordingExplorerHost::Record record;
    OrmivaleApp::Environment environment;
    // The factory captures record by reference; record is declared before app and so is destroyed
    // after it.
    environment.mainWindow = [&] { return std::make_unique<testing::RecordingExplorerHost>(record); };
    OrmivaleApp app(std::move(environment));
    const auto settingsWindows = [] {
        int count = 0;
        // Each match adds 1. The visibility test leaves out a window that is closed but not yet
        // destroyed.
        for (QWidget* widget : QApplication::topLevelWidgets()) count += qobject_cast<SettingsView*>(widget) && widget->isVisible();
        return count;
    };
    app.openSettingsWindow();
    app.openSettingsWindow();
    EXPECT_EQ(settingsWindows(), 1);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The loop walks a list made before it began, so closing a window does not disturb it.
        if (qobject_cast<SettingsView*>(widget)) widget->close();
    }
}

TEST(SettingsSceneTest, F1InSettingsOpensHelp) {
    testing::RecordingExplorerHost::Record record;
    OrmivaleApp::Environment environment;
    environment.mainWindow = [&] { return std::make_unique<testing::RecordingExplorerHost>(record); };
    OrmivaleApp app(std::move(environment));
    app.openSettingsWindow();
    QWidget* settings = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<SettingsView*>(widget) && widget->isVisible()) settings = widget;
    ASSERT_NE(settings, nullptr);
    // Qt matches window shortcuts against the active window, so Settings is made active before the
    // key is sent.
    QApplication::setActiveWindow(settings);
    QTest::keyClick(settings, Qt::Key_F1);
    int help = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        help += widget->isVisible() && widget->windowTitle() == QStringLiteral("Ormivale Help");
    EXPECT_EQ(help, 1);
    for (QWidget* widget : QApplication::topLevelWidgets()) widget->close();
}

// Every action of the menu bar by its text, menus included.
std::map<QString, QAction*> actionsOf(QMenuBar& menuBar) {
    // A later item with the same text replaces an earlier one. Only one level is entered: a
    // submenu is listed by its own text, its contents are not.
    std::map<QString, QAction*> actions;
    for (QAction* menuAction : menuBar.actions()) {
        actions[withoutMnemonic(menuAction->text())] = menuAction;
        if (!menuAction->menu()) continue;
        for (QAction* action : menuAction->menu()->actions()) {
            if (!action->isSeparator()) actions[withoutMnemonic(action->text())] = action;
        }
    }
    return actions;
}

TEST(ApplicationMenusTest, SettingsAndHelpOpenTheirWindowsAndNoUpdateItemShows) {
    testing::RecordingExplorerHost::Record record;
    OrmivaleApp::Environment environment;
    environment.mainWindow = [&] { return std::make_unique<testing::RecordingExplorerHost>(record); };
    OrmivaleApp app(std::move(environment));
    app.openMainWindow();
    ASSERT_TRUE(record.applicationMenus) << "the main window gets the application's menus";
    QMenuBar menuBar;
    record.applicationMenus(menuBar);
    // Not const, because operator[] needs a mutable map. That operator inserts a null pointer for
    // a missing text, hence the contains checks before each lookup.
    auto actions = actionsOf(menuBar);
    EXPECT_FALSE(actions.contains(QStringLiteral("Check for Updates\u2026")));
    ASSERT_TRUE(actions.contains(QStringLiteral("Settings\u2026")));
    EXPECT_EQ(actions[QStringLiteral("Settings\u2026")]->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    ASSERT_TRUE(actions.contains(QStringLiteral("Ormivale Help")));

    actions[QStringLiteral("Settings\u2026")]->trigger();
    // Triggered twice on purpose: the count of 1 below shows that the second trigger adds no
    // second Help window.
    actions[QStringLiteral("Ormivale Help")]->trigger();
    actions[QStringLiteral("Ormivale Help")]->trigger();
    int settings = 0;
    int help = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible()) continue;
        settings += qobject_cast<SettingsView*>(widget) != nullptr;
        help += widget->windowTitle() == QStringLiteral("Ormivale Help");
    }
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(help, 1);
    for (QWidget* widget : QApplication::topLevelWidgets()) widget->close();
}

} // namespace
} // namespace ormivale
