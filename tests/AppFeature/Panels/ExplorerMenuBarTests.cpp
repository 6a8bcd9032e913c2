/*
 * Checks that the menu bar mirrors the store's state and that choosing an item has exactly the
 * effect its model entry names. The fixture records both ways out of a menu: actions sent to the
 * store, and handlers called for the window or the application. Tests change the state through the
 * recorder and look items up by id, or trigger them by action, accessibility interface or key.
 * Those that use real keys first show the window and wait for it to become active.
 */
#include "AppFeature/Panels/ExplorerMenuBar.hpp"
#include "AppFeature/Text/MenuMnemonics.hpp"

#include "AppFeature/Map/MapViewFixtures.hpp"
#include "AppFeature/Support/ExplorerRecorder.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace ormivale {
namespace {

using testing::ExplorerRecorder;
using testing::mapSampleTree;
using testing::mapState;

// The menu bar of a main window over a recording store, with the window in front or not.
struct MenuFixture {
    ExplorerRecorder recorder;
    QMainWindow window;
    bool isFocused = true;
    std::vector<ShellCommand> shells;
    int windowOpenings = 0;
    int helpMenuFillings = 0;
    ExplorerMenuBar* bar = nullptr;

    // The handlers and the focus callback capture `this`, so a fixture has to stay at the address
    // where it was built.
    explicit MenuFixture(Explorer::State state) : recorder(std::move(state)) {
        MenuBarHandlers handlers;
        handlers.openMainWindow = [this] { ++windowOpenings; };
        handlers.about = [this] { shells.push_back(ShellCommand::about); };
        handlers.openSettings = [this] { shells.push_back(ShellCommand::settings); };
        handlers.quit = [this] { shells.push_back(ShellCommand::quit); };
        handlers.focusSearchField = [this] { shells.push_back(ShellCommand::find); };
        handlers.openHelp = [this] { shells.push_back(ShellCommand::help); };
        handlers.fillHelpMenu = [this](QMenu&) { ++helpMenuFillings; };
        bar = new ExplorerMenuBar(
            *window.menuBar(), recorder.viewStore(),
            [this]() -> std::optional<ExplorerFocusedValue> {
                // No value stands for no window in front. Flipping `isFocused` notifies nobody, so
                // a test calls `refresh` on the bar afterwards.
                if (!isFocused) return std::nullopt;
                return ExplorerFocusedValue::of(recorder.viewStore(), &recorder);
            },
            std::move(handlers));
    }

