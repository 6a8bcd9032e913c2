/*
 * Drives the legend, the largest files list, the strip about changes since the last scan and the
 * filter button through real mouse, keyboard and accessibility events. A test wraps a state in an
 * ExplorerRecorder, builds a widget on its view store, and then reads which actions the widget
 * sent. Widgets only ask: the state stays as it was unless the test calls change() or installs a
 * reaction that answers an action. Several tests clear the recorder between steps so that an
 * expected list holds just the latest step's actions. The last tests render the panels to images
 * in light and dark.
 */
#include "AppFeature/Panels/LargestItemsView.hpp"
#include "AppFeature/Panels/MapLegend.hpp"
#include "AppFeature/Panels/SinceLastTimeBar.hpp"
#include "AppFeature/Panels/FilterToolbarButton.hpp"

#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Map/MapViewFixtures.hpp"
#include "AppFeature/Window/ExplorerWindow.hpp"
#include "AppFeature/Map/TreemapView.hpp"
#include "AppFeature/Panels/PanelFixtures.hpp"
#include "AppFeature/Support/ExplorerRecorder.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "AppFeature/Text/MenuMnemonics.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace ormivale {
namespace {

using testing::ExplorerRecorder;
using testing::mapSampleTree;
using testing::mapState;
using testing::panelHome;

// The state most of these tests start from: the newer home folder with the list on and its first
// row selected. The kept scan's changes are filled in even when not comparing, which is why the
// strip has something to show in tests that call this without an argument.
Explorer::State homeState(bool comparing = false) {
    const FileNode older = testing::panelHome(false);
    const FileNode newer = testing::panelHome(true);
    Explorer::State state = mapState(newer, Size{700, 500});
    state.previousScan = older;
    state.keptScanChanges = KeptScanChanges::comparing(older, newer, true);
    // This reuses the changes computed just above, so it has to come after keptScanChanges is set.
    if (comparing) state.comparison = Comparison{older, newer.url(), state.keptScanChanges->changes};
    state.isShowingLargestItems.set(true);
    state.listLargestItems();
    // In this tree {0, 0} is Ubuntu & Friends.iso, the largest file, and so row 0 of the list.
    // Tests below rely on a selection being there from the start.
    state.select(IndexPath{0, 0});
    return state;
}

TEST(MapLegendView, ChipsHighlightKindsAndHoveringTheMapRebuildsNothing) {
    ExplorerRecorder recorder(mapState(mapSampleTree()));
    MapLegend legend(recorder.viewStore());
    legend.resize(600, legend.heightForWidth(600));
    legend.show();
    QApplication::processEvents();
    ASSERT_EQ(legend.kindChips().size(), 3u); // images, audio, documents
    // Counted after the legend is shown and has settled, so that its first build is not mistaken
    // for one caused by hovering.
    const int builds = legend.rebuildCount();
    QTest::mouseClick(legend.kindChips()[1], Qt::LeftButton);
    EXPECT_EQ(recorder.sentOf<Explorer::LegendKindTapped>(), std::vector{Explorer::LegendKindTapped{FileKind::audio}});
    // The click only asks: the chip shows the state's highlight, which has not changed.
    EXPECT_FALSE(static_cast<QAbstractButton*>(legend.kindChips()[1])->isChecked());

    // The pointer wraps at 700 and 500 on its own axes: step 600 lands at (600, 100) and step 999
    // at (299, 499). The item under the pointer is worked out again at each step, so neither of
    // the two fields may cause a rebuild.
    for (int step = 0; step < 1000; ++step)
        recorder.change([step](Explorer::State& s) {
            s.pointer = Point{double(step % 700), double(step % 500)};
            s.itemPath = s.pathAt(s.pointer);
        });
    EXPECT_EQ(legend.rebuildCount(), builds);

    recorder.change([](Explorer::State& s) { s.highlightedKind = FileKind::audio; });
    // One rebuild for one change of highlight. The chips are asked for again below, since a
    // rebuild may have replaced the widgets fetched earlier.
    EXPECT_EQ(legend.rebuildCount(), builds + 1);
    EXPECT_TRUE(static_cast<QAbstractButton*>(legend.kindChips()[1])->isChecked());
    EXPECT_EQ(legend.kindChips()[1]->toolTip(), "Show every kind");
}

// The kind chips are Tab stops that read as check boxes named by their kinds; Space and Return
// toggle them, and the focus stays on the chip while the legend is made anew for the highlight.
// The pressed chip never turns its check over and back: a screen reader would hear it change to
// what the highlight is not.
TEST(MapLegendView, KindChipsWorkFromTheKeyboard) {
    ExplorerRecorder recorder(mapState(mapSampleTree()));
    // Stands in for the app's own handling: tapping the highlighted kind clears the highlight,
    // tapping another kind moves it there. It returns true when it took the action and false when
    // it left the state alone.
    recorder.setReaction([](Explorer::State& s, const Explorer::Action& action) {
        const auto* tapped = std::get_if<Explorer::LegendKindTapped>(&action);
        if (!tapped) return false;
        s.highlightedKind = s.highlightedKind == tapped->kind ? std::nullopt : std::optional(tapped->kind);
        return true;
    });
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    column->addWidget(before);
    auto* legend = new MapLegend(recorder.viewStore(), &window);
    column->addWidget(legend);
    window.resize(600, 200);
    window.show();
    window.activateWindow();
    // Keyboard focus needs an active window; without this wait the Tab presses below could go
    // nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto& items = std::get<KindLegendModel>(legend->model()).items;
    ASSERT_EQ(legend->kindChips().size(), items.size());
    for (size_t index = 0; index < items.size(); ++index) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(legend->kindChips()[index]);
        EXPECT_EQ(read->text(QAccessible::Name), items[index].name);
        EXPECT_EQ(read->role(), QAccessible::CheckBox);
    }

