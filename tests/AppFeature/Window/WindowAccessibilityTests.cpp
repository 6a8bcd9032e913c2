// The window as assistive technology reads it: the accessibility tree Qt hands to AT-SPI, with the
#include "AppFeature/Text/MenuMnemonics.hpp"
// names, roles, descriptions and actions a screen reader speaks and offers.

#include "AppFeature/DiskSpace/HiddenSpaceDetail.hpp"
#include "AppFeature/Explorer/KeptScanChanges.hpp"
#include "AppFeature/Help/HelpSharedValues.hpp"
#include "AppFeature/Help/HelpView.hpp"
#include "AppFeature/Map/MapViewFixtures.hpp"
#include "AppFeature/Map/PathBar.hpp"
#include "AppFeature/Map/TreemapView.hpp"
#include "AppFeature/Panels/MapLegend.hpp"
#include "AppFeature/Portrait/PortraitFixtures.hpp"
#include "AppFeature/Settings/SettingsView.hpp"
#include "AppFeature/Support/ExplorerRecorder.hpp"
#include "AppFeature/Support/HelpFixtures.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "AppFeature/Window/AboutDialog.hpp"
#include "AppFeature/Window/ExplorerWindow.hpp"
#include "AppFeature/Window/Popover.hpp"
#include "AppFeature/Window/PreviewContent.hpp"
#include "AppFeature/Window/PreviewWindow.hpp"
#include "AppFeature/Window/StatusBar.hpp"
#include "AppFeature/Window/StatusBarModel.hpp"
#include "AppFeature/Window/WelcomeView.hpp"
#include "AppFeature/Window/WindowFixtures.hpp"
#include "Architecture/Shared/SharedStorage.hpp"
#include "OrmivaleCore/DiskSpace/HiddenSpace.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDockWidget>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitterHandle>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace ormivale {
namespace {

using testing::ExplorerRecorder;

// What one accessible node said at the moment it was read. It holds values and no pointer into the
// tree, so a test can go on using it after the widgets behind it have changed or gone.
struct Node {
    QString name;
    QString description;
    QAccessible::Role role = QAccessible::NoRole;
    QStringList actions;
};

Node readNode(QAccessibleInterface* node) {
    Node result{node->text(QAccessible::Name), node->text(QAccessible::Description), node->role(), {}};
    // Plain texts often have no action interface. Their list of actions then stays empty, which is
    // what the tests compare with when they expect something that can't be pressed.
    if (auto* actions = node->actionInterface()) result.actions = actions->actionNames();
    return result;
}

// Every interface under `root`, depth first, as a screen reader walks it.
void walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit, int depth = 0) {
    // The root is at depth 0, so at most 21 levels are visited. The limit ends the walk even if a
    // node should name one of its ancestors as a child. A null root or child is passed over, so
    // callers may hand in the result of a query unchecked.
    if (!root || depth > 20) return;
    visit(root);
    for (int index = 0; index < root->childCount(); ++index) walk(root->child(index), visit, depth + 1);
}

// Gives the first match in the order of walk(), a parent before its children, or null if nothing
// matches. The walk has no way to stop early: it goes on to the end, but `matches` is no longer
// called once something is found. Invisible nodes are offered too, so a caller that wants what
// shows has to test state().invisible itself.
QAccessibleInterface* find(QWidget& top, const std::function<bool(QAccessibleInterface*)>& matches) {
    QAccessibleInterface* found = nullptr;
    walk(QAccessible::queryAccessibleInterface(&top), [&](QAccessibleInterface* node) {
        if (!found && matches(node)) found = node;
    });
    return found;
}

std::vector<Node> childrenOf(QAccessibleInterface* parent) {
    std::vector<Node> children;
    // The test of `parent` in the loop's condition makes a null parent give an empty list, so the
    // callers' checks of the size fail with a message where a crash would say nothing.
    for (int index = 0; parent && index < parent->childCount(); ++index) children.push_back(readNode(parent->child(index)));
    return children;
}

// Each window as a screen reader walks it: every node it can reach, checked against what a person
// listening would be told. A node that takes the focus has a name; no name is only blanks; no role
// claims what the node is not (a line that reads as a frame, a text that reads as a pane, a choice
// of one that reads as check boxes, a window that reads as a pane).
QString describeNode(QAccessibleInterface* node) {
    // Items that are no widgets of their own, such as one drawn inside a bigger widget, have no
    // QObject to name a class; they are shown as "item". A button Done would read: QPushButton
    // "Done" (role 43), the role being the number of Qt's enumeration.
    return QStringLiteral("%1 \"%2\" (role %3)")
        .arg(node->object() ? QString::fromLatin1(node->object()->metaObject()->className()) : QStringLiteral("item"),
             node->text(QAccessible::Name))
        .arg(int(node->role()));
}

bool isSeparatorWidget(const QObject* object) {
    if (const auto* line = qobject_cast<const QFrame*>(object))
        if (line->frameShape() == QFrame::HLine || line->frameShape() == QFrame::VLine) return true;
    // The separator of a tool bar is a private class of Qt without a public header, so it is asked
    // for by its class name. qobject_cast takes null and answers null, but inherits() is a member
    // call, hence the check of `object` before it.
    return qobject_cast<const QSplitterHandle*>(object) || (object && object->inherits("QToolBarSeparator"));
}

bool isExclusiveChoice(const QObject* object) {
    const auto* button = qobject_cast<const QAbstractButton*>(object);
    // Being in an exclusive group is not enough: a button that can't be checked offers no choice,
    // only an action, and may rightly read as a plain button. A null object, as items without a
    // widget have, ends here too.
    if (!button || !button->isCheckable()) return false;
    return button->autoExclusive() || (button->group() && button->group()->exclusive());
}

// What the node would tell a listener wrongly; empty when nothing.
QStringList faultsOf(QAccessibleInterface* node, bool isTop) {
    // The checks are independent and add up, so one node can have several faults: a button without
    // a name that takes the focus is reported both for the focus and for being a control. The
    // caller says with `isTop` whether the node is the window itself, for which other roles are
    // right than for what is inside it.
    QStringList faults;
    const QString name = node->text(QAccessible::Name);
    const QAccessible::Role role = node->role();
    const QAccessible::State state = node->state();
    const QObject* object = node->object();
    if (role == QAccessible::NoRole) faults << QStringLiteral("has no role (reads as unknown)");
    // An empty name and a name of blanks are told apart here. The first is allowed for things that
    // only hold others, while the second would make a screen reader stop for nothing, whatever the
    // node is.
    if (!name.isEmpty() && name.trimmed().isEmpty()) faults << QStringLiteral("is named only by blanks");
    if (state.focusable && name.trimmed().isEmpty()) faults << QStringLiteral("takes the focus without a name");
    static const QAccessible::Role controls[] = {QAccessible::Button, QAccessible::CheckBox, QAccessible::RadioButton,
                                                 QAccessible::ButtonMenu, QAccessible::ButtonDropDown,
                                                 QAccessible::MenuItem, QAccessible::ComboBox, QAccessible::EditableText};
    // This also catches controls that don't take the focus, such as tool buttons reached only by
    // the pointer: the check of state.focusable passes them by, yet a screen reader still comes
    // across them.
    if (std::find(std::begin(controls), std::end(controls), role) != std::end(controls) && name.trimmed().isEmpty())
        faults << QStringLiteral("is a control without a name");
    if (role == QAccessible::ProgressBar && name.trimmed().isEmpty()) faults << QStringLiteral("is a progress bar without a name");
    // Three roles pass for the top: a plain window, a dialog and an alert. The next check is the
    // reverse for the inside, where a Border role is the mark of a frame that was left to read as
    // something of its own.
    if (isTop && role != QAccessible::Window && role != QAccessible::Dialog && role != QAccessible::AlertMessage)
        faults << QStringLiteral("is a window that does not read as one");
    if (!isTop && role == QAccessible::Border) faults << QStringLiteral("reads as a frame");
    if (isSeparatorWidget(object) && role != QAccessible::Separator) faults << QStringLiteral("is a line that is no separator");
    // A pane holds other things: one that holds nothing but says a text is a label.
    if (role == QAccessible::Client && node->childCount() == 0 && !name.trimmed().isEmpty())
        faults << QStringLiteral("is a text that reads as a pane");
    if (isExclusiveChoice(object)) {
        if (role != QAccessible::RadioButton) faults << QStringLiteral("is a choice of one that is no radio button");
        // A missing action interface counts as no actions, so a choice that offers nothing at all
        // gets this fault rather than ending the test with a null pointer.
        const QStringList actions = node->actionInterface() ? node->actionInterface()->actionNames() : QStringList();
        if (!actions.contains(QAccessibleActionInterface::setFocusAction()))
            faults << QStringLiteral("is a choice that cannot take the focus");
    }
    return faults;
}

