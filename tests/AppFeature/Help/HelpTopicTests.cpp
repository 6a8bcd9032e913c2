/*
 * Checks the help content as data, without opening a window: topic names, paragraph counts, which
 * pages are offered and the wording of the texts. The expected counts are tied to the texts
 * themselves, so adding a paragraph, topic or question means changing a number here. Two tests
 * build a HelpCatalog from the shown topics, the shortcuts and a server path, join the paragraphs
 * of the assistants page into one string and search that. The wording and question tests read the
 * texts straight from their sources.
 */
#include "AppFeature/Help/ExplorerCommandKeys.hpp"
#include "AppFeature/Help/HelpCatalog.hpp"
#include "AppFeature/Help/HelpQuestion.hpp"
#include "AppFeature/Help/HelpTopic.hpp"
#include "AppFeature/Settings/AssistantSetup.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>

namespace ormivale {
namespace {

TEST(HelpTopic, RawValuesNameExactlyTheFifteenTopics) {
    // A round trip: each topic's raw value must lead back to the same topic, so two topics can't
    // share a name.
    for (const HelpTopic topic : allHelpTopics) EXPECT_EQ(helpTopicNamed(rawValue(topic)), topic) << rawValue(topic);
    // The lookup is exact. A capital, a missing capital, a trailing space or a singular form gives
    // no topic rather than the nearest one.
    for (const char* other : {"", "GettingStarted", "gettingstarted", "help", "gettingStarted ", "shortcut"})
        EXPECT_EQ(helpTopicNamed(other), std::nullopt) << '"' << other << '"';
}

TEST(HelpTopic, PagesHoldTheirParagraphs) {
    const struct {
        HelpTopic topic;
        size_t paragraphs;
    } cases[] = {
        {HelpTopic::gettingStarted, 6}, {HelpTopic::readingTheMap, 5}, {HelpTopic::selecting, 3},
        {HelpTopic::focus, 2},          {HelpTopic::zoom, 2},          {HelpTopic::search, 3},
        {HelpTopic::largestFiles, 4},   {HelpTopic::actions, 4},       {HelpTopic::stayingCurrent, 3},
        {HelpTopic::disks, 3},          {HelpTopic::savedScans, 3},    {HelpTopic::assistants, 4},
        {HelpTopic::missingFolders, 2}, {HelpTopic::questions, 0},     {HelpTopic::shortcuts, 0},
    };
    // Questions and shortcuts expect 0 paragraphs because their pages are made of headings and
    // table rows instead.
    for (const auto& c : cases) EXPECT_EQ(helpTopicParagraphSources(c.topic).size(), c.paragraphs) << rawValue(c.topic);
}

TEST(HelpTopic, TheAssistantsPageIsOfferedOnlyWithTheServer) {
    const auto withServer = shownHelpTopics(true);
    EXPECT_EQ(withServer, std::vector<HelpTopic>(allHelpTopics.begin(), allHelpTopics.end()));
    auto expected = withServer;
    // Erasing from the full list keeps the order of the rest, so the comparison also fails if
    // leaving out the page reorders the others.
    std::erase(expected, HelpTopic::assistants);
    EXPECT_EQ(shownHelpTopics(false), expected);
}

// The command to paste names the assistant server where it is installed, quoted for the shell.
TEST(HelpTopic, TheAssistantsPageNamesTheInstalledServer) {
    const struct {
        std::string installed;
        // A plain path stays unquoted. One with a space or an apostrophe is wrapped in single
        // quotes, and since a shell can't escape a quote inside them, Ada's becomes 'Ada'\''s':
        // close, escaped quote, reopen.
        QString command;
    } cases[] = {
        {"/home/ada/.local/bin/ormivale-mcp", QStringLiteral("`claude mcp add ormivale -- /home/ada/.local/bin/ormivale-mcp`")},
        {"/opt/Ada's Tools/ormivale-mcp", QStringLiteral("`claude mcp add ormivale -- '/opt/Ada'\\''s Tools/ormivale-mcp'`")},
    };
    for (const auto& example : cases) {
        const HelpCatalog catalog(shownHelpTopics(true), HelpShortcuts(explorerCommandKeys()), example.installed);
        QString page;
        for (const QString& paragraph : catalog.paragraphs(HelpTopic::assistants)) page += paragraph;
        EXPECT_TRUE(page.contains(example.command)) << page.toStdString();
        // Neither example is installed under /usr/bin, so finding it would mean the page names a
        // fixed place instead of the path it was given.
        EXPECT_FALSE(page.contains(QStringLiteral("/usr/bin"))) << page.toStdString();
        EXPECT_FALSE(page.contains(QLatin1Char('{'))) << page.toStdString();
    }
}

// Copy Setup copies a whole configuration file: the page says where its entry goes in a file that
// already lists servers, by the names the copied text uses.
TEST(HelpTopic, TheAssistantsPageSaysWhatCopySetupCopies) {
    const HelpCatalog catalog(shownHelpTopics(true), HelpShortcuts(explorerCommandKeys()), "/usr/bin/ormivale-mcp");
    QString page;
    for (const QString& paragraph : catalog.paragraphs(HelpTopic::assistants)) page += paragraph;
    const auto setup = assistantSetup("/usr/bin/ormivale-mcp");
    ASSERT_TRUE(setup);
    // parse() throws on malformed JSON, which fails the test, so the copied text must also be
    // valid as a whole.
    const auto copied = nlohmann::json::parse(setup.value());
    // The outer key is the name of the list and the inner keys are the server entries. Both are
    // read from the copied text, so renaming one there without changing the page fails here.
    for (const auto& [list, servers] : copied.items()) {
        EXPECT_TRUE(page.contains(QString::fromStdString("`" + list + "`"))) << list << " in: " << page.toStdString();
        for (const auto& [entry, server] : servers.items())
            EXPECT_TRUE(page.contains(QString::fromStdString("`" + entry + "` entry"))) << entry << " in: " << page.toStdString();
    }
}

// People read these pages on Linux: no sentence may send them to a facility it does not have.
TEST(HelpTopic, TextsNameNothingLinuxLacks) {
    std::vector<std::string> texts;
    for (const HelpTopic topic : allHelpTopics) {
        texts.emplace_back(helpTopicTitle(topic));
        for (const auto paragraph : helpTopicParagraphSources(topic)) texts.emplace_back(paragraph);
    }
    for (const HelpQuestion& entry : HelpQuestion::all()) {
        texts.emplace_back(entry.question);
        texts.emplace_back(entry.answer);
    }
    // The search is a case-sensitive substring match. "Mac" is therefore listed with the character
    // that follows it, so that a word such as "Machine" doesn't count.
    const char* absent[] = {"Finder", "macOS", "Mac ", "Mac.", "Mac,", "Spotlight", "Siri", "Dock", "APFS",
                            "Full Disk Access", "System Settings", "Time Machine", "VoiceOver", "Quick Look",
                            "Control-click", "Applications", "⌘", "⌥", "⇧", "⌃", "Recovery", "Shortcuts app"};
    for (const std::string& text : texts)
        for (const char* word : absent) EXPECT_EQ(text.find(word), std::string::npos) << word << " in: " << text;
}

TEST(HelpQuestion, TenQuestionsEachAskedOnce) {
    std::set<std::string_view> questions;
    for (const HelpQuestion& entry : HelpQuestion::all()) {
        EXPECT_TRUE(entry.question.ends_with("?")) << entry.question;
        EXPECT_FALSE(entry.answer.empty()) << entry.question;
        questions.insert(entry.question);
    }
    // The set drops repeats, so this counts distinct questions.
    EXPECT_EQ(questions.size(), 10u);
}

} // namespace
} // namespace ormivale
