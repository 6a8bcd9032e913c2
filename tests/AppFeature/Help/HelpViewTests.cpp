/*
 * Drives HelpView as a user would, with key and mouse events, and checks what its topic list,
 * search field and detail column show. Each test opens a HelpWindow, whose view reads and writes
 * the topic and search text in HelpSharedValues. Input in the window is checked against those
 * values, and values set from outside are checked against the window. After an outside change the
 * tests run the event loop before looking at the widgets.
 */
#include "AppFeature/Help/HelpMenuSearch.hpp"
#include "AppFeature/Help/HelpView.hpp"
#include "AppFeature/Support/HelpFixtures.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "AppFeature/Text/HeadingLabel.hpp"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::helpCatalog;

// A shown help window with its own in-memory storage, so no topic or search carries over between
// tests. The members depend on each other in declaration order: values uses memory and view uses
// values, and they are destroyed in reverse, so the view goes first.
struct HelpWindow {
    std::shared_ptr<SharedStorage> memory = std::make_shared<InMemorySharedStorage>();
    HelpSharedValues values{memory};
    HelpView view{helpCatalog(), values};

    HelpWindow() {
        testing::useTestStyle();
        view.show();
    }

    // Reads the rows as the list holds them now, so after a search these are the matches in their
    // shown order.
    std::vector<QString> listed() const {
        std::vector<QString> titles;
        for (int row = 0; row < view.topicList()->count(); ++row) titles.push_back(view.topicList()->item(row)->text());
        return titles;
    }
    QString selected() const {
        // With no row selected the result is a null QString, which compares equal to the QString()
        // the tests expect.
        const auto items = view.topicList()->selectedItems();
        return items.isEmpty() ? QString() : items.front()->text();
    }
    // The first heading of what the detail column shows: the page title.
    QString pageTitle() const {
        const auto headings = view.detail()->findChildren<HeadingLabel*>();
        return headings.isEmpty() ? QString() : headings.front()->text();
    }
    // Sends one key at a time, so the search runs on each prefix as it would for a person typing.
    // The text adds to what the field already holds.
    void type(const QString& text) { QTest::keyClicks(view.searchField(), text); }
    void erase(int count) {
        for (int i = 0; i < count; ++i) QTest::keyClick(view.searchField(), Qt::Key_Backspace);
    }
};

QString topicTitle(HelpTopic topic) { return QString::fromUtf8(helpTopicTitle(topic)); }

TEST(HelpView, OpensAtTheFirstPageWithEveryTopic) {
    HelpWindow window;
    EXPECT_EQ(window.view.windowTitle(), QStringLiteral("Ormivale Help"));
    EXPECT_EQ(window.listed().size(), 15u);
    EXPECT_EQ(window.selected(), topicTitle(HelpTopic::gettingStarted));
    EXPECT_EQ(window.pageTitle(), topicTitle(HelpTopic::gettingStarted));
    EXPECT_EQ(window.view.searchField()->placeholderText(), QStringLiteral("Search Help"));
}