// The faults of every node that shows, from the window down, as a screen reader reaches them:
// through the children each node names.
QStringList accessibilityFaults(QWidget& window) {
    QStringList faults;
    // Nodes still to visit, each with the path that led to it, so that a fault can say where it is
    // and not just what it is. The vector is used as a stack, which avoids recursion and lets the
    // path be carried along with the node.
    std::vector<std::pair<QAccessibleInterface*, QString>> pending{{QAccessible::queryAccessibleInterface(&window), QString()}};
    bool isTop = true;
    while (!pending.empty()) {
        // The pair is copied out before pop_back(), which destroys the element; a reference to it
        // would dangle in the lines below.
        auto [node, path] = pending.back();
        pending.pop_back();
        // An invisible node is left out with all that is under it. This holds for the window as
        // well: for one that isn't shown, or has no interface, the result is empty and looks like
        // success. Callers therefore show their window and let the events run first.
        if (!node || node->state().invisible) continue;
        const QString here = path + QStringLiteral(" / ") + describeNode(node);
        for (const QString& fault : faultsOf(node, isTop)) faults << here + QStringLiteral(": ") + fault;
        isTop = false;
        // The children are pushed from the last to the first, so that the first is taken off the
        // stack next. The faults thus come in reading order, depth first, as walk() would visit
        // the nodes.
        for (int index = node->childCount() - 1; index >= 0; --index) pending.emplace_back(node->child(index), here);
    }
    return faults;
}

// Tests compare this text with an empty string. When they fail, the message then prints every
// fault on a line of its own, with its path, instead of just a count or a false.
QString joined(const QStringList& faults) { return faults.join(QLatin1Char('\n')); }

// Holds one main window on a recorded store. A test builds a state with the static helpers, opens
// it, acts on the window through widgets or accessible actions, and then looks at what the
// recorder was sent or at what the tree says. A test may call open() again to go on with another
// state; the new window takes the place of the old.
class WindowAccessibility : public ::testing::Test {
protected:
    void open(Explorer::State state) {
        recorder = std::make_unique<ExplorerRecorder>(std::move(state));
        window = std::make_unique<ExplorerWindow>(recorder->viewStore(), ExplorerWindow::Services{[](const URL&) { return true; }, [] {}},
                                                  ExplorerWindowParts::standard());
        window->resize(1040, 680);
        window->setPalette(testing::testPalette(Appearance::light));
        window->show();
        // Showing a window posts events for layout and polish. They are run here, so that callers
        // find geometry and visibility settled as soon as open() returns.
        QApplication::processEvents();
    }

    // Projects with a folder Ormivale couldn't read, the list of such folders open.
    static Explorer::State unreadableFoldersShown() {
        testing::Item locked = testing::folder("Locked", {});
        // The flag is set on the item before the tree is made from it. The tree then has exactly
        // one unreadable folder, which is the number the status bar's text is expected to give:
        // "Ormivale couldn’t read 1 folder".
        locked.isUnreadable = true;
        Explorer::State state = testing::mapState(
            testing::makeTree("/home/ada/Projects", testing::folder("Projects", {testing::file("build.tar", 3'000'000), locked})),
            Size{700, 460});
        state.hasFullDiskAccess = true;
        state.destination = ExplorerDestination::State::unreadableFolders();
        return state;
    }

    // A whole disk whose used space the map does not all show, the panel of that space open:
    // still reading, or read (blocks the file system keeps back).
    static Explorer::State hiddenSpaceShown(bool isRead) {
        const FileNode disk = testing::makeTree("/media/disk", testing::folder("disk", {testing::file("c.iso", 20'000'000)}));
        Explorer::State state = testing::mapState(disk, Size{700, 460});
        // The numbers fit together: of 100 MB, 70 MB are available, so 30 MB are used, and the map
        // shows 20 MB of them in c.iso. That leaves the 10 MB the panel's heading names. Of these
        // 4.7 MB are reserved, so 5.3 MB remain as what's left.
        Volume volume = testing::volumeNamed("disk", 100'000'000, 70'000'000, "/media/disk");
        state.volumes = {volume};
        // The volume and its URL are in the state before unmappedSize() is asked for the panel. An
        // absent answer becomes 0 here and would show up as a wrong heading in the tests.
        state.scannedVolumeURL = volume.url;
        HiddenSpaceDetail::State panel(disk, state.unmappedSize().value_or(0), volume);
        HiddenSpace answer;
        answer.reservedSize = 4'700'000;
        // Without this call the panel stays in the state it has while the answer is awaited, which
        // one of the cases of the window's tree looks at.
        if (isRead) panel.read(answer, URL::fileURL("/home/ada", true));
        state.destination = ExplorerDestination::State::hiddenSpace(panel);
        return state;
    }

    // hero.png locked, what deleting it frees measured and shown.
    static Explorer::State spaceBackShown() {
        Explorer::State state = zoomedState();
        SpaceBack measured;
        measured.allocatedSize = 1'500'000;
        measured.freedSize = 200'000; // the rest is shared with other files
        // The subject is read from the state and dereferenced unchecked, which relies on the
        // selection that zoomedState() makes. Storing the subject with the measurement ties the
        // numbers to that selection. The text shown is made from freedSize, hence "Deleting frees
        // 200 KB" and not 1.5 MB.
        state.spaceBack = MeasuredSpaceBack{*state.spaceBackSubject(), measured};
        state.isShowingSpaceBack = true;
        return state;
    }

    // The state opens a panel as `shown` has it when the person presses its button, and closes it
    // when the person closes it.
    void presentPanelsAsTheStateWould(const Explorer::State& shown) {
        // The state is captured by value, because the recorder keeps the reaction after this
        // method has returned. It returns true for the actions it answers and false for those it
        // leaves alone.
        recorder->setReaction([shown](Explorer::State& s, const Explorer::Action& action) {
            if (std::holds_alternative<Explorer::UnreadableFoldersButtonTapped>(action) ||
                std::holds_alternative<Explorer::HiddenSpaceButtonTapped>(action)) {
                s.destination = shown.destination;
            } else if (const auto* unreadable = std::get_if<Explorer::UnreadableFoldersPresentationChanged>(&action)) {
                // Only the closing is answered here. The panel is opened by the button's own
                // action above, so a report that it is now presented needs no change of the state.
                if (unreadable->isPresented) return false;
                s.destination = std::nullopt;
            } else if (const auto* spaceBack = std::get_if<Explorer::SpaceBackPresentationChanged>(&action)) {
                s.isShowingSpaceBack = spaceBack->isPresented;
            } else if (std::holds_alternative<Explorer::Destination>(action)) {
                s.destination = std::nullopt;
            } else {
                return false;
            }
            return true;
        });
    }

    // Opens the window with the state's panel closed, and then, the window active, the panel, as a
    // person would: a popup shown before its window is active closes as the window becomes active.
    void openWithPanel(const Explorer::State& state) {
        // Both ways a panel can be shown are switched off in the copy: the destination, used by
        // two of the panels, and the flag for the space given back. Both are then set again from
        // the untouched original, so one method serves all three panels.
        Explorer::State closed = state;
        closed.destination = std::nullopt;
        closed.isShowingSpaceBack = false;
        open(std::move(closed));
        window->activateWindow();
        // ASSERT_TRUE returns from the function it stands in, so this method has to be void. The
        // wait is needed because the platform activates a window some time after it was asked to.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        recorder->change([&](Explorer::State& s) {
            s.destination = state.destination;
            s.isShowingSpaceBack = state.isShowingSpaceBack;
        });
        QApplication::processEvents();
    }

    // The status bar's panel that shows, if one does.
    Popover* shownPanel() const {
        // Popovers that are closed may still be children of the window, so existing isn't enough
        // and visibility decides. With nothing open the result is null, which tests use to check
        // that a panel has closed.
        for (Popover* panel : window->findChildren<Popover*>())
            if (panel->isVisible()) return panel;
        return nullptr;
    }

    // Projects zoomed into site/, with the largest files listed and hero.png selected.
    static Explorer::State zoomedState() {
        Explorer::State state = testing::mapState(testing::projectsTree(), Size{700, 460});
        // Index paths count from the root: {1} is site/, {1, 0} is hero.png and {1, 1} is
        // index.html. The zoom is set before the map is laid out and the list is switched on
        // before it is filled, since both methods work from the state as it stands when they are
        // called.
        state.zoomPath = {1};
        state.layOutMap();
        state.isShowingLargestItems.set(true);
        state.listLargestItems();
        state.select(IndexPath{1, 0});
        // The lock is set after the selection is made. Tests that press Return, open the Trash
        // question or measure the space given back rely on hero.png being selected here.
        state.isSelectionLocked = true;
        return state;
    }

    // The legend of kinds (a legend is no QObject of its own type: found by its C++ type).
    MapLegend* kindLegend() const {
        for (QWidget* widget : window->findChildren<QWidget*>())
            if (auto* legend = dynamic_cast<MapLegend*>(widget); legend && !legend->kindChips().empty()) return legend;
        return nullptr;
    }

    // Presents a disk portrait of the fixture's subject afresh; the sheet that shows it.
    QDialog* presentPortraitSheet() {
        recorder->change([](Explorer::State& s) {
            s.destination = ExplorerDestination::State::portrait(testing::portraitFixtureSubject(true));
        });
        QApplication::processEvents();
        // Dialogs shown earlier can remain as hidden children, so the visible one is looked for.
        // Null means that nothing opened, and the tests assert on it.
        QDialog* shown = nullptr;
        for (QDialog* dialog : window->findChildren<QDialog*>())
            if (dialog->isVisible()) shown = dialog;
        return shown;
    }

    // The order of these two matters: members are destroyed from the last to the first, so at the
    // end of a test the window goes before the recorder whose store it was built on.
    std::unique_ptr<ExplorerRecorder> recorder;
    std::unique_ptr<ExplorerWindow> window;
};