    before->setFocus(Qt::OtherFocusReason);
    // The first Tab leaves the text field for chip 0 and the second moves on to chip 1. The second
    // key goes to whatever holds the focus, so a chip that is not a Tab stop makes the assertion
    // fail.
    QTest::keyClick(before, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), legend->kindChips()[1]);
    // The presses build on one another: Space sets the highlight, Return on the same chip clears
    // it, and Enter sets it again. Changing their order would change the expected values.
    const struct {
        const char* name;
        Qt::Key key;
        bool highlighted;
    } presses[] = {{"Space", Qt::Key_Space, true}, {"Return", Qt::Key_Return, false}, {"Enter", Qt::Key_Enter, true}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.name);
        recorder.clear();
        // Looked up anew in each round, because the legend is rebuilt after a press and the
        // focused chip may be a different widget from the last one.
        QWidget* pressed = QApplication::focusWidget();
        int turns = 0;
        QObject::connect(static_cast<QAbstractButton*>(pressed), &QAbstractButton::toggled, pressed, [&turns] { ++turns; });
        QTest::keyClick(pressed, press.key);
        EXPECT_EQ(turns, 0) << "the pressed chip turned its check";
        EXPECT_EQ(recorder.sentOf<Explorer::LegendKindTapped>(), std::vector{Explorer::LegendKindTapped{items[1].kind}});
        // Compared with the chip now at index 1 rather than with the one that was pressed, since
        // the focus has to pass to its replacement.
        EXPECT_EQ(QApplication::focusWidget(), legend->kindChips()[1]);
        EXPECT_EQ(static_cast<QAbstractButton*>(legend->kindChips()[1])->isChecked(), press.highlighted);
    }
}

// While two scans are compared, a legend without a given mode chooses the changes, and one fixed
// to kinds has nothing to show and hides.
TEST(MapLegendView, ModesAndHiding) {
    ExplorerRecorder recorder(homeState(true));
    MapLegend automatic(recorder.viewStore());
    MapLegend kinds(recorder.viewStore(), MapLegend::Mode::kinds);
    MapLegend changes(recorder.viewStore(), MapLegend::Mode::changes);
    ASSERT_TRUE(std::holds_alternative<ChangeLegendModel>(automatic.model()));
    // The parts follow from the fixture: the 1.3 GB installer is new, Holiday.mov grew from 2.1 to
    // 3.4 GB, and Take 4.wav shrank from 1.6 to 0.5 GB. The loss is written with the true minus
    // sign, not a hyphen.
    EXPECT_EQ(std::get<ChangeLegendModel>(automatic.model()).parts,
              (std::vector<QString>{"1 new file, +1.3 GB", "1 file grew, +1.3 GB", "1 file shrank, \u22121.1 GB"}));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(kinds.model()));
    EXPECT_TRUE(kinds.isHidden());
    EXPECT_TRUE(std::holds_alternative<ChangeLegendModel>(changes.model()));
    // With no scanned tree there is nothing to explain, so even the legend that was showing hides.
    recorder.change([](Explorer::State& s) { s.root.reset(); });
    EXPECT_TRUE(automatic.isHidden());
}