TEST(HelpView, TypingNarrowsTheListAndMovesTheSelectionOnlyWhenItMust) {
    HelpWindow window;
    // The steps share one window and build on each other: the field goes from "dashed" to
    // "dashedzz", back to "dashed" after two Backspaces, and to empty after six more. Reordering
    // them changes what each one tests.
    const struct {
        const char* step;
        std::function<void(HelpWindow&)> act;
        std::vector<QString> listed;
        QString selected, page;
        bool noResults;
    } steps[] = {
        {"a word that excludes the page selects the first match", [](HelpWindow& w) { w.type(QStringLiteral("dashed")); },
         {topicTitle(HelpTopic::disks)}, topicTitle(HelpTopic::disks), topicTitle(HelpTopic::disks), false},
        {"no matches: the no-results view, the selection kept", [](HelpWindow& w) { w.type(QStringLiteral("zz")); },
         {}, QString(), QString(), true},
        {"matching again keeps the earlier topic when it matches", [](HelpWindow& w) { w.erase(2); },
         {topicTitle(HelpTopic::disks)}, topicTitle(HelpTopic::disks), topicTitle(HelpTopic::disks), false},
        {"clearing the field lists everything, the page stays", [](HelpWindow& w) { w.erase(6); },
         [] {
             std::vector<QString> all;
             for (const HelpTopic topic : allHelpTopics) all.push_back(topicTitle(topic));
             return all;
         }(),
         topicTitle(HelpTopic::disks), topicTitle(HelpTopic::disks), false},
    };
    for (const auto& step : steps) {
        step.act(window);
        EXPECT_EQ(window.listed(), step.listed) << step.step;
        EXPECT_EQ(window.selected(), step.selected) << step.step;
        // With no results there is no row to select, so selected() is empty, yet the shared topic
        // must still be disks. That is what lets the next step return to the same page. The step's
        // page value isn't compared here.
        if (step.noResults) {
            const auto labels = window.view.detail()->findChildren<QLabel*>();
            const bool saysWhy = std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
                return label->text() == QStringLiteral("No Results for “dashedzz”");
            });
            EXPECT_TRUE(saysWhy) << step.step;
            EXPECT_EQ(window.values.topic(), HelpTopic::disks) << step.step;
        } else {
            EXPECT_EQ(window.pageTitle(), step.page) << step.step;
        }
    }
    EXPECT_EQ(window.values.search(), "");
}

TEST(HelpView, TheWindowWritesAndFollowsTheSharedValues) {
    HelpWindow window;
    // The first page also matches "scan", so the topic must stay where it is although the list
    // gets shorter.
    window.type(QStringLiteral("scan"));
    EXPECT_EQ(window.values.search(), "scan");
    EXPECT_EQ(window.values.topic(), HelpTopic::gettingStarted);

    // Row 1 is counted in the filtered list, not in the full one. The rectangle is in viewport
    // coordinates, which is why the click goes to the viewport and not to the list widget.
    const QRect savedScans = window.view.topicList()->visualItemRect(window.view.topicList()->item(1));
    QTest::mouseClick(window.view.topicList()->viewport(), Qt::LeftButton, {}, savedScans.center());
    EXPECT_EQ(window.values.topic(), HelpTopic::savedScans);
    EXPECT_EQ(window.pageTitle(), topicTitle(HelpTopic::savedScans));

    // The Help menu sets both values while the window is open.
    HelpMenuSearch menu(helpCatalog(), window.values, [](std::function<void()> job) { job(); });
    // The scheduler passed to the menu runs its job at once, so no waiting for the menu is needed.
    // The search "scan" typed above must be gone afterwards, or the shortcuts page could be
    // missing from the list.
    menu.performAction("shortcuts");
    QApplication::processEvents();
    EXPECT_EQ(window.view.searchField()->text(), QString());
    EXPECT_EQ(window.selected(), topicTitle(HelpTopic::shortcuts));
    EXPECT_EQ(window.pageTitle(), topicTitle(HelpTopic::shortcuts));
}

TEST(HelpView, AssistiveTechnologyReadsAWindowAndANamedSearch) {
    HelpWindow window;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&window.view)->role(), QAccessible::Window);
    EXPECT_EQ(window.view.searchField()->accessibleName(), QStringLiteral("Search Help"));
    EXPECT_EQ(testing::fieldButtonNames(*window.view.searchField()), QStringList{QStringLiteral("Clear")});
}

TEST(HelpView, AClearedSelectionShowsTheFirstPage) {
    HelpWindow window;
    window.values.setTopic(HelpTopic::zoom);
    QApplication::processEvents();
    EXPECT_EQ(window.pageTitle(), topicTitle(HelpTopic::zoom));
    // Row 4 is the zoom page in the unfiltered list. Control-clicking a selected row deselects it,
    // which is how a user can end up with no topic at all.
    const QRect zoom = window.view.topicList()->visualItemRect(window.view.topicList()->item(4));
    QTest::mouseClick(window.view.topicList()->viewport(), Qt::LeftButton, Qt::ControlModifier, zoom.center());
    // The cleared selection is stored as no topic, not as the first one. The detail column falls
    // back to the first page while the list shows nothing selected.
    EXPECT_EQ(window.values.topic(), std::nullopt);
    EXPECT_EQ(window.selected(), QString());
    EXPECT_EQ(window.pageTitle(), topicTitle(HelpTopic::gettingStarted));
}

