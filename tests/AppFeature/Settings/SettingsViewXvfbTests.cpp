/*
 * Simulates mouse clicks and a key press on the settings view shown on an X server, then checks
 * each effect where it lands, in the settings file or on the clipboard. The view is wired to real
 * file-backed storage and a real clipboard callback rather than to recorders. The whole sequence
 * runs once per appearance, each time over a new folder, so no setting carries over from the light
 * pass to the dark one.
 */
#include "AppFeature/Settings/SettingsView.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "AppFeature/Support/XvfbTesting.hpp"
#include "Architecture/Shared/SettingsFileStorage.hpp"
#include "OrmivaleCore/Settings/AIAssistantsSetting.hpp"
#include "OrmivaleCore/Settings/SettingsKeys.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

TEST(XvfbSettingsWindow, TogglesAndCopiesWithTheMouse) {
    if (!testing::isOnX11()) GTEST_SKIP() << "needs an X server";
    testing::useTestStyle();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        // Declared before the file, storage and view, so it is destroyed after them.
        testing::TemporaryFolder folder;
        auto file = std::make_shared<SettingsFile>(folder / "settings.json");
        auto storage = std::make_shared<SettingsFileStorage>(file);
        SettingsView view({sharedSetting(storage, SettingsKeys::defaultDisplayDepth),
                           sharedSetting(storage, SettingsKeys::areAIAssistantsAllowed),
                           [](const QString& text) { QApplication::clipboard()->setText(text); }, std::nullopt,
                           std::string("/usr/bin/ormivale-mcp")});
        view.setPalette(testing::testPalette(appearance));
        // A failed ASSERT leaves the whole test, so the dark pass is not tried either.
        ASSERT_TRUE(testing::showOnScreen(view));

        QTest::mouseClick(view.assistantsToggle(), Qt::LeftButton);
        EXPECT_TRUE(AIAssistantsSetting::isAllowed(file->path()));
        QTest::mouseClick(view.copySetupButton(), Qt::LeftButton);
        EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("\"command\": \"/usr/bin/ormivale-mcp\"")))
            << QApplication::clipboard()->text().toStdString();

        view.levelsPicker()->setFocus();
        QTest::keyClick(view.levelsPicker(), Qt::Key_Down);
        // Reads through the same SettingsFile object that the view's storage wraps.
        EXPECT_EQ(file->value(SettingsKeys::defaultDisplayDepth), 1);
        testing::grabFromScreen(view, appearance, QStringLiteral("xvfb-settings"));
        view.close();
    }
}

} // namespace
} // namespace ormivale