TEST(LargestItemsViewTest, ClicksKeysAndTheRowMenuSendActions) {
    ExplorerRecorder recorder(homeState());
    LargestItemsView view(recorder.viewStore());
    view.resize(300, 1000); // room below the rows
    view.show();
    QApplication::processEvents(); // the queued "appeared"
    EXPECT_EQ(recorder.sentOf<Explorer::LargestItemsAppeared>().size(), 1u);
    ASSERT_NE(view.list(), nullptr);
    const auto& rows = view.model().rows;
    ASSERT_GE(rows.size(), 3u);

    // rowRect() is in the coordinates of list(), the widget that takes the mouse. Keys go to its
    // parent, the scroll area that holds the focus.
    QTest::mouseClick(view.list(), Qt::LeftButton, {}, view.rowRect(2).center());
    EXPECT_EQ(recorder.sentOf<Explorer::LargestItemSelected>(), std::vector{Explorer::LargestItemSelected{rows[2].path}});
    QTest::mouseDClick(view.list(), Qt::LeftButton, {}, view.rowRect(1).center());
    EXPECT_EQ(recorder.sentOf<Explorer::LargestItemActivated>(), std::vector{Explorer::LargestItemActivated{rows[1].path}});

    // Empty space below the rows: clears the list's selection, never activates.
    recorder.clear();
    const QPoint below(10, view.list()->height() - 2);
    // Guards the test itself: if the rows ever fill the 1000 pixels, the point two pixels above
    // the bottom edge would hit a row and the check below would mean something else.
    ASSERT_GT(below.y(), view.rowRect(int(rows.size()) - 1).bottom());
    QTest::mouseDClick(view.list(), Qt::LeftButton, {}, below);
    EXPECT_TRUE(recorder.sentOf<Explorer::LargestItemActivated>().empty());

    // Return previews the selected row: the locked selection is listed.
    ASSERT_TRUE(view.model().selection);
    recorder.clear();
    // No reaction is installed, so the earlier clicks were recorded but did not move the state's
    // selection. The expected path is therefore read from the model and not taken from the last
    // clicked row.
    QTest::keyClick(view.list()->parentWidget(), Qt::Key_Return);
    EXPECT_EQ(recorder.sentOf<Explorer::LargestItemActivated>(),
              std::vector{Explorer::LargestItemActivated{*view.model().selection}});

    // The row menu acts on the right-clicked row.
    recorder.clear();
    // The menu runs its own event loop and holds up sendEvent() until it closes, so the code that
    // inspects it must be queued first. The timer then fires inside that loop.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QStringList titles;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) titles.append(withoutMnemonic(action->text()));
        EXPECT_EQ(titles, (QStringList{"Preview", "Open", "Show in File Manager", "Copy Path", "Move to Trash"}));
        // The titles checked above put Move to Trash last, which is why the last action is the one
        // to trigger.
        menu->actions().last()->trigger();
        // Without this the menu's loop could keep running and the test would hang.
        menu->close();
    });
    // The event carries the same point twice, in the list's coordinates and on the screen. Row 0
    // is used here, so the result has to name rows[0].
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, view.rowRect(0).center(), view.list()->mapToGlobal(view.rowRect(0).center()));
    QApplication::sendEvent(view.list(), &rightClick);
    const std::vector<Explorer::LargestItemMenuItemChosen> trashed{{Explorer::Command::moveToTrash, rows[0].path}};
    EXPECT_EQ(recorder.sentOf<Explorer::LargestItemMenuItemChosen>(), trashed);
}