TEST_F(WindowAccessibility, TheMapAndTheListReadEachItemsNameSizeAndKind) {
    open(zoomedState());
    QAccessibleInterface* map = QAccessible::queryAccessibleInterface(window->treemap());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->role(), QAccessible::Canvas);
    EXPECT_EQ(map->text(QAccessible::Name), QStringLiteral("Map of site"));
    const std::vector<Node> items = childrenOf(map);
    // The size is asserted before the elements are read, as an index past the end would be
    // undefined. More than two items are allowed on the map, while the list below must have
    // exactly the two files of site/.
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].name, QStringLiteral("hero.png"));
    EXPECT_EQ(items[0].role, QAccessible::ListItem);
    // The description goes on after the size, so just its start is compared. The size comes first
    // because it is what a listener wants to hear before anything else about the item.
    EXPECT_TRUE(items[0].description.startsWith(QStringLiteral("1.5 MB, "))) << items[0].description.toStdString();
    EXPECT_TRUE(items[0].actions.contains(QAccessibleActionInterface::pressAction()));
    EXPECT_EQ(items[1].name, QStringLiteral("index.html"));
    EXPECT_TRUE(items[1].description.startsWith(QStringLiteral("90 KB, "))) << items[1].description.toStdString();

    QAccessibleInterface* list = find(*window, [](QAccessibleInterface* node) {
        return node->role() == QAccessible::List && node->text(QAccessible::Name) == QStringLiteral("Largest files");
    });
    ASSERT_NE(list, nullptr);
    const std::vector<Node> rows = childrenOf(list);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].role, QAccessible::ListItem);
    EXPECT_TRUE(rows[0].name.startsWith(QStringLiteral("hero.png"))) << rows[0].name.toStdString();
    EXPECT_TRUE(rows[0].description.contains(QStringLiteral("1.5 MB"))) << rows[0].description.toStdString();
    EXPECT_TRUE(rows[1].description.contains(QStringLiteral("90 KB"))) << rows[1].description.toStdString();
}

TEST_F(WindowAccessibility, TheStatusBarIsOneAndItsDotsAreNotRead) {
    open(zoomedState());
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(window->statusBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::StatusBar);
    QStringList spoken;
    walk(bar, [&](QAccessibleInterface* node) {
        // Hidden parts of the bar stay in the tree, with the texts they last had. A screen reader
        // passes them over, so they mustn't count as spoken here either.
        if (!node->state().invisible) spoken << node->text(QAccessible::Name);
    });
    // The separator is neither of the two characters looked for below. Joining with "|" would make
    // the test find its own separator.
    const QString all = spoken.join(QStringLiteral(" / "));
    EXPECT_TRUE(spoken.contains(QStringLiteral("hero.png"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("1.5 MB, "))) << all.toStdString();
    // The check is made on the joined text and not on whole names, so it also finds a dot that
    // stands inside a longer name.
    for (const QString& drawn : {QStringLiteral("·"), QStringLiteral("|")})
        EXPECT_FALSE(all.contains(drawn)) << all.toStdString();
}

TEST_F(WindowAccessibility, TheSearchFieldsClearButtonIsNamed) {
    open(zoomedState());
    auto* search = window->findChild<QLineEdit*>(QStringLiteral("searchField"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(testing::fieldButtonNames(*search), QStringList{QStringLiteral("Clear")});
}

TEST_F(WindowAccessibility, ALargestFilesRowOpensSelectsAndOffersItsMenu) {
    open(zoomedState());
    QAccessibleInterface* list = find(*window, [](QAccessibleInterface* node) {
        return node->role() == QAccessible::List && node->text(QAccessible::Name) == QStringLiteral("Largest files");
    });
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 2);
    // Row 0 is hero.png, which is selected already. Row 1, index.html, is used so that an action
    // which wrongly fell back on the selection would send another path and be noticed.
    QAccessibleActionInterface* row = list->child(1)->actionInterface();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(),
                                               QAccessibleActionInterface::setFocusAction(),
                                               QAccessibleActionInterface::showMenuAction()}));
    const IndexPath indexHtml{1, 1};
    // Focusing a row and pressing it send different actions: the first selects the file, the
    // second opens it. Comparing with a list of one element also proves that each was sent once.
    row->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_EQ(recorder->sentOf<Explorer::LargestItemSelected>(), std::vector{Explorer::LargestItemSelected{indexHtml}});
    row->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(recorder->sentOf<Explorer::LargestItemActivated>(), std::vector{Explorer::LargestItemActivated{indexHtml}});

    // The shortcut menu opens once the caller has its answer; its items act on that row.
    row->doAction(QAccessibleActionInterface::showMenuAction());
    // Nothing may be open yet: a menu that ran its own event loop inside doAction() would keep the
    // caller, a screen reader waiting for an answer, until the menu closed.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QStringList titles;
    // The timer fires within processEvents() below, where the menu opens as well. It is a QMenu
    // that holds the keyboard, so it has to be read and closed from inside the event loop. If no
    // menu is up, `titles` stays empty and the check of its size fails.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QAction* copy = nullptr;
            for (QAction* action : menu->actions())
                if (!action->isSeparator()) {
                    // Mnemonic marks are taken off, as they may stand before or inside the word
                    // and would hide the "Copy" at the start of a title. Separators have no title
                    // and would be counted as empty ones.
                    titles << withoutMnemonic(action->text());
                    if (titles.last().startsWith(QStringLiteral("Copy"))) copy = action;
                }
            // The item is triggered while the menu is still open, as a person's choice would be.
            // The action sent must name the row the menu was asked for, {1, 1}, and not the
            // selected {1, 0}.
            if (copy) copy->trigger();
            menu->close();
        }
    });
    QApplication::processEvents();
    EXPECT_GE(titles.size(), 3) << titles.join(u'|').toStdString();
    const auto chosen = recorder->sentOf<Explorer::LargestItemMenuItemChosen>();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], (Explorer::LargestItemMenuItemChosen{Explorer::Command::copyPath, indexHtml}));
}

TEST_F(WindowAccessibility, ThePathBarsEarlierFoldersAreButtonsThatZoomOut) {
    open(zoomedState());
    auto* pathBar = window->findChild<PathBar*>();
    ASSERT_NE(pathBar, nullptr);
    std::vector<Node> segments;
    walk(QAccessible::queryAccessibleInterface(pathBar), [&](QAccessibleInterface* node) {
        const QString name = node->text(QAccessible::Name);
        // The path bar may hold hidden controls and separators beside its folders. Filtering by
        // name and visibility leaves the two folders in the order they are read, the root first.
        if ((name == QStringLiteral("Projects") || name == QStringLiteral("site")) && !node->state().invisible)
            segments.push_back(readNode(node));
    });
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].name, QStringLiteral("Projects"));
    EXPECT_EQ(segments[0].role, QAccessible::Button);
    EXPECT_TRUE(segments[0].actions.contains(QAccessibleActionInterface::pressAction()));
    EXPECT_EQ(segments[1].name, QStringLiteral("site"));
    // The last folder is where the map already is, so there is nothing to press: it is told apart
    // by its description and has no action at all.
    EXPECT_EQ(segments[1].description, QStringLiteral("Current folder"));
    EXPECT_TRUE(segments[1].actions.isEmpty());

    auto* root = pathBar->findChild<QAbstractButton*>();
    ASSERT_NE(root, nullptr);
    // The action goes through the accessibility interface and not through click(), so that the
    // path from assistive technology to the store is what is tested. The 0 expected below is the
    // root's place in the bar: Projects is 0, site would be 1.
    QAccessible::queryAccessibleInterface(root)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(recorder->sentOf<Explorer::PathBarFolderTapped>(), std::vector{Explorer::PathBarFolderTapped{0}});
}