    // Shows the window in front with a text field holding the keyboard; false when the window
    // did not become active.
    bool showWithFocusedField() {
        auto* field = new QLineEdit(&window);
        window.setCentralWidget(field);
        window.show();
        window.activateWindow();
        // Activation comes from the window system some time after the request, and keys sent
        // before it could miss the window.
        if (!QTest::qWaitForWindowActive(&window)) return false;
        field->setFocus();
        return true;
    }
};

// A state with a selection, a zoom, a highlighted kind, a recent folder and a disk, so that items
// depending on these have something to act on. The zoom path is set before the layout, which works
// from it. The ampersand in "R&D" is also Qt's mnemonic mark, so a title that shows it unescaped
// would lose it.
Explorer::State richState() {
    Explorer::State state = mapState(mapSampleTree());
    state.select(IndexPath{0, 0, 0});
    state.zoomPath = {0};
    state.layOutMap();
    state.highlightedKind = FileKind::images;
    state.recentFolders = {{URL::fileURL("/home/ada/R&D", true), "R&D"}};
    Volume disk;
    disk.url = URL::fileURL("/media/usb", true);
    disk.name = "USB";
    state.volumes = {disk};
    return state;
}

TEST(ExplorerMenuBar, EveryEnabledItemReachesItsStoreOrItsWindow) {
    MenuFixture menus(richState());
    EXPECT_EQ(menus.helpMenuFillings, 1);
    // The loop works with pointers to entries, so the model is held in a local for as long as it
    // runs.
    const MenuBarModel model = menus.bar->model();
    int triggered = 0;
    for (const MenuEntry* entry : model.allEntries()) {
        if (entry->kind != MenuEntry::Kind::item) continue;
        SCOPED_TRACE(entry->id.toStdString());
        QAction* action = menus.bar->action(entry->id);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(withoutMnemonic(action->text()), withoutMnemonic(entry->title));
        EXPECT_EQ(action->isEnabled(), entry->isEnabled);
        EXPECT_EQ(action->shortcuts(), entry->shortcuts);
        // Both records are emptied before each trigger, so the comparisons below cover everything
        // this one item did, including anything extra.
        menus.recorder.clear();
        menus.shells.clear();
        // Disabled items are triggered too: Qt ignores the call, and both records must stay empty.
        action->trigger();
        if (!entry->isEnabled) {
            EXPECT_TRUE(menus.recorder.sent().empty() && menus.shells.empty());
            continue;
        }
        ++triggered;
        // An entry with a shell command must reach its handler and leave the store alone; another
        // entry must send its one action.
        if (entry->shell) {
            EXPECT_EQ(menus.shells, std::vector{*entry->shell});
            EXPECT_TRUE(menus.recorder.sent().empty());
        } else {
            EXPECT_EQ(menus.recorder.sent(), std::vector{*entry->action});
        }
    }
    // Keeps the test from passing on a model that is empty or almost wholly disabled.
    EXPECT_GT(triggered, 30);
    EXPECT_EQ(menus.windowOpenings, 0); // a window was in front
}

TEST(ExplorerMenuBar, WithoutAWindowInFrontItemsThatNeedNoMapOpenItFirst) {
    MenuFixture menus(richState());
    menus.isFocused = false;
    menus.bar->refresh();
    // These two need a map in front, so they are disabled instead of opening a window.
    EXPECT_FALSE(menus.bar->action("file.scanAgain")->isEnabled());
    EXPECT_FALSE(menus.bar->action("edit.find")->isEnabled());
    for (const char* id : {"file.scanFolder", "file.openScan", "recent.0", "disk.0"}) {
        SCOPED_TRACE(id);
        menus.recorder.clear();
        // The count runs on through the loop, so each item is measured against the value just
        // before its own trigger.
        const int before = menus.windowOpenings;
        menus.bar->action(id)->trigger();
        EXPECT_EQ(menus.windowOpenings, before + 1);
        EXPECT_EQ(menus.recorder.sent().size(), 1u);
    }
}

TEST(ExplorerMenuBar, ChecksFollowTheStateNotTheClick) {
    MenuFixture menus(richState());
    QAction* pastWeek = menus.bar->action("filter.age.1");
    QAction* anyTime = menus.bar->action("filter.age.0");
    ASSERT_TRUE(pastWeek && anyTime);
    // Each section's choices are one radio group; the sizes are another.
    ASSERT_NE(pastWeek->actionGroup(), nullptr);
    EXPECT_TRUE(pastWeek->actionGroup()->isExclusive());
    EXPECT_EQ(anyTime->actionGroup(), pastWeek->actionGroup());
    ASSERT_NE(menus.bar->action("filter.size.0")->actionGroup(), nullptr);
    EXPECT_NE(menus.bar->action("filter.size.0")->actionGroup(), pastWeek->actionGroup());
    EXPECT_EQ(menus.bar->action("filter.showAll")->actionGroup(), nullptr);
    // Qt checks a checkable action by itself when it is triggered. As the state has not changed,
    // the bar has to put the old check back, which the next expectations show.
    pastWeek->trigger();
    EXPECT_EQ(menus.recorder.sentOf<Explorer::AgeFilterChosen>(), std::vector{Explorer::AgeFilterChosen{AgeFilter::pastWeek}});
    EXPECT_FALSE(pastWeek->isChecked()); // the recorder changed nothing
    EXPECT_TRUE(anyTime->isChecked());
    menus.recorder.change([](Explorer::State& s) { s.ageFilter = AgeFilter::pastWeek; });
    EXPECT_TRUE(pastWeek->isChecked());
    EXPECT_FALSE(anyTime->isChecked());
}

// Assistive technology chooses a checkable item by the item's own actions: each reaches the
// store once, as a click does.
TEST(ExplorerMenuBar, CheckableItemsChosenByAssistiveTechnologyActOnce) {
    MenuFixture menus(richState());
    int checked = 0;
    for (const MenuEntry* entry : menus.bar->model().allEntries()) {
        // Entries without a store action are passed over, since the sent list is compared with
        // that action below.
        if (entry->kind != MenuEntry::Kind::item || !entry->isChecked || !entry->isEnabled || !entry->action) continue;
        SCOPED_TRACE(entry->id.toStdString());
        QAction* action = menus.bar->action(entry->id);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isCheckable());
        QMenu* menu = nullptr;
        // An action can be associated with objects other than a menu, such as its group, so the
        // menu is picked out by type.
        for (QObject* owner : action->associatedObjects())
            if (auto* found = qobject_cast<QMenu*>(owner)) menu = found;
        ASSERT_NE(menu, nullptr);
        // A menu's accessible children follow its list of actions, separators included, so the
        // action's index there is the child's index.
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(menu)->child(int(menu->actions().indexOf(action)));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(QAccessible::Name), withoutMnemonic(action->text()));
        ASSERT_NE(item->actionInterface(), nullptr);
        const QStringList offered = item->actionInterface()->actionNames();
        EXPECT_FALSE(offered.isEmpty());
        // An item may offer more than one action name. Clearing inside the loop shows that each
        // name sends the action once, with no second send from a toggle and a trigger together.
        for (const QString& name : offered) {
            menus.recorder.clear();
            item->actionInterface()->doAction(name);
            EXPECT_EQ(menus.recorder.sent(), std::vector{*entry->action}) << name.toStdString();
        }
        ++checked;
    }
    EXPECT_GT(checked, 5);
}