// The Menu key and Shift+F10 open the current row's menu, whose items act on that row.
TEST(LargestItemsViewTest, TheKeysOpenTheCurrentRowsMenu) {
    ExplorerRecorder recorder(homeState());
    LargestItemsView view(recorder.viewStore());
    view.resize(300, 600);
    view.show();
    QWidget* list = view.list()->parentWidget();
    ASSERT_TRUE(view.model().selection);
    const struct {
        const char* name;
        std::function<void()> press;
    } keys[] = {
        {"the Menu key",
         [&] {
             // A context menu event from the keyboard has no useful position, and both points are
             // left null. The menu has to find its row from the selection instead.
             QContextMenuEvent fromKeys(QContextMenuEvent::Keyboard, QPoint(), QPoint());
             QApplication::sendEvent(list, &fromKeys);
         }},
        {"Shift+F10", [&] { QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier); }},
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(key.name);
        recorder.clear();
        QString current;
        // Queued before the key is pressed, for the same reason as with the right-click: the press
        // does not return while the menu is open.
        QTimer::singleShot(0, [&current] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            // Read before anything is triggered or closed, while the menu still has a current
            // entry. If it has none, the string stays empty and the comparison with Preview fails.
            if (menu->activeAction()) current = withoutMnemonic(menu->activeAction()->text());
            // Copy Path is found by its title, so this test does not depend on the order of the
            // items.
            for (QAction* action : menu->actions())
                if (withoutMnemonic(action->text()) == QStringLiteral("Copy Path")) action->trigger();
            menu->close();
        });
        key.press();
        const std::vector<Explorer::LargestItemMenuItemChosen> copied{{Explorer::Command::copyPath, *view.model().selection}};
        EXPECT_EQ(recorder.sentOf<Explorer::LargestItemMenuItemChosen>(), copied);
        // Its first entry is current, for a screen reader to read and Return to choose.
        EXPECT_EQ(current, QStringLiteral("Preview"));
    }
}

TEST(LargestItemsViewTest, AssistiveTechnologyReadsOneElementPerRow) {
    ExplorerRecorder recorder(homeState());
    LargestItemsView view(recorder.viewStore());
    view.resize(300, 600);
    view.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.list()->parentWidget());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), "Largest files");
    ASSERT_EQ(list->childCount(), int(view.model().rows.size()));
    QAccessibleInterface* first = list->child(0);
    EXPECT_EQ(first->role(), QAccessible::ListItem);
    // The ampersand in the file name has to come through as written, neither doubled nor taken for
    // a mnemonic marker.
    EXPECT_EQ(first->text(QAccessible::Name), "Ubuntu & Friends.iso, in Downloads");
    // Sizes are decimal, so 4,700,000,000 bytes read as 4.7 GB. Only the start is checked; the
    // rest of the value is left open.
    EXPECT_TRUE(first->text(QAccessible::Value).startsWith("4.7 GB, "));
    EXPECT_TRUE(first->state().selected);
    EXPECT_FALSE(list->child(1)->state().selected);
}

TEST(LargestItemsViewTest, AScreenReaderFollowsTheCurrentRowAndHearsWhichRowsShow) {
    ExplorerRecorder recorder(homeState());
    // Makes the arrow keys take effect: each one asks for a row, and this moves the state's
    // selection there. A request without a path, as when the selection is cleared, is left
    // unanswered.
    recorder.setReaction([](Explorer::State& state, const Explorer::Action& action) {
        const auto* selected = std::get_if<Explorer::LargestItemSelected>(&action);
        if (!selected || !selected->path) return false;
        state.select(*selected->path);
        return true;
    });
    LargestItemsView view(recorder.viewStore());
    view.resize(300, 160); // room for a few rows only
    view.show();
    QWidget* list = view.list()->parentWidget();
    QAccessibleInterface* listed = QAccessible::queryAccessibleInterface(list);
    const auto& rows = view.model().rows;
    ASSERT_GE(rows.size(), 6u);
    const int last = int(rows.size()) - 1;
    // The test needs rows out of sight. If the last row starts above the bottom edge, the
    // offscreen checks would prove nothing, so it stops here with a message.
    ASSERT_GT(view.rowRect(last).top(), view.list()->height()) << "every row shows: the test tells nothing";
    for (int index = 0; index <= last; ++index) EXPECT_TRUE(listed->child(index)->state().focusable) << index;
    EXPECT_FALSE(listed->child(0)->state().offscreen);
    EXPECT_TRUE(listed->child(last)->state().offscreen);
    EXPECT_FALSE(listed->child(0)->state().focused); // the list has no focus yet

    // Tab to the list: its current row reads focused.
    QApplication::setActiveWindow(&view);
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_TRUE(listed->child(0)->state().focused);

    // Down to the last row: the focus goes with the keys, and the last row comes into view.
    for (int index = 1; index <= last; ++index) {
        QTest::keyClick(list, Qt::Key_Down);
        // Collects all rows that claim the focus rather than asking about one, so a row that keeps
        // it after the selection has moved on is caught too. After the first Down the list must be
        // exactly {1}.
        std::vector<int> focused;
        for (int row = 0; row <= last; ++row)
            if (listed->child(row)->state().focused) focused.push_back(row);
        EXPECT_EQ(focused, std::vector<int>{index});
    }
    EXPECT_FALSE(listed->child(last)->state().offscreen);
    // Following the keys to the end scrolled the first row out, which shows that the list moved
    // and did not simply grow.
    EXPECT_TRUE(listed->child(0)->state().offscreen);
}

