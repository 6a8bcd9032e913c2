/*
 * Checks the logic behind the Help window and the menu's help search without creating a window.
 * The first tests pass a catalog, a topic and a query to plain functions and compare the page, row
 * and title they return. The HelpMenuSearch tests follow a request from the menu: it is turned
 * into a topic and a search text, written to HelpSharedValues, and openWindow is called. Some of
 * that work goes through a job poster given to the constructor, so a test decides when it runs.
 */
#include "AppFeature/Help/HelpBrowserModel.hpp"
#include "AppFeature/Help/HelpMenuSearch.hpp"
#include "AppFeature/Support/HelpFixtures.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::helpCatalog;
using Topic = std::optional<HelpTopic>;

// The current topic wins as long as it is among the matches, even if it is not the first: "scan"
// lists disks first, yet savedScans stays selected. Only a topic that the query excludes gives way
// to the first match, and a query without matches changes nothing.
TEST(HelpBrowserModel, SelectionFollowsTheSearch) {
    const struct {
        const char* name;
        Topic topic;
        const char* query;
        Topic expected;
    } cases[] = {
        {"a query that excludes the topic selects the first match", HelpTopic::gettingStarted, "dashed",
         HelpTopic::disks},
        {"a query that still includes it keeps it", HelpTopic::savedScans, "scan", HelpTopic::savedScans},
        {"no matches keep the selection", HelpTopic::savedScans, "zzzz", HelpTopic::savedScans},
        {"no selection takes the first match", std::nullopt, "scan", HelpTopic::disks},
        {"no selection and no matches stay so", std::nullopt, "zzzz", std::nullopt},
        {"an empty query keeps any shown topic", HelpTopic::shortcuts, "", HelpTopic::shortcuts},
    };
    for (const auto& c : cases)
        EXPECT_EQ(topicAfterSearchChange(helpCatalog(), c.topic, QString::fromUtf8(c.query)), c.expected) << c.name;
}

TEST(HelpBrowserModel, ShowsTheSelectedPageOrWhyNothingMatches) {
    const struct {
        const char* name;
        Topic topic;
        const char* query;
        Topic page;
        // Counted from zero in the list the query leaves, so zoom is the fifth topic when the
        // query is empty. It can be empty while a page is shown: "Orca" matches only the questions
        // page, so zoom stays open without a row of its own.
        std::optional<size_t> selectedRow;
        // Empty whenever a page is shown. Otherwise it quotes the query with its tags as literal
        // characters, and the right-to-left override U+202E becomes U+FFFD, since it would reverse
        // the order of the text displayed after it.
        const char* noResults;
    } cases[] = {
        {"the selected page", HelpTopic::zoom, "", HelpTopic::zoom, 4, ""},
        {"the first page when nothing is selected", std::nullopt, "", HelpTopic::gettingStarted, std::nullopt, ""},
        {"the selected page even when the search hides it", HelpTopic::zoom, "Orca", HelpTopic::zoom, std::nullopt, ""},
        {"no page without matches", HelpTopic::zoom, "zzzz", std::nullopt, std::nullopt, "No Results for “zzzz”"},
        {"the typed text shown as plain visible text", HelpTopic::zoom, "<b>\u202Ex", std::nullopt, std::nullopt,
         "No Results for “<b>\uFFFDx”"},
    };
    for (const auto& c : cases) {
        const auto model = helpBrowserModel(helpCatalog(), c.topic, QString::fromUtf8(c.query));
        EXPECT_EQ(model.page, c.page) << c.name;
        EXPECT_EQ(model.selectedRow, c.selectedRow) << c.name;
        EXPECT_EQ(model.noResultsTitle, QString::fromUtf8(c.noResults)) << c.name;
    }
}

// A topic can still be selected when the catalog leaves it out. The model then acts as if nothing
// were selected: first page, no row. The last check shows that the same topic is displayed once
// the catalog offers it.
TEST(HelpBrowserModel, APageNotOfferedIsNeverShown) {
    const auto model = helpBrowserModel(helpCatalog(false), HelpTopic::assistants, QString());
    EXPECT_EQ(model.page, HelpTopic::gettingStarted);
    EXPECT_EQ(model.selectedRow, std::nullopt);
    EXPECT_EQ(helpBrowserModel(helpCatalog(true), HelpTopic::assistants, QString()).page, HelpTopic::assistants);
}

// Each of these pages fills one of the three lists and leaves the other two empty. The 29
// shortcuts are the rows that the HelpShortcut table test spells out, so adding a command changes
// both tests.
TEST(HelpBrowserModel, PagesHoldParagraphsQuestionsOrTheTable) {
    const struct {
        HelpTopic topic;
        size_t paragraphs, questions, shortcuts;
    } cases[] = {
        {HelpTopic::gettingStarted, 6, 0, 0},
        {HelpTopic::questions, 0, 10, 0},
        {HelpTopic::shortcuts, 0, 0, 29},
    };
    for (const auto& c : cases) {
        const auto page = helpPageModel(helpCatalog(), c.topic);
        EXPECT_EQ(page.title, QString::fromUtf8(helpTopicTitle(c.topic)));
        EXPECT_EQ(page.paragraphs.size(), c.paragraphs) << rawValue(c.topic);
        EXPECT_EQ(page.questions.size(), c.questions) << rawValue(c.topic);
        EXPECT_EQ(page.shortcuts.size(), c.shortcuts) << rawValue(c.topic);
    }
}

