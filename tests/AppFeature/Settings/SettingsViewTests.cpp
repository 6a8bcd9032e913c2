/*
 * Drives the real Settings window with mouse, keyboard and accessibility actions, and checks what
 * reaches the settings file, the clipboard and the assistant server. Each test makes a home first,
 * which points the configuration folder at a temporary place, and then a window on that home's
 * storage. A change goes from a control through the shared setting to the file, where the test
 * reads it as JSON or a second process reads it for itself. Changes made to the file from outside
 * come back to the controls through the event loop, so tests wait for those.
 */
#include "AppFeature/Settings/AssistantSetup.hpp"
#include "AppFeature/Settings/SettingsView.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "Architecture/Shared/SettingsFileStorage.hpp"
#include "OrmivaleCore/Settings/SettingsKeys.hpp"
#include "Support/IssueCapture.hpp"
#include "Support/ProgramRun.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

// A configuration folder of its own, named the way both programs find it: $XDG_CONFIG_HOME.
class SettingsHome {
public:
    // The variable has to be set before the default path is asked for, since that is where the
    // path comes from. Each home is a new folder, so a test starts with nothing stored.
    SettingsHome() {
        if (const char* earlier = std::getenv("XDG_CONFIG_HOME")) earlier_ = earlier;
        setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        file_ = std::make_shared<SettingsFile>(SettingsFile::defaultPath());
        storage_ = std::make_shared<SettingsFileStorage>(file_);
    }
    // Puts back what the constructor found, or removes the variable if there was none. When a test
    // makes two homes, they are destroyed in reverse order, so the outer one's value returns first
    // and the original last.
    ~SettingsHome() {
        if (earlier_) setenv("XDG_CONFIG_HOME", earlier_->c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }

    const std::string& path() const { return file_->path(); }
    std::shared_ptr<SharedStorage> storage() const { return storage_; }

    // The file as it is on disk now.
    nlohmann::json contents() const {
        // The file is read directly and not through the settings classes, so the answer can't come
        // from a value they hold in memory. A text that doesn't parse gives a discarded value and
        // no exception.
        std::ifstream in(path());
        std::stringstream text;
        text << in.rdbuf();
        return nlohmann::json::parse(text.str(), nullptr, false);
    }

    // Asks the built assistant server, a second process, whether it may answer.
    bool serverAnswers() const {
        // The server gets this home's folders by name, so it reads the same settings file as the
        // window whatever the test's own variables are at that moment.
        const std::map<std::string, std::string> environment = {
            {"HOME", home_.path()}, {"XDG_CONFIG_HOME", home_ / "config"}, {"XDG_DATA_HOME", home_ / "data"},
            {"TZ", "UTC"},          {"LANG", "C.UTF-8"}};
        // One request is sent, as one line of JSON.
        const auto run = testing::runProgram(
            ORMIVALE_MCP_SERVER_PATH,
            R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"find_saved_scans"}})" "\n", environment);
        const auto lines = run.lines();
        // One request must bring exactly one line back. Anything else is recorded as a failure
        // with the program's output, since a bare false would look like a refusal.
        if (lines.size() != 1) {
            ADD_FAILURE() << "the server wrote: " << run.output << run.errors;
            return false;
        }
        // The answer must say that it is no error. If "isError" is missing, the lookup gives null,
        // which does not equal false, so an unexpected answer counts as a refusal.
        return nlohmann::json::parse(lines[0])["result"]["isError"] == false;
    }

private:
    // Declared first and so destroyed last, after the file and storage objects that work inside
    // it.
    TemporaryFolder home_;
    std::optional<std::string> earlier_;
    std::shared_ptr<SettingsFile> file_;
    std::shared_ptr<SettingsFileStorage> storage_;
};