// A current row out of sight comes into view when the list takes the focus (after a person
// scrolled it away) and when the map's lock moves it while the focus is elsewhere.
TEST(LargestItemsViewTest, TheCurrentRowComesIntoView) {
    const struct {
        const char* name;
        bool scrolledAwayThenFocused;
    } cases[] = {{"the list takes the focus", true}, {"the map moves the lock", false}};
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        ExplorerRecorder recorder(homeState());
        LargestItemsView view(recorder.viewStore());
        view.resize(300, 160); // room for a few rows only
        view.show();
        QApplication::setActiveWindow(&view);
        QApplication::processEvents();
        auto* list = static_cast<QAbstractScrollArea*>(view.list()->parentWidget());
        list->clearFocus(); // the window gave it the focus as it became active
        QAccessibleInterface* listed = QAccessible::queryAccessibleInterface(list);
        const int last = int(view.model().rows.size()) - 1;
        ASSERT_GT(view.rowRect(last).top(), view.list()->height()) << "every row shows: the test tells nothing";
        // A copy, taken before the change, because the model is made again when the selection
        // moves.
        const IndexPath lastPath = view.model().rows[size_t(last)].path;
        recorder.change([&](Explorer::State& s) { s.select(lastPath); });
        ASSERT_TRUE(listed->child(last)->state().selected);
        if (example.scrolledAwayThenFocused) {
            // Puts the last row out of sight again, so that only taking the focus can explain its
            // return.
            list->verticalScrollBar()->setValue(0);
            ASSERT_TRUE(listed->child(last)->state().offscreen);
            list->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(list->hasFocus());
        } else {
            // Confirms that the row did not come into view through the focus, which is what the
            // other case tests.
            ASSERT_FALSE(list->hasFocus());
        }
        EXPECT_FALSE(listed->child(last)->state().offscreen);
        EXPECT_TRUE(listed->child(0)->state().offscreen);

        // A click that gives the list the focus leaves the rows where they are: it chooses the
        // row under the pointer, not one scrolled there.
        list->clearFocus();
        // The current row is still the last one, while row 0 is at the top under the pointer. If a
        // click scrolled to the current row as it gave the focus, the same point would lie over
        // another row and the wrong path would be sent.
        list->verticalScrollBar()->setValue(0);
        recorder.clear();
        QTest::mouseClick(view.list(), Qt::LeftButton, {}, view.rowRect(0).center());
        EXPECT_EQ(recorder.sentOf<Explorer::LargestItemSelected>(),
                  std::vector{Explorer::LargestItemSelected{view.model().rows[0].path}});
    }
}

// The list does not depend on the pointer, so a thousand moves leave its build count alone, while
// one change of selection adds exactly one build.
TEST(LargestItemsViewTest, HoveringTheMapRebuildsNoRow) {
    ExplorerRecorder recorder(homeState());
    LargestItemsView view(recorder.viewStore());
    const int builds = view.rebuildCount();
    for (int step = 0; step < 1000; ++step)
        recorder.change([step](Explorer::State& s) { s.pointer = Point{double(step % 700), double(step % 500)}; });
    EXPECT_EQ(view.rebuildCount(), builds);
    recorder.change([](Explorer::State& s) { s.select(IndexPath{1, 0}); });
    EXPECT_EQ(view.rebuildCount(), builds + 1);
}

