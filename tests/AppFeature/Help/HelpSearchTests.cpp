#include "AppFeature/Help/HelpCatalog.hpp"
#include "AppFeature/Help/InlineMarkdown.hpp"
#include "AppFeature/Support/HelpFixtures.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::helpCatalog;
using Topics = std::vector<HelpTopic>;

TEST(HelpSearch, FindsTopicsByEveryWordTitleMatchesFirst) {
    const struct {
        const char* query;
        Topics topics;
    } cases[] = {
        // Title matches ("Scan a whole disk", "Save and compare scans") lead, the rest follow in page order.
        {"scan",
         {HelpTopic::disks, HelpTopic::savedScans, HelpTopic::gettingStarted, HelpTopic::focus, HelpTopic::zoom,
          HelpTopic::largestFiles, HelpTopic::actions, HelpTopic::stayingCurrent, HelpTopic::assistants,
          HelpTopic::missingFolders, HelpTopic::questions, HelpTopic::shortcuts}},
        // Case and accents are ignored on both sides.
        {"SCAN",
         {HelpTopic::disks, HelpTopic::savedScans, HelpTopic::gettingStarted, HelpTopic::focus, HelpTopic::zoom,
          HelpTopic::largestFiles, HelpTopic::actions, HelpTopic::stayingCurrent, HelpTopic::assistants,
          HelpTopic::missingFolders, HelpTopic::questions, HelpTopic::shortcuts}},
        {"DÁSHED édge", {HelpTopic::disks}},
        {"dashed edge", {HelpTopic::disks}},
        // Keys written in code spans and in the shortcut table are searchable as written.
        {"Ctrl+Shift+O", {HelpTopic::savedScans, HelpTopic::shortcuts}},
        {"Ctrl+O", {HelpTopic::gettingStarted, HelpTopic::shortcuts}},
        {"Ctrl+Alt+[", {HelpTopic::focus, HelpTopic::shortcuts}},
        {"F1", {HelpTopic::gettingStarted, HelpTopic::shortcuts}},
        // Every word must be found; a title holding either word leads.
        {"trash move",
         {HelpTopic::actions, HelpTopic::readingTheMap, HelpTopic::largestFiles, HelpTopic::questions,
          HelpTopic::shortcuts}},
        {"legend kind", {HelpTopic::readingTheMap, HelpTopic::search, HelpTopic::questions, HelpTopic::shortcuts}},
        // Words only an answer or a table row holds find their page.
        {"Orca", {HelpTopic::questions}},
        {"Bluesky", {HelpTopic::questions}},
        {"Arrow keys", {HelpTopic::selecting, HelpTopic::shortcuts}},
        // Markers are not text.
        {"**File", {}},
        {"zzzz", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(helpCatalog().matching(QString::fromUtf8(c.query)), c.topics) << c.query;
}

TEST(HelpSearch, AQueryWithoutWordsListsEveryShownTopic) {
    for (const char* query : {"", " ", "\t\n", "\u2003"}) {
        EXPECT_EQ(helpCatalog(true).matching(QString::fromUtf8(query)), helpCatalog(true).shown()) << query;
        EXPECT_EQ(helpCatalog(false).matching(QString::fromUtf8(query)), helpCatalog(false).shown()) << query;
    }
    EXPECT_EQ(helpCatalog(true).shown().size(), 15u);
    EXPECT_EQ(helpCatalog(false).shown().size(), 14u);
}

TEST(HelpSearch, WithoutTheAssistantServerItsPageIsNeverFound) {
    EXPECT_EQ(helpCatalog(true).matching(QStringLiteral("Claude")), Topics{HelpTopic::assistants});
    EXPECT_EQ(helpCatalog(false).matching(QStringLiteral("Claude")), Topics{});
    EXPECT_EQ(helpCatalog(false).matching(QStringLiteral("ask")), (Topics{HelpTopic::actions, HelpTopic::questions}));
}

TEST(HelpSearch, EveryKeyNamedInATextIsFilledIn) {
    const HelpCatalog& catalog = helpCatalog();
    for (const HelpTopic topic : allHelpTopics)
        for (const QString& paragraph : catalog.paragraphs(topic)) {
            EXPECT_FALSE(paragraph.contains(u'{')) << paragraph.toStdString();
            // Every code span that is a key combination is one the table lists.
            for (const auto& run : parseInlineMarkdown(paragraph).runs) {
                if (!run.isCode || !run.text.startsWith(QStringLiteral("Ctrl+"))) continue;
                const auto& rows = catalog.shortcuts().rows();
                const bool listed = std::any_of(rows.begin(), rows.end(), [&](const HelpShortcut& row) {
                    return row.keys.split(QStringLiteral(" or ")).contains(run.text);
                });
                EXPECT_TRUE(listed) << run.text.toStdString();
            }
        }
    for (const auto& entry : catalog.questions()) EXPECT_FALSE(entry.answer.contains(u'{')) << entry.question.toStdString();
}

} // namespace
} // namespace ormivale