TEST(HelpView, PagesShowTheirKindOfContent) {
    HelpWindow window;
    const struct {
        HelpTopic topic;
        int headings; // the title, and one per question
        int tableRows;
    } cases[] = {
        {HelpTopic::gettingStarted, 1, 0},
        {HelpTopic::questions, 11, 0},
        {HelpTopic::shortcuts, 1, 29},
    };
    // For the questions page 11 headings are 1 title plus 10 questions. The pages are visited in
    // one window, so a heading or row left behind by the previous page would spoil the counts.
    for (const auto& c : cases) {
        window.values.setTopic(c.topic);
        QApplication::processEvents();
        EXPECT_EQ(window.view.detail()->findChildren<HeadingLabel*>().size(), c.headings) << rawValue(c.topic);
        // Counts labels that carry a separate accessible name. Headings are left out, so what
        // remains are the key labels of the shortcut table, one for each of its 29 rows.
        int spoken = 0;
        for (QLabel* label : window.view.detail()->findChildren<QLabel*>())
            if (!label->accessibleName().isEmpty() && !qobject_cast<HeadingLabel*>(label)) ++spoken;
        EXPECT_EQ(spoken, c.tableRows) << rawValue(c.topic);
    }
    // Keys are spoken by name, and titles are announced as headings.
    const auto labels = window.view.detail()->findChildren<QLabel*>();
    // The loop above ended on the shortcuts page, so these are its labels. The text keeps the plus
    // signs while the spoken name replaces them with spaces and writes Ctrl in full.
    const bool spokenByName = std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
        return label->text() == QStringLiteral("Ctrl+Shift+O") && label->accessibleName() == QStringLiteral("Control Shift O");
    });
    EXPECT_TRUE(spokenByName);
    auto* heading = window.view.detail()->findChildren<HeadingLabel*>().front();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(heading)->role(), QAccessible::Heading);
}

TEST(HelpView, ParagraphsShowTextNotMarkers) {
    HelpWindow window;
    const auto labels = window.view.detail()->findChildren<QLabel*>();
    // Without this flag the test would pass on a page with no rich text labels, since the loop
    // would skip them all.
    bool found = false;
    for (QLabel* label : labels) {
        if (label->textFormat() != Qt::RichText) continue;
        EXPECT_FALSE(label->text().contains(QStringLiteral("**")));
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        // The bold markers have become a tag, and the ">" of the menu path is escaped so that it
        // shows as a character.
        if (label->text().contains(QStringLiteral("<b>File &gt; Scan Folder…</b>"))) found = true;
    }
    EXPECT_TRUE(found);
}

TEST(HelpView, Screenshots) {
    // Five states in two appearances give ten images. The query "trash" has matches that include
    // the actions page, while "defragment" is there to show the view without results.
    const struct {
        const char* name;
        HelpTopic topic;
        const char* query;
    } shots[] = {
        {"help-getting-started", HelpTopic::gettingStarted, ""},
        {"help-questions", HelpTopic::questions, ""},
        {"help-shortcuts", HelpTopic::shortcuts, ""},
        {"help-search", HelpTopic::actions, "trash"},
        {"help-no-results", HelpTopic::actions, "defragment"},
    };
    for (const auto& shot : shots)
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            // A new window for each image keeps the search and topic of one shot out of the next.
            HelpWindow window;
            window.values.setTopic(shot.topic);
            window.values.setSearch(shot.query);
            // The values were set after the window was shown, so the events must run before it is
            // drawn.
            QApplication::processEvents();
            const QImage image = testing::renderWidget(window.view, appearance, QString::fromLatin1(shot.name));
            EXPECT_EQ(image.size(), QSize(820, 560));
        }
}

} // namespace
} // namespace ormivale