TEST(SinceLastTimeBarTest, ButtonsSendTheirActionsAndTheStripHidesWhenClosed) {
    ExplorerRecorder recorder(homeState());
    // Closing is up to the state: the button sends its action, this marks the strip as dismissed,
    // and the strip hides in response. Other actions are recorded without effect, so the strip
    // stays up for the clicks before.
    recorder.setReaction([](Explorer::State& state, const Explorer::Action& action) {
        if (!std::holds_alternative<Explorer::SinceLastTimeCloseButtonTapped>(action)) return false;
        state.isSinceLastTimeDismissed = true;
        return true;
    });
    SinceLastTimeBar bar(recorder.viewStore());
    bar.resize(1040, bar.sizeHint().height());
    bar.show();
    QApplication::processEvents();
    ASSERT_TRUE(bar.model());
    ASSERT_FALSE(bar.placeButtons().empty());
    QTest::mouseClick(bar.placeButtons()[0], Qt::LeftButton);
    // Buttons and places share their order, so button 0 must send the address of place 0.
    EXPECT_EQ(recorder.sentOf<Explorer::ChangedPlaceTapped>(),
              std::vector{Explorer::ChangedPlaceTapped{bar.model()->places[0].url}});
    ASSERT_NE(bar.showChangesButton(), nullptr);
    EXPECT_EQ(bar.showChangesButton()->text(), "Show Changes");
    QTest::mouseClick(bar.showChangesButton(), Qt::LeftButton);
    EXPECT_EQ(recorder.sentOf<Explorer::ShowChangesButtonTapped>().size(), 1u);
    // Comes last, because afterwards the strip is hidden and has no model to click through.
    QTest::mouseClick(bar.closeButton(), Qt::LeftButton);
    EXPECT_EQ(recorder.sentOf<Explorer::SinceLastTimeCloseButtonTapped>().size(), 1u);
    EXPECT_TRUE(bar.isHidden());
    EXPECT_FALSE(bar.model());
}

TEST(FilterToolbarButtonTest, TheIconFollowsTheFiltersAndTheMenuSendsChoices) {
    // An empty state has no scanned tree, so there is nothing to filter and the button is
    // disabled.
    ExplorerRecorder recorder(Explorer::State{});
    FilterToolbarButton button(recorder.viewStore());
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.accessibleDescription(), "Off");
    recorder.change([](Explorer::State& s) {
        s.root = mapSampleTree();
        s.ageFilter = AgeFilter::pastWeek;
    });
    EXPECT_TRUE(button.isEnabled());
    EXPECT_TRUE(button.showsFiltersOn());
    EXPECT_EQ(button.accessibleDescription(), "On");
    // Emitted by hand so that the menu prepares itself as it does on opening, without a popup that
    // would hold up the test.
    Q_EMIT button.menu()->aboutToShow();
    // The sizes and the ages are each a radio group.
    std::set<QActionGroup*> groups;
    for (QAction* action : button.menu()->actions())
        if (action->isCheckable()) {
            ASSERT_NE(action->actionGroup(), nullptr) << action->text().toStdString();
            EXPECT_TRUE(action->actionGroup()->isExclusive());
            groups.insert(action->actionGroup());
        }
    EXPECT_EQ(groups.size(), 2u);
    for (QAction* action : button.menu()->actions())
        if (withoutMnemonic(action->text()) == QLatin1String("Show All Items")) {
            EXPECT_TRUE(action->isEnabled());
            action->trigger();
        }
    EXPECT_EQ(recorder.sentOf<Explorer::FiltersCleared>().size(), 1u);
}