// Holds a window and what it copied. The text goes to a list and not to the clipboard, so a test
// can count the copies. The view's callback keeps a pointer to this object, so the object must
// stay where it was made, and the list is declared before the view so that it outlives it.
struct SettingsWindow {
    explicit SettingsWindow(const SettingsHome& home, std::optional<std::string> server = "/usr/bin/ormivale-mcp",
                            std::optional<SettingsView::AutomaticUpdates> updates = std::nullopt)
        : view({sharedSetting(home.storage(), SettingsKeys::defaultDisplayDepth),
                sharedSetting(home.storage(), SettingsKeys::areAIAssistantsAllowed),
                [this](const QString& text) { copied.push_back(text); }, std::move(updates), std::move(server)}) {
        testing::useTestStyle();
        view.show();
    }
    std::vector<QString> copied;
    SettingsView view;
};

TEST(SettingsView, StartsFromTheDefaults) {
    SettingsHome home;
    SettingsWindow window(home);
    EXPECT_EQ(window.view.levelsPicker()->currentText(), QStringLiteral("All levels"));
    // "All levels" and the depths 1 to 6.
    EXPECT_EQ(window.view.levelsPicker()->count(), 7);
    ASSERT_NE(window.view.assistantsToggle(), nullptr);
    EXPECT_FALSE(window.view.assistantsToggle()->isChecked());
    // The server is installed, but assistants are not allowed until the user says so, and until
    // then there is nothing to set up.
    EXPECT_FALSE(window.view.copySetupButton()->isEnabled());
    EXPECT_EQ(window.view.updatesToggle(), nullptr);
}

TEST(SettingsView, AssistiveTechnologyReadsAWindow) {
    SettingsHome home;
    SettingsWindow window(home);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&window.view)->role(), QAccessible::Window);
}

TEST(SettingsView, TheAssistantsToggleIsWhatTheServerReads) {
    SettingsHome home;
    SettingsWindow window(home);
    // With nothing stored, the server must refuse: no setting means not allowed.
    EXPECT_FALSE(home.serverAnswers());

    QTest::mouseClick(window.view.assistantsToggle(), Qt::LeftButton);
    EXPECT_TRUE(window.view.copySetupButton()->isEnabled());
    // The key is spelled out, because the server and the window have to agree on the name in the
    // file.
    EXPECT_EQ(home.contents()["areAIAssistantsAllowed"], true);
    EXPECT_TRUE(home.serverAnswers());

    QTest::mouseClick(window.view.assistantsToggle(), Qt::LeftButton);
    EXPECT_FALSE(window.view.copySetupButton()->isEnabled());
    EXPECT_EQ(home.contents()["areAIAssistantsAllowed"], false);
    EXPECT_FALSE(home.serverAnswers());
}