TEST_F(WindowAccessibility, OnlyTheKindChipsAreButtons) {
    // Kinds: a chip per kind highlights it; the key of smaller items only explains.
    open(zoomedState());
    // Reads the window member at the time of the call, so it works for the second window opened
    // below as well. A name that isn't found gives an empty Node, whose actions are empty too; it
    // is the check of the role that tells a missing text from a plain one.
    const auto roleOf = [&](const QString& name) {
        QAccessibleInterface* node = find(*window, [&](QAccessibleInterface* n) { return n->text(QAccessible::Name) == name; });
        return node ? readNode(node) : Node{};
    };
    EXPECT_TRUE(roleOf(QStringLiteral("Images")).actions.contains(QAccessibleActionInterface::pressAction()));
    const Node smaller = roleOf(QStringLiteral("Smaller items"));
    EXPECT_EQ(smaller.role, QAccessible::StaticText);
    EXPECT_TRUE(smaller.actions.isEmpty());

    // Changes: the steps only explain the colours.
    Explorer::State comparing = zoomedState();
    const FileNode older = testing::projectsTree();
    // The older tree has the same content as the current one, so nothing has changed between them.
    // That is enough, since the legend explains its steps whether or not an item has such a
    // colour.
    comparing.comparison = Comparison{older, URL::fileURL("/scans/Projects.ormivale"),
                                      KeptScanChanges::comparing(older, *comparing.root, true).changes};
    open(std::move(comparing));
    const Node step = roleOf(QStringLiteral("Grew 1 GB or more"));
    EXPECT_EQ(step.role, QAccessible::StaticText);
    EXPECT_TRUE(step.actions.isEmpty());
}

// Assistive technology toggles the toolbar's Largest Files by the button's own action, which
// clicks nothing: the panel opens and closes, each toggle asks once, and the check the window
// shows from the state is never sent back.
TEST_F(WindowAccessibility, LargestFilesToggledByAssistiveTechnologyShowsThePanel) {
    Explorer::State state = zoomedState();
    // Starts with the panel closed, whatever zoomedState() chose, so that the first toggle opens
    // it and the second closes it.
    state.isShowingLargestItems.set(false);
    open(std::move(state));
    // Puts what the button asks for into the state, as the recorder by itself only notes it.
    // Without this the state would keep the panel closed, and the check of the button and the
    // panel below could not follow the toggle.
    recorder->setReaction([](Explorer::State& s, const Explorer::Action& action) {
        const auto* shown = std::get_if<Explorer::LargestItemsPresentationChanged>(&action);
        if (shown) s.isShowingLargestItems.set(shown->isPresented);
        return shown != nullptr;
    });
    QToolButton* largest = window->toolbarButton(QStringLiteral("Largest Files"));
    ASSERT_NE(largest, nullptr);
    auto* panel = window->findChild<QDockWidget*>();
    ASSERT_NE(panel, nullptr);
    QAccessibleActionInterface* toggle = QAccessible::queryAccessibleInterface(largest)->actionInterface();
    ASSERT_NE(toggle, nullptr);
    ASSERT_TRUE(toggle->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        // Cleared in each round, so that the comparison below with a single element proves that
        // one toggle asks once, and not that some earlier round did.
        recorder->clear();
        toggle->doAction(QAccessibleActionInterface::toggleAction());
        QApplication::processEvents();
        EXPECT_EQ(recorder->sentOf<Explorer::LargestItemsPresentationChanged>(),
                  std::vector<Explorer::LargestItemsPresentationChanged>{{shown}});
        EXPECT_EQ(largest->isChecked(), shown);
        EXPECT_EQ(panel->isVisible(), shown);
    }
    recorder->clear();
    // The other direction: the state changes without the button being used. Setting the button's
    // check makes Qt emit its toggled signal, and if that were sent on as an action, the window
    // would answer its own update.
    recorder->change([](Explorer::State& s) { s.isShowingLargestItems.set(true); });
    QApplication::processEvents();
    EXPECT_TRUE(largest->isChecked());
    EXPECT_TRUE(recorder->sentOf<Explorer::LargestItemsPresentationChanged>().empty());
}

// The filter menu opens from the toolbar by its button's Show Menu, as a child of the button
// where a screen reader finds it while it shows, and the item the arrows reach has the focus.
TEST_F(WindowAccessibility, TheFilterMenuShowsAsTheFilterButtonsChild) {
    open(zoomedState());
    QAccessibleInterface* button = find(*window, [](QAccessibleInterface* node) {
        return node->text(QAccessible::Name) == QStringLiteral("Filter");
    });
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::ButtonMenu);
    ASSERT_NE(button->actionInterface(), nullptr);
    EXPECT_EQ(button->actionInterface()->actionNames(),
              (QStringList{QAccessibleActionInterface::showMenuAction(), QAccessibleActionInterface::setFocusAction()}));

    bool wasRead = false;
    QString focused;
    // The menu is looked for again and again from a timer, since it may open within doAction() or
    // some time after it, and while it is open its own event loop may be the one that runs. A
    // timer is served in both cases.
    QTimer inspect;
    inspect.setInterval(10);
    QObject::connect(&inspect, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        // Stopped before anything else, so the inspection happens once. A stopped timer is also
        // what the wait below takes as the sign that the menu was seen.
        inspect.stop();
        QAccessibleInterface* shown = button->childCount() == 1 ? button->child(0) : nullptr;
        // (Its own parent is the application, as for every menu Qt pops up from a button.)
        wasRead = shown && shown->object() == menu && !shown->state().invisible && button->indexOfChild(shown) == 0;
        // A menu opened from a button has no current item at first. Down moves to the first one,
        // which then has to report the focus, so that a screen reader speaks it.
        QTest::keyClick(menu, Qt::Key_Down);
        for (int index = 0; shown && index < shown->childCount(); ++index)
            if (shown->child(index)->state().focused) focused = shown->child(index)->text(QAccessible::Name);
        // The menu has to be closed here: left open, it would keep the keyboard, and a doAction()
        // that waits for it would not return.
        menu->close();
    });
    inspect.start();
    button->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !inspect.isActive(); }, 5000)) << "the menu did not open";
    EXPECT_TRUE(wasRead) << "the open menu is not the button's child";
    EXPECT_EQ(focused, QStringLiteral("Any Size"));
}