// Where a menu item's mnemonic would clash or be missing, in a menu and the menus below it.
QStringList mnemonicFaults(const QList<QAction*>& actions, const QString& where) {
    QStringList faults;
    std::map<QKeySequence, QString> taken;
    for (QAction* action : actions) {
        if (action->isSeparator() || !action->isVisible() || action->text().isEmpty()) continue;
        const QString shown = withoutMnemonic(action->text());
        const QKeySequence key = QKeySequence::mnemonic(action->text());
        if (key.isEmpty()) faults << where + shown + QStringLiteral(" has no mnemonic");
        else if (const auto clash = taken.find(key); clash != taken.end())
            faults << where + shown + QStringLiteral(" shares ") + key.toString() + QStringLiteral(" with ") + clash->second;
        else taken.emplace(key, shown);
        if (action->menu()) faults << mnemonicFaults(action->menu()->actions(), where + shown + QStringLiteral(" > "));
    }
    return faults;
}

// Each menu and each item has a key of its own, also after titles and lists change.
TEST(ExplorerMenuBar, EveryMenuAndItemHasAMnemonicOfItsOwn) {
    MenuFixture menus(richState());
    // The cases run on one fixture, so their changes add up: the lists grow while the changed
    // titles are still in place.
    const struct {
        const char* name;
        std::function<void(Explorer::State&)> change;
    } cases[] = {
        {"as it starts", [](Explorer::State&) {}},
        {"titles change",
         [](Explorer::State& s) {
             s.isShowingLargestItems.set(true);
             s.comparison = Comparison{*s.root, URL::fileURL("/saved.ormivale", false), std::nullopt};
         }},
        {"lists grow", [](Explorer::State& s) {
             // With "R&D" already listed, four names now begin with R, so the first letter cannot
             // serve them all.
             for (const char* name : {"Reports", "Recordings", "R&D 2"})
                 s.recentFolders.push_back({URL::fileURL(std::string("/home/ada/") + name, true), name});
         }},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        menus.recorder.change(example.change);
        QApplication::processEvents(); // menus made anew are deleted later
        EXPECT_EQ(mnemonicFaults(menus.window.menuBar()->actions(), {}), QStringList{});
    }
}

// F10 opens the first menu with its first item current, and Alt with a menu's mnemonic opens
// that menu, wherever the focus is in the window.
TEST(ExplorerMenuBar, TheKeyboardOpensTheMenus) {
    const struct {
        const char* name;
        QKeySequence key;
        const char* menu;
    } cases[] = {{"F10", QKeySequence(Qt::Key_F10), "app"}, {"Alt+F", QKeySequence(Qt::ALT | Qt::Key_F), "file"},
                 {"Alt+V", QKeySequence(Qt::ALT | Qt::Key_V), "view"}};
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // A new fixture for each key, so no menu or focus is left over from the case before.
        MenuFixture menus(richState());
        ASSERT_TRUE(menus.showWithFocusedField());
        // The key goes to the text field and not to the menu bar, to show that a focused editor
        // does not swallow it.
        QTest::keySequence(menus.window.centralWidget(), example.key);
        QMenu* expected = menus.bar->action(QString::fromUtf8(example.menu))->menu();
        // The popup may open after the key call has returned, so the test waits up to two seconds
        // for it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == expected; }, 2000))
            << "the open menu: " << (QApplication::activePopupWidget() ? "another" : "none");
        if (example.key == QKeySequence(Qt::Key_F10)) {
            ASSERT_FALSE(expected->actions().isEmpty());
            EXPECT_EQ(expected->activeAction(), expected->actions().first());
        }
        expected->close();
        QApplication::processEvents();
    }
}