// Assistive technology toggles a switch by its own action, which clicks nothing.
void toggleAsAssistiveTechnology(QWidget* control) {
    // A failed assertion ends this helper alone and the test goes on, so the checks after each
    // call still have to prove the effect.
    ASSERT_NE(control, nullptr);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(node->actionInterface(), nullptr);
    // The action has to be offered by name before it is used, as a screen reader would look for
    // it.
    ASSERT_TRUE(node->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    node->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

TEST(SettingsView, SwitchesToggledByAssistiveTechnologyAreSaved) {
    SettingsHome home;
    // Both variables are declared outside the block because the window's callbacks refer to them
    // until the window is gone.
    bool checks = true;
    std::vector<bool> updatesWritten;
    {
        SettingsWindow window(home, "/usr/bin/ormivale-mcp",
                              SettingsView::AutomaticUpdates{[&] { return checks; },
                                                             [&](bool value) {
                                                                 checks = value;
                                                                 updatesWritten.push_back(value);
                                                             },
                                                             QStringLiteral("updates.example.org")});
        toggleAsAssistiveTechnology(window.view.assistantsToggle());
        EXPECT_TRUE(window.view.assistantsToggle()->isChecked());
        EXPECT_TRUE(window.view.copySetupButton()->isEnabled());
        EXPECT_EQ(home.contents()["areAIAssistantsAllowed"], true);
        EXPECT_TRUE(home.serverAnswers());
        toggleAsAssistiveTechnology(window.view.updatesToggle());
        // One toggle must cause one write. A list shows a second write that a single flag would
        // hide.
        EXPECT_EQ(updatesWritten, std::vector<bool>{false});
        EXPECT_FALSE(window.view.updatesToggle()->isChecked());
    }
    // After a restart the switch is on and Copy Setup can be used.
    SettingsWindow again(home);
    EXPECT_TRUE(again.view.assistantsToggle()->isChecked());
    EXPECT_TRUE(again.view.copySetupButton()->isEnabled());
    // Toggling in the other direction must be saved as well, starting from a switch that was on
    // when the window opened.
    toggleAsAssistiveTechnology(again.view.assistantsToggle());
    EXPECT_EQ(home.contents()["areAIAssistantsAllowed"], false);
    EXPECT_FALSE(again.view.copySetupButton()->isEnabled());
}

TEST(SettingsView, LevelsAreStoredAsANumberOrNotAtAll) {
    SettingsHome home;
    SettingsWindow window(home);
    QComboBox* picker = window.view.levelsPicker();
    // The keys below change the selection step by step, as a user without a mouse would.
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_EQ(picker->currentText(), QStringLiteral("1 level"));
    EXPECT_EQ(home.contents()["defaultDisplayDepth"], 1);
    QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_EQ(home.contents()["defaultDisplayDepth"], 2);
    QTest::keyClick(picker, Qt::Key_Home);
    EXPECT_EQ(picker->currentText(), QStringLiteral("All levels"));
    // Going back to "All levels" removes the key. A stored 0 or null would leave the file with a
    // value where none is meant.
    EXPECT_FALSE(home.contents().contains("defaultDisplayDepth")) << home.contents().dump();
}

TEST(SettingsView, ShowsAChangeAnotherProgramMadeToTheFile) {
    SettingsHome home;
    SettingsWindow window(home);
    // A second settings object on the same path stands in for the other program. It shares no
    // memory with the window, so the file is the one way the change can arrive.
    SettingsFile elsewhere(home.path());
    ASSERT_TRUE(elsewhere.setValue(SettingsKeys::areAIAssistantsAllowed, true).hasValue());
    ASSERT_TRUE(elsewhere.setValue(SettingsKeys::defaultDisplayDepth, std::optional<int>(3)).hasValue());
    // The window learns of the change while events are processed, so each check waits up to five
    // seconds and ends as soon as it holds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.view.assistantsToggle()->isChecked(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.view.levelsPicker()->currentText() == QStringLiteral("3 levels"); }, 5000));
    EXPECT_TRUE(window.view.copySetupButton()->isEnabled());
}

TEST(SettingsView, CopySetupCopiesTheSetupOrSaysWhyNot) {
    const struct {
        const char* name;
        std::string server;
        bool copies;
    } cases[] = {
        {"a plain path", "/opt/Ormivale Apps/ormivale-mcp", true},
        {"a path that is not UTF-8", "/opt/\xFF\xFE/ormivale-mcp", false},
    };
    for (const auto& c : cases) {
        SettingsHome home;
        SettingsWindow window(home, c.server);
        // The switch comes first in both cases, because the copy button is disabled until
        // assistants are allowed and a click on it would do nothing.
        QTest::mouseClick(window.view.assistantsToggle(), Qt::LeftButton);
        QTest::mouseClick(window.view.copySetupButton(), Qt::LeftButton);
        if (c.copies) {
            ASSERT_EQ(window.copied.size(), 1u) << c.name;
            EXPECT_EQ(window.copied[0].toStdString(), *assistantSetup(c.server)) << c.name;
            EXPECT_TRUE(window.view.copySetupError()->isHidden()) << c.name;
        } else {
            EXPECT_TRUE(window.copied.empty()) << c.name;
            // The error has to be visible and give its reason, since otherwise the button would
            // seem not to work.
            EXPECT_FALSE(window.view.copySetupError()->isHidden()) << c.name;
            EXPECT_TRUE(window.view.copySetupError()->text().contains(QStringLiteral("valid UTF-8"))) << c.name;
        }
    }
}

// The clipboard shows nothing: the button says "Copied" for a moment, and a screen reader is
// told; a setup that could not be made says neither.
TEST(SettingsView, CopySetupSaysItCopied) {
    const auto announced = [](QWidget& window) { return testing::announcementsIn(window); };
    SettingsHome home;
    SettingsWindow window(home);
    QTest::mouseClick(window.view.assistantsToggle(), Qt::LeftButton);
    QPushButton* copy = window.view.copySetupButton();
    // Measured while the button still says "Copy Setup". The shorter "Copied" must not shrink it,
    // or the layout would jump under the pointer.
    const int width = copy->width();
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(copy->text(), QStringLiteral("Copied"));
    EXPECT_EQ(copy->width(), width);
    EXPECT_EQ(announced(window.view), QStringList{QStringLiteral("Copied")});
    testing::renderWidget(window.view, Appearance::light, QStringLiteral("settings-copied"));
    // The label returns by a timer, so the wait is the time it is shown plus two seconds for a
    // slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return copy->text() == QStringLiteral("Copy Setup"); },
                                int(SettingsView::copiedDuration.count()) + 2000));

    // A second home starts with assistants off, so the click below turns them on; on the first
    // home it would turn them off.
    SettingsHome otherHome;
    SettingsWindow failing(otherHome, std::string("/opt/\xFF/ormivale-mcp"));
    QTest::mouseClick(failing.view.assistantsToggle(), Qt::LeftButton);
    QTest::mouseClick(failing.view.copySetupButton(), Qt::LeftButton);
    EXPECT_EQ(failing.view.copySetupButton()->text(), QStringLiteral("Copy Setup"));
    // A failed copy must not be announced as done.
    EXPECT_TRUE(announced(failing.view).isEmpty());
}