// Members are initialized in the order they are declared, so memory must come before values, and
// both before search. The posting lambda holds this, so the fixture has to stay where it was
// built.
struct MenuSearchFixture {
    std::shared_ptr<SharedStorage> memory = std::make_shared<InMemorySharedStorage>();
    HelpSharedValues values{memory};
    // Jobs are collected here instead of being run, which lets a test look at the state before and
    // after the main thread's turn.
    std::vector<std::function<void()>> posted;
    int windowsOpened = 0;
    HelpMenuSearch search{helpCatalog(), values, [this](std::function<void()> job) { posted.push_back(std::move(job)); }};

    void runPosted() {
        // The list is emptied before the first job runs. A job that posts another one therefore
        // adds to a fresh list instead of changing the one being walked, and the new job waits for
        // the next call.
        for (auto& job : std::exchange(posted, {})) job();
    }
};

// The limit cuts the ranked list from its end, so 3 keeps the two title matches and the first of
// the other topics. Items are identified by raw value: passing a title to titlesForItem finds
// nothing.
TEST(HelpMenuSearch, ListsAtMostTheLimitOfTopicsByRawValue) {
    MenuSearchFixture fixture;
    EXPECT_EQ(fixture.search.searchForItems(QStringLiteral("scan"), 3),
              (std::vector<std::string>{"disks", "savedScans", "gettingStarted"}));
    EXPECT_EQ(fixture.search.searchForItems(QStringLiteral("scan"), 0), std::vector<std::string>{});
    EXPECT_EQ(fixture.search.searchForItems(QStringLiteral("Orca"), 10), std::vector<std::string>{"questions"});
    EXPECT_EQ(fixture.search.titlesForItem("savedScans"), std::vector<QString>{QStringLiteral("Save and compare scans")});
    EXPECT_EQ(fixture.search.titlesForItem("Save and compare scans"), std::vector<QString>{});
}

// Each act starts from the search "earlier", so the expected text tells what happened to it:
// choosing a topic empties it, searching for all topics replaces it, and an unknown item leaves it
// in place and opens nothing.
TEST(HelpMenuSearch, OpensTheWindowAtTheChosenTopicOrTheBestMatch) {
    const struct {
        const char* name;
        std::function<void(HelpMenuSearch&)> act;
        Topic topic;
        std::string search;
        int opened;
    } cases[] = {
        {"a chosen result, with an empty search", [](HelpMenuSearch& s) { s.performAction("savedScans"); },
         HelpTopic::savedScans, "", 1},
        {"an item that is no topic does nothing", [](HelpMenuSearch& s) { s.performAction("nothing"); },
         HelpTopic::gettingStarted, "earlier", 0},
        {"all topics for a search: its best match", [](HelpMenuSearch& s) { s.showAllHelpTopics(QStringLiteral("scan")); },
         HelpTopic::disks, "scan", 1},
        {"a search without matches: the first page, the search kept",
         [](HelpMenuSearch& s) { s.showAllHelpTopics(QStringLiteral("zzzz")); }, HelpTopic::gettingStarted, "zzzz", 1},
    };
    for (const auto& c : cases) {
        MenuSearchFixture fixture;
        fixture.values.setSearch("earlier");
        fixture.search.openWindow = [&] { ++fixture.windowsOpened; };
        c.act(fixture.search);
        // The work waits for the main thread.
        EXPECT_EQ(fixture.windowsOpened, 0) << c.name;
        // Runs the jobs that the act posted; the values and the window count are checked only
        // after this.
        fixture.runPosted();
        EXPECT_EQ(fixture.values.topic(), c.topic) << c.name;
        EXPECT_EQ(fixture.values.search(), c.search) << c.name;
        EXPECT_EQ(fixture.windowsOpened, c.opened) << c.name;
    }
}

TEST(HelpMenuSearch, APageNotOfferedIsNeitherNamedNorOpened) {
    auto memory = std::make_shared<InMemorySharedStorage>();
    HelpSharedValues values(memory);
    int opened = 0;
    // Runs each job at once, so the checks can follow the calls directly.
    HelpMenuSearch search(helpCatalog(false), values, [](std::function<void()> job) { job(); });
    search.openWindow = [&] { ++opened; };
    EXPECT_EQ(search.titlesForItem("assistants"), std::vector<QString>{});
    search.performAction("assistants");
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(values.topic(), HelpTopic::gettingStarted);
}

// openWindow is never set and runPosted is never called. So show has to write both values right
// away and must cope without a window opener.
TEST(HelpMenuSearch, SetsTheValuesEvenBeforeTheMenuCanOpenTheWindow) {
    MenuSearchFixture fixture;
    fixture.search.show(HelpTopic::zoom, QStringLiteral("zoom"));
    EXPECT_EQ(fixture.values.topic(), HelpTopic::zoom);
    EXPECT_EQ(fixture.values.search(), "zoom");
}

} // namespace
} // namespace ormivale