// Each panel of the status bar is a dialog a screen reader finds under the button that opened it,
// named by its heading and described by the text under it; the focus goes into it (to its first
// row, so that even a panel without buttons can be read), Tab reaches every row, and Escape closes
// it and gives the focus back to the button.
TEST_F(WindowAccessibility, TheStatusBarsPanelsAreDialogsUnderTheirButtons) {
    const struct {
        const char* name;
        Explorer::State state;
        QString button;
        QString heading;
        QStringList stops; // where Tab stops in it, from the first
    } cases[] = {
        {"the folders it couldn't read", unreadableFoldersShown(), QStringLiteral("Ormivale couldn’t read 1 folder"),
         QStringLiteral("Ormivale couldn’t read 1 folder"),
         {QStringLiteral("Folders Ormivale couldn’t read"), QStringLiteral("Scan Again")}},
        {"the space not in the map", hiddenSpaceShown(true), QStringLiteral("Not in this map: 10 MB"),
         QStringLiteral("Not in this map: 10 MB"),
         {QStringLiteral("What’s left, 5.3 MB"), QStringLiteral("Reserved for the system, 4.7 MB")}},
        {"what deleting frees", spaceBackShown(), QStringLiteral("Deleting frees 200 KB"),
         QStringLiteral("Deleting frees 200 KB"), {}},
    };
    const auto nameOf = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name); };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // The panel is closed in the state the window starts with, and the reaction knows the
        // state with the panel open. The panel can then appear only through the press of the
        // button, which is the way under test.
        Explorer::State closed = example.state;
        closed.destination = std::nullopt;
        closed.isShowingSpaceBack = false;
        open(closed);
        presentPanelsAsTheStateWould(example.state);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QAccessibleInterface* opener = find(*window, [&](QAccessibleInterface* node) {
            return node->role() == QAccessible::Button && node->text(QAccessible::Name) == example.button &&
                   !node->state().invisible;
        });
        ASSERT_NE(opener, nullptr) << "no button " << example.button.toStdString();
        // The interface is followed back to its widget, because later checks compare with the
        // widget itself: as the parent of the dialog and as the place the focus returns to.
        auto* button = qobject_cast<QAbstractButton*>(opener->object());
        ASSERT_NE(button, nullptr);
        ASSERT_NE(opener->actionInterface(), nullptr);
        opener->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownPanel() != nullptr; }, 2000)) << "pressing the button opened nothing";
        Popover* panel = shownPanel();
        ASSERT_NE(panel, nullptr);

        // Searched for from the window and not asked of the panel, as a popup is a window of its
        // own and need not be in the tree of the window below it. Finding it here shows that a
        // screen reader can reach it by walking down.
        QAccessibleInterface* dialog = find(*window, [](QAccessibleInterface* node) {
            return node->role() == QAccessible::Dialog && !node->state().invisible;
        });
        ASSERT_NE(dialog, nullptr) << "the window's tree holds no panel";
        EXPECT_EQ(dialog->object(), panel);
        EXPECT_EQ(dialog->text(QAccessible::Name), example.heading);
        EXPECT_FALSE(dialog->text(QAccessible::Description).trimmed().isEmpty());
        QAccessibleInterface* parent = dialog->parent();
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(parent->object(), button);
        // Goes from the dialog to its index and back again. Both directions have to agree, since a
        // reader that comes from below asks for the index and one that comes from above asks for
        // the child.
        EXPECT_EQ(parent->child(parent->indexOfChild(dialog)), dialog);
        EXPECT_TRUE(parent->state().expanded);

        QStringList stops;
        // Eight steps are more than the stops expected in any of the cases. The loop ends earlier
        // when the focus leaves the panel or comes round to the name it began with; stops are told
        // apart by name, so a second one with the first one's name would end it too.
        for (int step = 0; step < 8; ++step) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            if (focused != panel && !panel->isAncestorOf(focused)) break;
            if (!stops.isEmpty() && nameOf(focused) == stops.front()) break;
            stops << nameOf(focused);
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        // Compares from the first stop on and lets further ones follow, so a case with no stops
        // listed asks only that the focus is in the panel. value() gives an empty string past the
        // end, which fails with a message where an index would stop the program.
        for (int index = 0; index < example.stops.size(); ++index)
            EXPECT_EQ(stops.value(index), example.stops[index]) << stops.join(u'|').toStdString();
        EXPECT_FALSE(stops.isEmpty()) << "the focus is not in the panel";

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(panel->isVisible());
        // The main window is active again once the platform says so.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == button; }, 2000))
            << "the focus is on " << (QApplication::focusWidget() ? nameOf(QApplication::focusWidget()).toStdString() : "nothing");
        // Closing must take the panel out of the button's children as well. The search after it
        // doesn't filter by visibility, so even a hidden dialog left in the tree would be found.
        EXPECT_EQ(parent->indexOfChild(QAccessible::queryAccessibleInterface(panel)), -1);
        EXPECT_EQ(find(*window, [](QAccessibleInterface* node) { return node->role() == QAccessible::Dialog; }), nullptr);
    }
}