TEST(SettingsView, CopySetupReplacesTheClipboardOnlyWithASetup) {
    const struct {
        const char* name;
        std::string server;
        bool replaces;
    } cases[] = {
        {"a setup", "/usr/bin/ormivale-mcp", true},
        {"no setup for a path that is not UTF-8", "/opt/\xFF/ormivale-mcp", false},
    };
    for (const auto& c : cases) {
        SettingsHome home;
        // The application's own clipboard writer.
        SettingsView view(SettingsView::dependencies(AppSettings::in(home.storage()), FileActions::liveValue(),
                                                     std::nullopt, c.server));
        view.show();
        // Known text goes in first, so the failing case can show that it is still there.
        QApplication::clipboard()->setText(QStringLiteral("what the user copied"));
        QTest::mouseClick(view.assistantsToggle(), Qt::LeftButton);
        QTest::mouseClick(view.copySetupButton(), Qt::LeftButton);
        QTest::qWait(100); // the clipboard is written on the main thread's next turns
        const QString expected = c.replaces ? QString::fromStdString(*assistantSetup(c.server))
                                            : QStringLiteral("what the user copied");
        // In the failing case the expected text is there from the start and this check would pass
        // at once. The wait above gives a mistaken write the time to happen first.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::clipboard()->text() == expected; }, 2000)) << c.name;
    }
}

