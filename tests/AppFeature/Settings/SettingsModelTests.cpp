/*
 * Checks what the Settings window shows, computed from plain values without a window, and the
 * setup text that is copied for an assistant. A set of stored and installed facts goes into the
 * model, which yields the level choices, the sections to show and their captions. The setup text
 * is built from the server's path as JSON, and is parsed back to check it. One test ties the two
 * together with Help, by searching both explanations for the names found in the copied JSON.
 */
#include "AppFeature/Help/ExplorerCommandKeys.hpp"
#include "AppFeature/Help/HelpCatalog.hpp"
#include "AppFeature/Settings/AssistantSetup.hpp"
#include "AppFeature/Settings/SettingsModel.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ormivale {
namespace {

TEST(SettingsModel, OffersLevelsAndTheSectionsThatApply) {
    const std::vector<QString> offered = {QStringLiteral("All levels"), QStringLiteral("1 level"),
                                          QStringLiteral("2 levels"),   QStringLiteral("3 levels"),
                                          QStringLiteral("4 levels"),   QStringLiteral("5 levels"),
                                          QStringLiteral("6 levels")};
    // A stored depth outside the list is added at its end. The usual seven choices have indexes 0
    // to 6, so "9 levels" becomes index 7.
    auto withNine = offered;
    withNine.push_back(QStringLiteral("9 levels"));
    const struct {
        const char* name;
        int depth; // 0: none stored
        bool allowed, hasServer, hasUpdates;
        std::vector<QString> choices;
        size_t selected;
        bool showsUpdates, showsAssistants, canCopySetup;
    } cases[] = {
        {"defaults: all levels, no optional section", 0, false, false, false, offered, 0, false, false, false},
        {"one level", 1, false, false, false, offered, 1, false, false, false},
        {"six levels", 6, false, false, false, offered, 6, false, false, false},
        {"a depth the list lacks is shown as it is", 9, false, false, false, withNine, 7, false, false, false},
        {"the server installed, assistants not allowed", 0, false, true, false, offered, 0, false, true, false},
        {"the server installed and assistants allowed", 0, true, true, false, offered, 0, false, true, true},
        {"allowed without the server: nothing to copy", 0, true, false, false, offered, 0, false, false, false},
        {"updates configured", 0, false, false, true, offered, 0, true, false, false},
    };
    for (const auto& c : cases) {
        SettingsValues values;
        // With 0 the value stays unset, which is how "All levels" is stored; passing on 0 would
        // test a depth nobody can choose.
        if (c.depth != 0) values.defaultDisplayDepth = c.depth;
        values.areAIAssistantsAllowed = c.allowed;
        values.hasAssistantServer = c.hasServer;
        // The updates section depends on this value being present, not on the switch inside it
        // being on.
        if (c.hasUpdates) values.updates = SettingsValues::Updates{true, QStringLiteral("updates.example.org")};
        const SettingsModel model = settingsModel(values);
        std::vector<QString> titles;
        for (const auto& choice : model.levelChoices) titles.push_back(choice.title);
        EXPECT_EQ(titles, c.choices) << c.name;
        EXPECT_EQ(model.selectedLevel, c.selected) << c.name;
        EXPECT_EQ(model.showsUpdates, c.showsUpdates) << c.name;
        EXPECT_EQ(model.showsAssistants, c.showsAssistants) << c.name;
        EXPECT_EQ(model.canCopySetup, c.canCopySetup) << c.name;
    }
}

TEST(SettingsModel, AllLevelsIsNoValueAndNotZero) {
    const SettingsModel model = settingsModel({});
    // A choice of all levels has to be empty, because a 0 would read as a depth of its own.
    EXPECT_EQ(model.levelChoices[0].depth, std::nullopt);
    EXPECT_EQ(model.levelChoices[1].depth, 1);
}

TEST(SettingsModel, TheUpdateCaptionNamesTheServerItAsks) {
    SettingsValues values;
    values.updates = SettingsValues::Updates{false, QStringLiteral("u.example.org")};
    const SettingsModel model = settingsModel(values);
    EXPECT_EQ(model.updatesTitle, QStringLiteral("Check for updates automatically"));
    EXPECT_FALSE(model.checksAutomatically);
    EXPECT_TRUE(model.updatesCaption.startsWith(QStringLiteral("Once a day, Ormivale asks u.example.org whether")))
        << model.updatesCaption.toStdString();
}

// Settings and Help tell the same of Copy Setup, by the names the copied text uses: a whole
// configuration file, or only its entry beside the servers a file already lists.
TEST(SettingsModel, TheCaptionSaysWhatCopySetupCopiesAsHelpDoes) {
    const std::string server = "/usr/bin/ormivale-mcp";
    const HelpCatalog catalog(shownHelpTopics(true), HelpShortcuts(explorerCommandKeys()), server);
    QString page;
    // The paragraphs are joined without a separator, so a phrase is found wherever on the page it
    // stands.
    for (const QString& paragraph : catalog.paragraphs(HelpTopic::assistants)) page += paragraph;
    SettingsValues values;
    values.hasAssistantServer = true;
    const struct {
        const char* where;
        // Removing the markers changes the page in place, and the table takes a copy of the
        // result. Without this, a phrase with a marked name inside it would not match the plain
        // words searched for below.
        QString text;
    } texts[] = {
        {"the Help page, its markers left out", page.remove(QLatin1Char('`')).remove(QStringLiteral("**"))},
        {"the Settings caption", settingsModel(values).assistantsCaption},
    };
    // The expected names come from the text that is really copied, so renaming a key there without
    // changing both explanations fails the test.
    const auto copied = nlohmann::json::parse(assistantSetup(server).value());
    for (const auto& [where, text] : texts) {
        EXPECT_TRUE(text.contains(QStringLiteral("whole configuration file"))) << where << ": " << text.toStdString();
        // With the present setup the outer key is "mcpServers" and the inner one "ormivale", so
        // each text must contain "servers under mcpServers" and "add only the ormivale entry".
        for (const auto& [list, servers] : copied.items()) {
            EXPECT_TRUE(text.contains(QStringLiteral("servers under ") + QString::fromStdString(list)))
                << where << ": " << text.toStdString();
            for (const auto& [entry, ignored] : servers.items())
                EXPECT_TRUE(text.contains(QString::fromStdString("add only the " + entry + " entry")))
                    << where << ": " << text.toStdString();
        }
        EXPECT_FALSE(text.contains(QStringLiteral("paste it into"))) << where << ": " << text.toStdString();
    }
}

TEST(AssistantSetup, NamesTheServerPathPlainly) {
    // The comparison is exact: two spaces of indentation, and no line break after the last brace.
    const std::string expected = R"({
  "mcpServers": {
    "ormivale": {
      "command": "/usr/bin/ormivale-mcp"
    }
  }
})";
    const auto setup = assistantSetup("/usr/bin/ormivale-mcp");
    ASSERT_TRUE(setup.hasValue());
    EXPECT_EQ(*setup, expected);
}