// Holds the key presses and releases that reach a window, as the accessibility bridge does
// while an assistive technology listens (it asks the bus about each before the window has it),
// and hands them on, in order, when `handOn` is called. Shortcuts are matched before the bridge
// sees a key, so they act first.
class KeysHeldOnTheBus final : public QObject {
public:
    // A filter on the application sees events before their receivers do, whichever object they are
    // meant for.
    KeysHeldOnTheBus() { qApp->installEventFilter(this); }
    // Deletes the events that were never handed on; the list is empty after `handOn`, so nothing
    // is deleted twice.
    ~KeysHeldOnTheBus() override { qDeleteAll(held_); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Events from the window system are spontaneous and posted ones are not. Without this test
        // the filter would catch its own events again when `handOn` posts them.
        if (!event->spontaneous() || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Qt destroys the original once its delivery ends, so a copy is kept, with the native
        // codes and the repeat state.
        held_.push_back(new QKeyEvent(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                                      key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                                      key->isAutoRepeat(), key->count()));
        targets_.push_back(watched);
        return true;
    }

    void handOn() {
        // Posting gives the event to Qt, which deletes it after delivery. If the target has been
        // destroyed meanwhile, its pointer is null and the event is deleted here.
        for (size_t index = 0; index < held_.size(); ++index)
            if (targets_[index]) QCoreApplication::postEvent(targets_[index], held_[index]);
            else delete held_[index];
        held_.clear();
        targets_.clear();
        QApplication::processEvents();
    }

private:
    std::vector<QKeyEvent*> held_;
    // Runs parallel to `held_`: the same index gives an event and its receiver. The guarded
    // pointers turn null when a receiver is destroyed.
    std::vector<QPointer<QObject>> targets_;
};

// A quick Alt+F while a screen reader listens: the chord's shortcut opens File before the
// chord's own Alt press reaches the window, and that late press must not close the menu. A new
// press of Alt still closes it, as Alt leaves the menus.
TEST(ExplorerMenuBar, AQuickAltChordKeepsItsMenuOpenWhenItsKeysArriveLate) {
    MenuFixture menus(richState());
    ASSERT_TRUE(menus.showWithFocusedField());
    QMenu* file = menus.bar->action("file")->menu();
    // Keys sent to the native window take the window system's route, where shortcuts are matched
    // first and events count as spontaneous. The handle is there because the window has been
    // shown.
    QWindow* window = menus.window.windowHandle();
    KeysHeldOnTheBus bus;

    // QTest adds the press of Alt before F and its release after F, so the filter gets the
    // modifier's own events to hold.
    QTest::keyPress(window, Qt::Key_F, Qt::AltModifier);
    QTest::keyRelease(window, Qt::Key_F, Qt::AltModifier);
    // The menu must be open before the held keys are handed on, or their late arrival would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == file; }, 2000));
    bus.handOn();
    EXPECT_EQ(QApplication::activePopupWidget(), file) << "the chord's own Alt closed the menu it opened";

    QTest::keyPress(window, Qt::Key_Alt);
    QTest::keyRelease(window, Qt::Key_Alt);
    // The filter is still in place and holds this press of Alt as well, so it has to be handed on
    // too.
    bus.handOn();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }, 2000))
        << "a new press of Alt left the menu open";
    menus.window.close();
}

TEST(ExplorerMenuBar, ListsAndTitlesFollowTheStore) {
    MenuFixture menus(richState());
    QAction* recent = menus.bar->action("file.openRecent");
    ASSERT_TRUE(recent && recent->menu());
    EXPECT_EQ(withoutMnemonic(recent->menu()->actions().first()->text()), "R&D");
    menus.recorder.change([](Explorer::State& s) {
        s.recentFolders.push_back({URL::fileURL("/srv", true), "srv"});
        s.comparison = Comparison{*s.root, URL::fileURL("/saved.ormivale", false), std::nullopt};
    });
    // Items are looked up by id again after each change, because a changed list may have its
    // actions made anew. The folder added at the end gets index 1.
    ASSERT_NE(menus.bar->action("recent.1"), nullptr);
    EXPECT_EQ(withoutMnemonic(menus.bar->action("recent.1")->text()), "srv");
    EXPECT_EQ(withoutMnemonic(menus.bar->action("file.compare")->text()), "Stop Comparing");
    menus.recorder.change([](Explorer::State& s) { s.recentFolders.clear(); });
    // With no recent folders the parent item stays but is disabled, and the id of the former entry
    // leads to no action.
    EXPECT_FALSE(menus.bar->action("file.openRecent")->isEnabled());
    EXPECT_EQ(menus.bar->action("recent.0"), nullptr);
}

TEST(ExplorerMenuBar, ScanAgainsKeysAreInertWhileAScanRuns) {
    MenuFixture menus(richState());
    menus.recorder.change([](Explorer::State& s) { s.scanningFolder = URL::fileURL("/data", true); });
    menus.window.resize(400, 300);
    menus.window.show();
    menus.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&menus.window));
    QTest::keyClick(&menus.window, Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(&menus.window, Qt::Key_F5);
    EXPECT_TRUE(menus.recorder.sentOf<Explorer::ScanAgainButtonTapped>().empty());

    // The same keys in the same window now act, once for Ctrl+R and once for F5. This shows that
    // the silence above came from the running scan and not from keys that missed the window.
    menus.recorder.change([](Explorer::State& s) { s.scanningFolder.reset(); });
    QTest::keyClick(&menus.window, Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(&menus.window, Qt::Key_F5);
    EXPECT_EQ(menus.recorder.sentOf<Explorer::ScanAgainButtonTapped>().size(), 2u);
    menus.window.close();
}

} // namespace
} // namespace ormivale