TEST(SettingsView, AChangeThatCannotBeSavedSaysSoAndShowsWhatIsStored) {
    SettingsHome home;
    SettingsWindow window(home);
    // A file where the settings folder should be: nothing can be written there.
    testing::removeTree(std::filesystem::path(home.path()).parent_path());
    { std::ofstream(std::filesystem::path(home.path()).parent_path()) << "not a folder"; }
    // The capture is in place before the click, since the failed save is reported as an issue as
    // well as shown in the window.
    IssueCapture issues;
    QTest::mouseClick(window.view.assistantsToggle(), Qt::LeftButton);
    // The switch goes back to off after the failed save: it shows the stored value and not the one
    // that was asked for.
    EXPECT_FALSE(window.view.assistantsToggle()->isChecked());
    EXPECT_FALSE(window.view.copySetupButton()->isEnabled());
    EXPECT_FALSE(window.view.saveError()->isHidden());
    EXPECT_TRUE(issues.contains("areAIAssistantsAllowed"));
    // The second process agrees with the switch: permission that was not stored is not given.
    EXPECT_FALSE(home.serverAnswers());
    testing::renderWidget(window.view, Appearance::light, QStringLiteral("settings-not-saved"));

    // Once the folder can be written again, the next change is saved and the message goes.
    std::filesystem::remove(std::filesystem::path(home.path()).parent_path());
    // With the file out of the way the path is free, and the save makes the folder again. The
    // switch had gone back to off, so this click asks for on once more.
    QTest::mouseClick(window.view.assistantsToggle(), Qt::LeftButton);
    EXPECT_TRUE(window.view.assistantsToggle()->isChecked());
    EXPECT_TRUE(window.view.saveError()->isHidden());
    EXPECT_TRUE(home.serverAnswers());
}

TEST(SettingsView, SectionsShowOnlyWhatIsInstalledOrConfigured) {
    SettingsHome home;
    bool checks = true;
    // Without a server path the whole assistants section is left out, so its controls are null and
    // not merely hidden.
    SettingsWindow bare(home, std::nullopt);
    EXPECT_EQ(bare.view.assistantsToggle(), nullptr);
    EXPECT_EQ(bare.view.copySetupButton(), nullptr);

    // The references to "checks" are used while this window lives, so the variable is declared
    // before it.
    SettingsWindow full(home, "/usr/bin/ormivale-mcp",
                        SettingsView::AutomaticUpdates{[&] { return checks; }, [&](bool value) { checks = value; },
                                                       QStringLiteral("updates.example.org")});
    ASSERT_NE(full.view.updatesToggle(), nullptr);
    EXPECT_TRUE(full.view.updatesToggle()->isChecked());
    QTest::mouseClick(full.view.updatesToggle(), Qt::LeftButton);
    // The switch writes through the callback it was given, and the variable shows the new value at
    // once.
    EXPECT_FALSE(checks);
    // The caption is the toggle's description for assistive technologies.
    EXPECT_TRUE(full.view.updatesToggle()->accessibleDescription().contains(QStringLiteral("updates.example.org")));
}

TEST(SettingsView, Screenshots) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        // Each appearance gets a new home. On a shared one the second pass would find assistants
        // allowed, and its click would turn them off and disable the button.
        SettingsHome home;
        bool checks = true;
        // The path is not valid UTF-8 on purpose: the click on the copy button then brings up the
        // error, so the picture includes it along with all sections.
        SettingsWindow window(home, std::string("/opt/\xFF/ormivale-mcp"),
                              SettingsView::AutomaticUpdates{[&] { return checks; }, [&](bool value) { checks = value; },
                                                             QStringLiteral("updates.example.org")});
        QTest::mouseClick(window.view.assistantsToggle(), Qt::LeftButton);
        QTest::mouseClick(window.view.copySetupButton(), Qt::LeftButton);
        const QImage image = testing::renderWidget(window.view, appearance, QStringLiteral("settings-all-sections"));
        // The width is fixed, so neither the long captions nor the error may widen the window.
        EXPECT_EQ(image.width(), 460);

        // A second picture shows the window as a new user sees it, with the defaults and no
        // updates section.
        SettingsHome plainHome;
        SettingsWindow plain(plainHome);
        testing::renderWidget(plain.view, appearance, QStringLiteral("settings"));
    }
}

} // namespace
} // namespace ormivale