// Tab goes from one thing a person sees focused to the next: the buttons of the path bar and of
// the welcome, never the area around them, which shows no focus and says nothing.
TEST_F(WindowAccessibility, TabStopsOnlyWhereTheFocusShows) {
    Explorer::State welcoming = testing::windowState(std::nullopt);
    welcoming.volumes = {testing::volumeNamed("System", 500'000'000'000, 120'000'000'000, "/")};
    welcoming.hasFullDiskAccess = true;
    const struct {
        const char* name;
        Explorer::State state;
        QString buttonInside; // a stop the Tab key must reach
    } cases[] = {
        {"the map", zoomedState(), QStringLiteral("Projects")},
        {"the welcome", welcoming, QStringLiteral("System, 120 GB available")},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        open(example.state);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The search field is a known place to start from, present in both cases. The round is
        // complete when the focus is back on it.
        window->findChild<QLineEdit*>(QStringLiteral("searchField"))->setFocus(Qt::OtherFocusReason);
        std::vector<QWidget*> stops;
        // The first step is taken with no stops yet, which is why empty() comes before front().
        // Sixty steps bound a chain that never returns to the start, for example one that circles
        // in some other part.
        for (int step = 0; step < 60 && (stops.empty() || QApplication::focusWidget() != stops.front()); ++step) {
            stops.push_back(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        bool reachesTheButton = false;
        for (QWidget* stop : stops) {
            ASSERT_NE(stop, nullptr);
            const QString name = QAccessible::queryAccessibleInterface(stop)->text(QAccessible::Name);
            EXPECT_FALSE(name.trimmed().isEmpty()) << stop->metaObject()->className();
            // Compares each stop with all the others: if one contains another, Tab stops at the
            // area and then again at the control inside it, and the first stop shows nothing.
            for (QWidget* other : stops)
                EXPECT_FALSE(other != stop && stop->isAncestorOf(other))
                    << stop->metaObject()->className() << " takes a Tab stop around " << other->metaObject()->className();
            reachesTheButton = reachesTheButton || name == example.buttonInside;
        }
        EXPECT_TRUE(reachesTheButton) << "Tab never reaches " << example.buttonInside.toStdString();
    }
}

// Return goes to what was searched for, in the field and on the map, and a screen reader hears
// where it went: the map takes the focus and reads the locked match.
TEST_F(WindowAccessibility, ReturnAfterASearchGoesToTheLargestMatch) {
    const Explorer explorer = Explorer::testValue();
    // Projects, whose largest item build.tar does not match, searched for `text`; the window's
    // actions reach the reducer, and the window is active.
    const auto openSearching = [&](const std::string& text) {
        Explorer::State state = testing::mapState(testing::projectsTree(), Size{700, 460});
        // The text is set before itemFilter() is read, as the filter is made from it. Results and
        // last search are then put into the state by hand, in the form a finished search has, so
        // the test doesn't wait for one to run.
        state.searchText = text;
        const SharedConst<ItemSearch> found(*ItemSearch::search(state.itemFilter(), *state.root));
        state.searchResults = SharedConst<ItemSet>(found->items);
        state.lastSearch = found;
        open(std::move(state));
        // Here the real reducer answers, unlike in the tests that write a small reaction by hand,
        // since where Return goes is decided there. It is held by reference, so it is declared
        // ahead of everything that opens a window.
        recorder->setReaction([&](Explorer::State& changed, const Explorer::Action& action) {
            (void)explorer.reduce(changed, action);
            return true;
        });
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    };
    const auto mapValue = [&] {
        return QAccessible::queryAccessibleInterface(window->treemap())->text(QAccessible::Value).toStdString();
    };
    const struct {
        const char* name;
        const char* text;
        bool inTheField;
        bool goesToHero; // else the field keeps the focus, and nothing is locked
    } cases[] = {
        {"in the field", "hero", true, true},
        {"on the map", "hero", false, true},
        {"in the field, nothing matching", "nothing like it", true, false},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        ASSERT_TRUE(openSearching(example.text));
        QWidget* pressedIn = example.inTheField ? static_cast<QWidget*>(window->searchField()) : window->treemap();
        pressedIn->setFocus(Qt::OtherFocusReason);
        // Return is sent to the widget that was given the focus, and afterwards the focus tells
        // what happened: on the map if there was a match, else still where it was.
        QTest::keyClick(pressedIn, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), example.goesToHero ? window->treemap() : pressedIn);
        EXPECT_EQ(recorder->state().isSelectionLocked, example.goesToHero);
        if (!example.goesToHero) continue;
        // rfind() with position 0 asks whether the text starts with the name. The largest item of
        // the whole tree is build.tar, so hero.png here shows that the search was followed and not
        // just the size.
        EXPECT_EQ(mapValue().rfind("hero.png, ", 0), 0u) << mapValue();
        EXPECT_NE(mapValue().find("locked"), std::string::npos) << mapValue();
    }
}

// Tab goes through the window from top to bottom, Shift+Tab back up, whenever each part made its
// controls: the toolbar and its search field, the path bar, the map, the list, the legend and the
// status bar.
TEST_F(WindowAccessibility, TabFollowsTheWindowFromTopToBottom) {
    // Projects zoomed into site/, with a folder Ormivale couldn't read, which the status bar offers.
    testing::Item locked = testing::folder("Locked", {});
    locked.isUnreadable = true;
    Explorer::State state = testing::mapState(
        testing::makeTree("/home/ada/Projects",
                          testing::folder("Projects", {testing::file("build.tar", 3'000'000),
                                                       testing::folder("site", {testing::file("hero.png", 1'500'000),
                                                                                testing::file("index.html", 90'000)}),
                                                       locked})),
        Size{700, 460});
    state.hasFullDiskAccess = true;
    // Site/ stays at index 1, between build.tar and Locked, so the same path works as in
    // zoomedState(). The tree is spelled out again because that helper's tree has no folder that
    // couldn't be read.
    state.zoomPath = {1};
    state.layOutMap();
    state.isShowingLargestItems.set(true);
    state.listLargestItems();
    open(std::move(state));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The path bar and the legend make their controls anew as the map changes.
    recorder->change([](Explorer::State& s) {
        // Zooming out and in again leaves the state as it was but makes new controls. Qt puts a
        // new widget at the end of the focus chain, so without care for the order the path bar
        // would now come after the status bar, which is what this provokes.
        s.zoomPath = {};
        s.layOutMap();
    });
    recorder->change([](Explorer::State& s) {
        s.zoomPath = {1};
        s.layOutMap();
    });
    QApplication::processEvents();
    MapLegend* legend = kindLegend();
    const std::vector<std::pair<QString, QWidget*>> parts = {
        {QStringLiteral("toolbar"), window->findChild<QToolBar*>()}, {QStringLiteral("path bar"), window->findChild<PathBar*>()},
        {QStringLiteral("map"), window->treemap()},                  {QStringLiteral("list"), window->findChild<QDockWidget*>()},
        {QStringLiteral("legend"), legend},                          {QStringLiteral("status bar"), window->statusBar()},
    };
    const auto partOf = [&](QWidget* stop) {
        for (const auto& [name, part] : parts)
            if (part && stop && (part == stop || part->isAncestorOf(stop))) return name;
        return stop ? QString::fromLatin1(stop->metaObject()->className()) : QStringLiteral("nothing");
    };
    const struct {
        const char* keys;
        Qt::KeyboardModifiers modifiers;
        // The map is the start and the end of the round and is therefore not listed. The second
        // order is the first one reversed.
        QStringList order; // the parts Tab goes through from the map round to it
    } cases[] = {
        {"Tab", Qt::NoModifier, {"list", "legend", "status bar", "toolbar", "path bar"}},
        {"Shift+Tab", Qt::ShiftModifier, {"path bar", "toolbar", "status bar", "legend", "list"}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.keys);
        window->treemap()->setFocus(Qt::OtherFocusReason);
        QStringList order;
        for (int step = 0; step < 80; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, example.modifiers);
            if (QApplication::focusWidget() == window->treemap()) break;
            const QString part = partOf(QApplication::focusWidget());
            // Several stops in the same part become one entry: two buttons of the path bar in a
            // row give "path bar" once. A part that is left and entered again is listed twice and
            // fails the comparison, as Tab would jump about.
            if (order.isEmpty() || order.back() != part) order << part;
        }
        EXPECT_EQ(order, example.order);
    }
}

// A part that goes while it has the keyboard hands it to what stays, also when the window was
// under the dialog the change was chosen in and takes the keys again only once that closed: a
// comparison takes the kind legend away from a focused chip; another folder shown makes the path
// bar's folders anew, and no tree (a scan chosen in the file dialog) takes the path bar away.
TEST_F(WindowAccessibility, APartThatGoesWithTheKeyboardLeavesItInTheWindow) {
    const auto pathBarFolder = [&]() -> QWidget* {
        const auto buttons = window->findChild<PathBar*>()->findChildren<QAbstractButton*>();
        // The first folder is the root, a button as long as the map is zoomed in. It is looked up
        // when the case runs and not when the table is made, as each case opens a window of its
        // own.
        return buttons.isEmpty() ? nullptr : buttons.front();
    };
    const struct {
        const char* name;
        std::function<QWidget*()> focused;
        std::function<void(Explorer::State&)> change;
        bool onTheMap; // else any control of the window that shows
    } cases[] = {
        {"a kind chip as a comparison starts",
         [&] { return kindLegend() && !kindLegend()->kindChips().empty() ? kindLegend()->kindChips().front() : nullptr; },
         [](Explorer::State& s) {
             const FileNode older = testing::projectsTree();
             // As in the test of the chips, the two trees are alike. What matters is that a
             // comparison is there at all, because it takes away the legend the focus is in.
             s.comparison = Comparison{older, URL::fileURL("/scans/Projects.ormivale"),
                                       KeptScanChanges::comparing(older, *s.root, true).changes};
         },
         true},
        {"a folder of the path bar as the map shows another folder (a scan opened in the dialog)",
         pathBarFolder,
         [](Explorer::State& s) {
             s.zoomPath = {};
             s.layOutMap();
         },
         false},
        {"a folder of the path bar as the tree goes",
         pathBarFolder,
         [](Explorer::State& s) {
             s.root.reset();
             s.zoomPath = {};
         },
         false},
    };
    for (const auto& example : cases) {
        for (const bool underADialog : {false, true}) {
            SCOPED_TRACE(std::string(example.name) + (underADialog ? ", under a dialog" : ", active"));
            open(zoomedState());
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            QWidget* part = example.focused();
            ASSERT_NE(part, nullptr);
            part->setFocus(Qt::TabFocusReason);
            // Makes sure that the part really had the keyboard before the change; otherwise the
            // checks afterwards would pass without anything having been handed on.
            ASSERT_TRUE(part->hasFocus());
            // Made in both runs but shown only in one, so its scope covers the change and the
            // return. Once it is active the main window has no focus in the application's sense,
            // and the change has to be dealt with when it comes back.
            QWidget dialog;
            if (underADialog) {
                dialog.show();
                dialog.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            }
            // The change may destroy the focused control, so `part` is not touched from here on;
            // the checks ask the application for the focus instead.
            recorder->change(example.change);
            QApplication::processEvents();
            if (underADialog) {
                dialog.hide();
                window->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            }
            QWidget* focused = QApplication::focusWidget();
            if (example.onTheMap) {
                EXPECT_EQ(focused, window->treemap());
            }
            ASSERT_NE(focused, nullptr) << "the window takes no keys";
            // A focus widget that belongs to another window or is hidden would swallow the keys as
            // surely as none, so both are checked besides null.
            EXPECT_EQ(focused->window(), window.get());
            EXPECT_TRUE(focused->isVisible()) << focused->metaObject()->className();
        }
    }
}

// Return presses the focused button of the Trash question, as everywhere on the desktop; none is
// the default, and the focus starts on Cancel, so Return at once cancels.
TEST_F(WindowAccessibility, ReturnPressesTheFocusedButtonOfTheTrashQuestion) {
    const struct {
        const char* name;
        // Each entry is one press with its modifiers, so an empty list means Return at once. Tab
        // followed by Shift+Tab ends on Cancel again, and the expected result is the same as for
        // no press.
        std::vector<Qt::KeyboardModifiers> tabs; // Tab (or Shift+Tab) presses before Return
        bool moves;
    } cases[] = {
        {"Return at once", {}, false},
        {"Tab to Move to Trash", {Qt::NoModifier}, true},
        {"Tab there and back", {Qt::NoModifier, Qt::ShiftModifier}, false},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        open(zoomedState());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The question is made from the selected node, dereferenced unchecked, so the state opened
        // above must have a selection.
        recorder->change([](Explorer::State& s) { s.alert = ExplorerAlert::confirmMoveToTrash(*s.selectedNode(), std::nullopt); });
        QApplication::processEvents();
        // Answering may delete the sheet, and QPointer becomes null when that happens. This is why
        // the check after Return accepts either no sheet or one that is hidden.
        QPointer<QMessageBox> sheet = window->alertSheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.data()));
        for (const Qt::KeyboardModifiers modifiers : example.tabs)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_TRUE(!sheet || !sheet->isVisible()) << "Return answered nothing";
        bool moved = false;
        for (const auto& sent : recorder->sentOf<Explorer::Alert>())
            if (const auto chosen = sent.action.presentedAction())
                moved = moved || std::holds_alternative<ExplorerAlert::MoveToTrashConfirmed>(*chosen);
        EXPECT_EQ(moved, example.moves);
    }
}

// The first Tab into the search field is heard: the field tells assistive technology of a
// selection only once it has the focus, and an empty field selects nothing.
TEST_F(WindowAccessibility, TabIntoTheSearchFieldSelectsOnlyOnceItHasTheFocus) {
    for (const char* text : {"", "hero"}) {
        SCOPED_TRACE(std::string("holding \"") + text + "\"");
        Explorer::State state = zoomedState();
        state.searchText = text;
        open(std::move(state));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QLineEdit* search = window->searchField();
        search->setFocus(Qt::OtherFocusReason);
        // Goes out of the field with Shift+Tab so that one Tab leads straight back in. The field
        // is the neighbour on that side whatever else the toolbar holds.
        QTest::keyClick(search, Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_FALSE(search->hasFocus());
        int selectionsDuringTab = 0;
        const auto selected = QObject::connect(search, &QLineEdit::selectionChanged, [&] { ++selectionsDuringTab; });
        // keyClick() delivers the key and the change of focus before it returns, so the counter
        // sees what happens within the move. It is disconnected before the events run, since the
        // selection that comes then is the right one and mustn't be counted.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QObject::disconnect(selected);
        ASSERT_TRUE(search->hasFocus());
        EXPECT_EQ(selectionsDuringTab, 0) << "a selection told within the move of the focus, before the focus";
        QApplication::processEvents();
        // A line edit selects its whole text when Tab enters it, and this has to stay so, only
        // later. With "hero" the count is 0 and the selection then becomes "hero"; with an empty
        // field both stay empty.
        EXPECT_EQ(search->selectedText(), QString::fromUtf8(text)) << "what Tab selects, once it has the focus";
    }
}

// An alert raised while another window has the keyboard (the file dialog of a save just closing)
// opens once the main window is active again: opened before, a screen reader reads only its
// focused button.
TEST_F(WindowAccessibility, AnAlertOpensOnceTheWindowIsActiveAgain) {
    open(zoomedState());
    QWidget dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    recorder->change([](Explorer::State& s) { s.alert = ExplorerAlert::saveScanFailed(AnyError::described("The disk is full.")); });
    QApplication::processEvents();
    // The events have run by now, so a sheet that was merely posted would be there. Its absence
    // shows that the window waits for its activation and not just for the next turn of the loop.
    EXPECT_EQ(window->alertSheet(), nullptr);
    dialog.hide();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QApplication::processEvents();
    ASSERT_NE(window->alertSheet(), nullptr);
    EXPECT_TRUE(window->alertSheet()->isVisible());
}

TEST_F(WindowAccessibility, DiskButtonsTellTheSpaceUsed) {
    Explorer::State state = testing::windowState(std::nullopt);
    Volume system = testing::volumeNamed("System", 500'000'000'000, 120'000'000'000, "/");
    system.isStartupDisk = true;
    state.volumes = {system};
    state.hasFullDiskAccess = true;
    open(std::move(state));
    // The one disk is expected to be the default button of the welcome, and the cast fails to null
    // if something else is. The name tells what is left and the description what is used: 500 less
    // 120 is 380, and 380 of 500 GB is 76 percent.
    auto* disk = qobject_cast<QPushButton*>(window->welcome()->defaultButton());
    ASSERT_NE(disk, nullptr);
    const Node read_ = readNode(QAccessible::queryAccessibleInterface(disk));
    EXPECT_EQ(read_.name, QStringLiteral("System, 120 GB available"));
    EXPECT_EQ(read_.description, QStringLiteral("Space used: 76 percent"));
}

TEST_F(WindowAccessibility, TheTreeOfTheMainWindowInEachOfItsStates) {
    // Takes a change as a function, so a case can alter the usual zoomed state within the table,
    // where a statement couldn't stand.
    const auto zoomed = [](const std::function<void(Explorer::State&)>& edit) {
        Explorer::State state = zoomedState();
        edit(state);
        return state;
    };
    const auto welcoming = [] {
        Explorer::State state = testing::windowState(std::nullopt);
        state.volumes = {testing::volumeNamed("System", 500'000'000'000, 120'000'000'000, "/")};
        state.hasFullDiskAccess = true;
        return state;
    };
    const auto scanningFirst = [](std::vector<ScanProgress::TopLevelItem> items) {
        Explorer::State state = testing::windowState(std::nullopt);
        state.scanningFolder = URL::fileURL("/home/ada/Projects", true);
        state.scanProgress = ScanProgress{};
        state.scanProgress->itemCount = 5;
        state.scanProgress->byteCount = 6'500'000;
        state.scanProgress->topLevelItems = std::move(items);
        return state;
    };
    const struct {
        const char* name;
        Explorer::State state;
        // The defaults let a case leave out what is usual. Being in order, a case that shows a
        // panel has to write the width as well.
        int width = 1040;
        bool showsPanel = false; // one of the status bar's
    } cases[] = {
        {"a map with a selection", zoomedState()},
        {"a narrow window", zoomedState(), 640},
        {"a locked selection of nothing", zoomed([](Explorer::State& s) {
             s.itemPath = std::nullopt;
             s.hasLockedSelection.set(true);
         })},
        {"the map scanned again", zoomed([](Explorer::State& s) {
             // The folder being scanned is the root of the map that is still shown. This differs
             // from the first scans below, which begin from the state the welcome uses and have no
             // map to keep.
             s.scanningFolder = s.root->url();
             s.scanProgress = ScanProgress{};
             s.scanProgress->itemCount = 12;
         })},
        {"the welcome", welcoming()},
        {"a first scan", scanningFirst({})},
        {"a first scan's preview", scanningFirst({{0, "Photos", 5'500'000, true, false}, {1, "report.pdf", 600'000, false, true}})},
        {"an empty folder", testing::mapState(testing::makeTree("/home/ada/Empty", testing::folder("Empty", {})), Size{700, 460})},
        {"the folders it couldn't read", unreadableFoldersShown(), 1040, true},
        {"the space not in the map, being read", hiddenSpaceShown(false), 1040, true},
        {"the space not in the map", hiddenSpaceShown(true), 1040, true},
        {"what deleting frees", spaceBackShown(), 1040, true},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        if (example.showsPanel) openWithPanel(example.state);
        else open(example.state);
        // open() has given the window a width of 1040, so this changes something only in the
        // narrow case. In the cases with a panel the size stays the same and no resize comes while
        // the popup is open.
        window->resize(example.width, 680);
        QApplication::processEvents();
        EXPECT_EQ(joined(accessibilityFaults(*window)), QString());
        // The walk went through the panel too.
        Popover* panel = shownPanel();
        // Guards the result above: had the panel closed by itself, the tree would have no faults
        // simply because there was less of it. The search after it shows that the panel can be
        // reached from the window.
        EXPECT_EQ(panel != nullptr, example.showsPanel);
        if (panel) {
            EXPECT_NE(find(*window, [&](QAccessibleInterface* node) { return node->object() == panel; }), nullptr);
        }
    }
}

TEST_F(WindowAccessibility, TheTreeOfTheDiskPortraitSheet) {
    open(zoomedState());
    QDialog* sheet = presentPortraitSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(joined(accessibilityFaults(*sheet)), QString());
}

TEST_F(WindowAccessibility, TheDiskPortraitSheetOpensOnDoneEveryTime) {
    open(zoomedState());
    QApplication::setActiveWindow(window.get());
    // Asks the sheet for its own focus widget and not the application for the current one. The
    // answer is then the same whether or not the platform has made the sheet active yet.
    const auto focused = [](QDialog& sheet) { return qobject_cast<QAbstractButton*>(sheet.focusWidget()); };
    const auto button = [](QDialog& sheet, const QString& text) {
        for (auto* candidate : sheet.findChildren<QAbstractButton*>())
            if (candidate->text() == text) return candidate;
        // A lambda without a stated return type needs the same type from each return, and a plain
        // nullptr has another, so it is cast.
        return static_cast<QAbstractButton*>(nullptr);
    };

    QDialog* sheet = presentPortraitSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(focused(*sheet), nullptr);
    EXPECT_EQ(focused(*sheet)->text(), QStringLiteral("Done"));
    // The person picks Dark (the window is light), which takes the focus, and closes the sheet.
    QAbstractButton* dark = button(*sheet, QStringLiteral("Dark"));
    ASSERT_NE(dark, nullptr);
    QTest::mouseClick(dark, Qt::LeftButton);
    // Both effects of the click are asserted, the choice and the focus. If either were missing,
    // the reopened sheet would begin on Done without proving anything.
    ASSERT_TRUE(dark->isChecked());
    ASSERT_EQ(focused(*sheet), dark);
    recorder->change([](Explorer::State& s) { s.destination = std::nullopt; });
    QApplication::processEvents();
    ASSERT_FALSE(sheet->isVisible());

    // It opens afresh, Light chosen again: the focus is on Done, not on the unchosen Dark.
    sheet = presentPortraitSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_FALSE(button(*sheet, QStringLiteral("Dark"))->isChecked());
    ASSERT_NE(focused(*sheet), nullptr);
    EXPECT_EQ(focused(*sheet)->text(), QStringLiteral("Done"));
}

// Ctrl+W closes the sheet, as Escape and Done do, and the person's closing ends its presentation.
TEST_F(WindowAccessibility, CtrlWClosesTheDiskPortraitSheet) {
    open(zoomedState());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QDialog* sheet = presentPortraitSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    // The reaction stands in for the reducer and ends the presentation when the sheet reports its
    // closing. The record is cleared first, so that the one action found below comes from Ctrl+W
    // and not from the opening.
    recorder->clear();
    recorder->setReaction([](Explorer::State& s, const Explorer::Action& action) {
        const auto* presented = std::get_if<Explorer::PortraitPresentationChanged>(&action);
        if (!presented || presented->isPresented) return false;
        s.destination = std::nullopt;
        return true;
    });
    // The keys go to whatever has the focus in the sheet, as a person's would, so the shortcut has
    // to work from there and not just when the sheet itself is addressed.
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_W));
    QApplication::processEvents();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(recorder->sentOf<Explorer::PortraitPresentationChanged>(),
              std::vector{Explorer::PortraitPresentationChanged{false}});
}

TEST_F(WindowAccessibility, TheStatusHintTellsTheKeysWhileTheMapTakesThem) {
    Explorer::State state = testing::mapState(testing::projectsTree(), Size{700, 460});
    state.layOutMap();
    open(std::move(state));
    QApplication::setActiveWindow(window.get());
    const auto hint = [&] {
        const StatusBarModel& bar = window->statusBar()->model();
        // The middle of the status bar can hold other things than the hint. These give an empty
        // string, which equals neither of the two texts, so a test can't take them for a hint.
        return bar.middle == StatusBarModel::Middle::hint ? bar.middleText : QString();
    };
    const QString pointer = QStringLiteral("Move the pointer over a rectangle to see its size. Click to lock the selection.");
    const QString keys = QStringLiteral(
        "Press Return to lock the selection on the largest item. The arrow keys move it to the neighboring item.");
    auto* search = window->findChild<QLineEdit*>(QStringLiteral("searchField"));
    ASSERT_NE(search, nullptr);
    // Starts in the field, so the text for the pointer is seen first, and comes back to it at the
    // end: the hint has to change in both directions, not only when the map gets the keyboard.
    search->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(hint(), pointer);
    window->treemap()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(window->treemap()->hasFocus());
    EXPECT_EQ(hint(), keys);
    search->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(hint(), pointer);
}

// The keys are told whenever the map has the keyboard, however it came there: at start it
// already has it, and a screen reader says so.
TEST_F(WindowAccessibility, TheStatusHintTellsTheKeysHoweverTheMapGotTheKeyboard) {
    Explorer::State state = testing::mapState(testing::projectsTree(), Size{700, 460});
    state.layOutMap();
    open(std::move(state));
    const auto hint = [&] {
        const StatusBarModel& bar = window->statusBar()->model();
        return bar.middle == StatusBarModel::Middle::hint ? bar.middleText : QString();
    };
    const QString keys = QStringLiteral(
        "Press Return to lock the selection on the largest item. The arrow keys move it to the neighboring item.");
    // The window opened with the map as its focus.
    QApplication::setActiveWindow(window.get());
    // No focus was set by the test before this point. The hint has to be right from the first,
    // although there was no move of the focus from another control to learn it from.
    ASSERT_TRUE(window->treemap()->hasFocus());
    EXPECT_EQ(hint(), keys);
    auto* search = window->findChild<QLineEdit*>(QStringLiteral("searchField"));
    ASSERT_NE(search, nullptr);
    const struct {
        const char* name;
        Qt::FocusReason reason;
    } cases[] = {
        {"a program's own move", Qt::OtherFocusReason},
        {"the window activated", Qt::ActiveWindowFocusReason},
        {"a click", Qt::MouseFocusReason},
        {"a shortcut", Qt::ShortcutFocusReason},
        {"Shift+Tab", Qt::BacktabFocusReason},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::setActiveWindow(window.get());
        // Each round goes back to the field first, since setting the focus where it already is
        // sends no event. The assertion that follows makes sure that the text for the keys comes
        // from this round and isn't left over from the one before.
        search->setFocus(Qt::TabFocusReason);
        ASSERT_NE(hint(), keys);
        window->treemap()->setFocus(c.reason);
        ASSERT_TRUE(window->treemap()->hasFocus());
        EXPECT_EQ(hint(), keys);
    }
}

TEST_F(WindowAccessibility, AboutIsADialogThatClosesWithOK) {
    QWidget parent;
    parent.show();
    // A QPointer, because closing deletes the dialog and the test has to notice that without
    // touching it afterwards.
    QPointer<QDialog> about = openAboutDialog(&parent, QStringLiteral("1.2"));
    QApplication::processEvents();
    ASSERT_TRUE(about && about->isVisible());
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Ormivale"));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(about.data());
    EXPECT_EQ(node->role(), QAccessible::Dialog);
    EXPECT_EQ(joined(accessibilityFaults(*about)), QString());
    QStringList texts;
    for (auto* label : about->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Ormivale 1.2\n\nShows where the space on a disk goes."))) << texts.join('|').toStdString();
    auto* ok = qobject_cast<QPushButton*>(about->focusWidget());
    ASSERT_NE(ok, nullptr);
    // Qt or the desktop's style may put a mnemonic mark into the text of a standard button, so it
    // is taken out before comparing.
    EXPECT_EQ(ok->text().remove(u'&'), QStringLiteral("OK"));
    QTest::keyClick(ok, Qt::Key_Return);
    QApplication::processEvents();
    // Deferred deletions are not carried out by a plain processEvents() called from outside an
    // event loop, so they are sent explicitly. Without this the pointer would still be set
    // although the dialog is closed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull());
}

TEST_F(WindowAccessibility, TheTreeOfSettingsWithEverySection) {
    const auto memory = std::make_shared<InMemorySharedStorage>();
    // Captured by reference in both functions below, so it is declared before the view and
    // outlives it. The optional parts, updates and the path of the helper program, are given so
    // that their sections are there to be walked.
    bool checksForUpdates = true;
    SettingsView settings({Shared<std::optional<int>>(memory, "defaultDisplayDepth", std::nullopt),
                           Shared<bool>(memory, "areAIAssistantsAllowed", true), [](const QString&) {},
                           SettingsView::AutomaticUpdates{[&] { return checksForUpdates; },
                                                          [&](bool on) { checksForUpdates = on; },
                                                          QStringLiteral("updates.example.org")},
                           std::string("/usr/bin/ormivale-mcp")});
    settings.show();
    QApplication::processEvents();
    EXPECT_EQ(joined(accessibilityFaults(settings)), QString());
}

TEST_F(WindowAccessibility, TheTreeOfHelp) {
    // Declared before the view that is given it, so it is destroyed after that view.
    HelpSharedValues values(std::make_shared<InMemorySharedStorage>());
    HelpView help(testing::helpCatalog(), values);
    help.show();
    QApplication::processEvents();
    EXPECT_EQ(joined(accessibilityFaults(help)), QString());
}

TEST_F(WindowAccessibility, TheTreeOfThePreviewOfATextAndOfAnImage) {
    open(zoomedState());
    const struct {
        const char* name;
        PreviewContent::Kind kind;
    } cases[] = {{"text", PreviewContent::Kind::text}, {"image", PreviewContent::Kind::image}};
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // Stands in for the reading of a file, so the path shown below needn't exist. The kind is
        // captured by value and decides which form the window shows; the text and the picture are
        // supplied for both.
        PreviewWindow preview([] {}, window.get(), [kind = example.kind](const URL& url, QImage* image) {
            PreviewContent content;
            content.kind = kind;
            content.title = QString::fromStdString(url.lastPathComponent());
            content.text = QStringLiteral("first line\nsecond line\n");
            // The caller may pass no image when it doesn't want one, so the pointer is checked
            // before it is written to.
            if (image) {
                *image = QImage(40, 30, QImage::Format_RGB32);
                image->fill(Qt::red);
            }
            return content;
        });
        preview.show(URL::fileURL("/home/ada/Projects/notes.md"));
        // The preview may become visible some time after show(), once its content is there. The
        // wait must come before the walk, which finds no faults in a window that isn't visible
        // yet.
        EXPECT_TRUE(QTest::qWaitFor([&] { return preview.isVisible(); }, 5000));
        EXPECT_EQ(joined(accessibilityFaults(preview)), QString());
    }
}

} // namespace
} // namespace ormivale