// The open filter menu as a screen reader uses it: pressing an item through assistive technology
// closes the menu as a click does, and while the menu shows, its checks and "Show All Items"
// follow the filters however they change.
TEST(FilterToolbarButtonTest, TheOpenMenuClosesOnAPressAndFollowsTheFilters) {
    ExplorerRecorder recorder(mapState(mapSampleTree()));
    // Answers the two actions this test causes, so that a choice made in the menu comes back to
    // the button as a changed filter. Both touch only the size filter; the age filter keeps its
    // starting value.
    recorder.setReaction([](Explorer::State& s, const Explorer::Action& action) {
        if (const auto* chosen = std::get_if<Explorer::SizeFilterChosen>(&action)) s.sizeFilter = chosen->filter;
        else if (std::holds_alternative<Explorer::FiltersCleared>(action)) s.sizeFilter = SizeFilter::any;
        else return false;
        return true;
    });
    FilterToolbarButton button(recorder.viewStore());
    button.show();
    const QString tenMegabytes = QString::fromStdString(title(SizeFilter::tenMegabytes));
    // What the open menu's items tell assistive technology: the checked ones and the disabled ones.
    const auto itemNamed = [](QMenu& menu, const QString& name) -> QAccessibleInterface* {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&menu);
        for (int index = 0; read && index < read->childCount(); ++index)
            if (read->child(index)->text(QAccessible::Name) == name) return read->child(index);
        return nullptr;
    };
    // Names only the items with something to report, testing for missing, then checked, then
    // disabled. An item that is enabled and unchecked adds nothing, so with no filter on the
    // result is "Any Size checked, Show All Items disabled" and the ten megabyte item is left out.
    const auto marks = [&](QMenu& menu) {
        QStringList read;
        for (const QString& name : {QStringLiteral("Any Size"), tenMegabytes, QStringLiteral("Show All Items")}) {
            QAccessibleInterface* item = itemNamed(menu, name);
            if (!item) read << name + QStringLiteral(" missing");
            else if (item->state().checked) read << name + QStringLiteral(" checked");
            else if (item->state().disabled) read << name + QStringLiteral(" disabled");
        }
        return read.join(QStringLiteral(", "));
    };
    // Opens the menu, acts while it shows, and tells whether it still showed afterwards.
    const auto whileOpen = [&](const std::function<void(QMenu&)>& act) {
        bool stayedOpen = false;
        QTimer inspect;
        inspect.setInterval(10);
        // Looks for the popup every 10 ms, since it is not known when it will appear. The timer
        // stops before acting so that the action runs once, and visibility is read before the menu
        // is closed here, or the answer would always be false.
        QObject::connect(&inspect, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            inspect.stop();
            act(*menu);
            stayedOpen = menu->isVisible();
            menu->close();
        });
        inspect.start();
        // Showing the menu blocks until it closes, so the call is queued and starts inside the
        // wait below, where the timer can fire too.
        QMetaObject::invokeMethod(&button, &QToolButton::showMenu, Qt::QueuedConnection);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !inspect.isActive() && !QApplication::activePopupWidget(); }, 5000))
            << "the menu did not open and close";
        return stayedOpen;
    };

    QString before;
    EXPECT_FALSE(whileOpen([&](QMenu& menu) {
        before = marks(menu);
        QAccessibleInterface* item = itemNamed(menu, tenMegabytes);
        ASSERT_NE(item, nullptr);
        item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    })) << "the menu stayed open after its item was pressed";
    EXPECT_EQ(before, QStringLiteral("Any Size checked, Show All Items disabled"));
    EXPECT_EQ(recorder.sentOf<Explorer::SizeFilterChosen>(), std::vector{Explorer::SizeFilterChosen{SizeFilter::tenMegabytes}});

    QString filtered, cleared;
    // The reaction kept the ten megabyte filter from the first opening, so the menu now opens with
    // that item checked and Show All Items enabled. The filter is then dropped while the same menu
    // is still showing, and the second reading must already reflect it.
    whileOpen([&](QMenu& menu) {
        filtered = marks(menu);
        recorder.change([](Explorer::State& s) { s.sizeFilter = SizeFilter::any; }); // as by the View menu
        cleared = marks(menu);
    });
    EXPECT_EQ(filtered, tenMegabytes + QStringLiteral(" checked"));
    EXPECT_EQ(cleared, QStringLiteral("Any Size checked, Show All Items disabled"));
}

TEST(SinceLastTimeBarTest, TheChangesLinkReadsInBothAppearances) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        ExplorerRecorder recorder(homeState());
        SinceLastTimeBar bar(recorder.viewStore());
        bar.resize(1040, bar.sizeHint().height());
        const QImage image = testing::renderWidget(bar, appearance, QStringLiteral("since-last-time-link"));
        QAbstractButton* link = bar.showChangesButton();
        ASSERT_NE(link, nullptr);
        // Measured in the rendered picture, so it covers the colours as drawn against the strip's
        // background and not just what the palette promises.
        EXPECT_GE(testing::linkContrast(image, bar, *link), 4.5) << testing::appearanceName(appearance);
    }
}