TEST(AssistantSetup, AnyUTF8PathParsesBackAsWritten) {
    // The paths cover a space, two-byte and three-byte letters, characters that JSON must escape,
    // and a "%20" that must not be decoded.
    for (const char* path : {"/opt/My Apps/ormivale-mcp", "/home/zoë/Programme/ormivale-mcp",
                             "/home/\xE5\xB1\xB1\xE7\x94\xB0/bin/ormivale-mcp", "/tmp/a \"quoted\" \\ name/ormivale-mcp",
                             "/tmp/100%20/ormivale-mcp"}) {
        const auto setup = assistantSetup(path);
        ASSERT_TRUE(setup.hasValue()) << path;
        EXPECT_EQ(setup->find("\\/"), std::string::npos) << *setup;
        // With exceptions off, a bad text comes back as a discarded value, so the assertion can
        // print it.
        const auto parsed = nlohmann::json::parse(*setup, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << *setup;
        EXPECT_EQ(parsed, (nlohmann::json{{"mcpServers", {{"ormivale", {{"command", path}}}}}})) << *setup;
        if (std::string_view(path).find('"') == std::string_view::npos) {
            EXPECT_NE(setup->find(path), std::string::npos) << *setup;
        }
    }
}

TEST(AssistantSetup, APathThatIsNotUTF8GivesAnErrorNotAnEmptyText) {
    // Three ways to break UTF-8: FF never occurs in it, E9 must be followed by continuation bytes
    // but meets a "/", and C3 ends the text where one more byte is due.
    for (const char* path : {"/opt/\xFF/ormivale-mcp", "/home/caf\xE9/ormivale-mcp", "/x/\xC3"}) {
        const auto setup = assistantSetup(path);
        ASSERT_FALSE(setup.hasValue()) << path;
        EXPECT_NE(setup.error().description().find("valid UTF-8"), std::string::npos);
    }
}

} // namespace
} // namespace ormivale