// Filters on: the filled circle keeps its three lines in either appearance. Read down the
// middle of the symbol, the disc shows four times, once between each two lines and at each end.
TEST(FilterToolbarButtonTest, TheSymbolOfFiltersOnKeepsItsLines) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        ExplorerRecorder recorder(Explorer::State{});
        recorder.change([](Explorer::State& s) {
            s.root = mapSampleTree();
            s.ageFilter = AgeFilter::pastWeek;
        });
        FilterToolbarButton button(recorder.viewStore());
        button.setAutoRaise(true); // as the toolbar shows it
        button.setIconSize(QSize(24, 24));
        button.resize(36, 36);
        const QImage image = testing::renderWidget(button, appearance, QStringLiteral("filter-button-on"));
        const QColor disc = button.palette().color(QPalette::Active, QPalette::ButtonText);
        // Taken one pixel below the top edge in the middle column, above the 24 pixel icon in the
        // 36 pixel button, so it is plain button background.
        const QColor background = image.pixelColor(image.width() / 2, 1);
        int discRuns = 0;
        bool inDisc = false;
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(image.width() / 2, y);
            // A pixel counts as disc when it contrasts less with the disc colour than with the
            // background. Blended pixels at the edges thus fall to the nearer side, and no exact
            // colour match is needed.
            const bool isDisc = MapPalette::contrastRatio(pixel, disc) < MapPalette::contrastRatio(pixel, background);
            // Counts only where a run begins, however tall it is. Three lines cut the disc into
            // four runs; if one line filled in, two runs would merge and the count would be three.
            if (isDisc && !inDisc) ++discRuns;
            inDisc = isDisc;
        }
        EXPECT_EQ(discRuns, 4) << testing::appearanceName(appearance);
    }
}

// The panels placed as the window places them, for a person to look at.
class PanelHost : public QWidget {
public:
    // The strip spans the top; below it the map, with the legend under it, stands beside the list.
    // The map's column takes the spare width and the map its spare height. The widgets are
    // children of the host and go with it.
    explicit PanelHost(ExplorerViewStore store) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new SinceLastTimeBar(store, this));
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        auto* mapColumn = new QVBoxLayout;
        mapColumn->setSpacing(0);
        mapColumn->addWidget(new TreemapView(store, this), 1);
        mapColumn->addWidget(new MapLegend(store, this));
        row->addLayout(mapColumn, 1);
        row->addWidget(new LargestItemsView(store, this));
        column->addLayout(row, 1);
    }
};

// Covers both legends, two widths and two appearances, eight renders in all. Only the width is
// asserted; how the panels look is left to the eye.
TEST(PanelScreenshots, LegendsListAndStripAtTwoWidthsInBothAppearances) {
    for (const bool comparing : {false, true}) {
        for (const int width : {1040, 640}) {
            for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
                ExplorerRecorder recorder(homeState(comparing));
                PanelHost host(recorder.viewStore());
                host.resize(width, width == 1040 ? 680 : 420);
                const QImage image = testing::renderWidget(
                    host, appearance,
                    QStringLiteral("panels-%1-%2").arg(comparing ? "changes" : "kinds").arg(width));
                EXPECT_EQ(image.width(), width);
                host.close();
            }
        }
    }
}

TEST(PanelScreenshots, TheExplorerWindowWithItsPanels) {
    for (const int width : {1040, 640}) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            // Comparing goes with the dark appearance, so at each width the light window shows the
            // kinds and the dark one the changes. Both legends are seen in four renders instead of
            // eight.
            ExplorerRecorder recorder(homeState(appearance == Appearance::dark));
            ExplorerWindow window(recorder.viewStore(), {[](const URL&) { return true; }, [] {}},
                                  ExplorerWindowParts::standard());
            window.resize(width, width == 1040 ? 680 : 420);
            const QImage image = testing::renderWidget(
                window, appearance, QStringLiteral("panels-window-%1").arg(width));
            EXPECT_EQ(image.width(), width);
            window.close();
        }
    }
}

} // namespace
} // namespace ormivale
