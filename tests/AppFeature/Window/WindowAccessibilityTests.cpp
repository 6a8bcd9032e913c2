// The window as assistive technology reads it: the accessibility tree Qt hands to AT-SPI, with the
// names, roles, descriptions and actions a screen reader speaks and offers.

#include "AppFeature/Explorer/KeptScanChanges.hpp"
#include "AppFeature/Help/HelpSharedValues.hpp"
#include "AppFeature/Help/HelpView.hpp"
#include "AppFeature/Map/MapViewFixtures.hpp"
#include "AppFeature/Map/PathBar.hpp"
#include "AppFeature/Map/TreemapView.hpp"
#include "AppFeature/Portrait/PortraitFixtures.hpp"
#include "AppFeature/Settings/SettingsView.hpp"
#include "AppFeature/Support/ExplorerRecorder.hpp"
#include "AppFeature/Support/HelpFixtures.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "AppFeature/Window/AboutDialog.hpp"
#include "AppFeature/Window/ExplorerWindow.hpp"
#include "AppFeature/Window/PreviewContent.hpp"
#include "AppFeature/Window/PreviewWindow.hpp"
#include "AppFeature/Window/StatusBar.hpp"
#include "AppFeature/Window/StatusBarModel.hpp"
#include "AppFeature/Window/WelcomeView.hpp"
#include "AppFeature/Window/WindowFixtures.hpp"
#include "Architecture/Shared/SharedStorage.hpp"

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
#include <QPushButton>
#include <QSplitterHandle>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace ormivale {
namespace {

using testing::ExplorerRecorder;

struct Node {
    QString name;
    QString description;
    QAccessible::Role role = QAccessible::NoRole;
    QStringList actions;
};

Node read(QAccessibleInterface* node) {
    Node result{node->text(QAccessible::Name), node->text(QAccessible::Description), node->role(), {}};
    if (auto* actions = node->actionInterface()) result.actions = actions->actionNames();
    return result;
}

// Every interface under `root`, depth first, as a screen reader walks it.
void walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit, int depth = 0) {
    if (!root || depth > 20) return;
    visit(root);
    for (int index = 0; index < root->childCount(); ++index) walk(root->child(index), visit, depth + 1);
}

QAccessibleInterface* find(QWidget& top, const std::function<bool(QAccessibleInterface*)>& matches) {
    QAccessibleInterface* found = nullptr;
    walk(QAccessible::queryAccessibleInterface(&top), [&](QAccessibleInterface* node) {
        if (!found && matches(node)) found = node;
    });
    return found;
}

std::vector<Node> childrenOf(QAccessibleInterface* parent) {
    std::vector<Node> children;
    for (int index = 0; parent && index < parent->childCount(); ++index) children.push_back(read(parent->child(index)));
    return children;
}

// Each window as a screen reader walks it: every node it can reach, checked against what a person
// listening would be told. A node that takes the focus has a name; no name is only blanks; no role
// claims what the node is not (a line that reads as a frame, a text that reads as a pane, a choice
// of one that reads as check boxes, a window that reads as a pane).
QString describeNode(QAccessibleInterface* node) {
    return QStringLiteral("%1 \"%2\" (role %3)")
        .arg(node->object() ? QString::fromLatin1(node->object()->metaObject()->className()) : QStringLiteral("item"),
             node->text(QAccessible::Name))
        .arg(int(node->role()));
}

bool isSeparatorWidget(const QObject* object) {
    if (const auto* line = qobject_cast<const QFrame*>(object))
        if (line->frameShape() == QFrame::HLine || line->frameShape() == QFrame::VLine) return true;
    return qobject_cast<const QSplitterHandle*>(object) || (object && object->inherits("QToolBarSeparator"));
}

bool isExclusiveChoice(const QObject* object) {
    const auto* button = qobject_cast<const QAbstractButton*>(object);
    if (!button || !button->isCheckable()) return false;
    return button->autoExclusive() || (button->group() && button->group()->exclusive());
}

// What the node would tell a listener wrongly; empty when nothing.
QStringList faultsOf(QAccessibleInterface* node, bool isTop) {
    QStringList faults;
    const QString name = node->text(QAccessible::Name);
    const QAccessible::Role role = node->role();
    const QAccessible::State state = node->state();
    const QObject* object = node->object();
    if (role == QAccessible::NoRole) faults << QStringLiteral("has no role (reads as unknown)");
    if (!name.isEmpty() && name.trimmed().isEmpty()) faults << QStringLiteral("is named only by blanks");
    if (state.focusable && name.trimmed().isEmpty()) faults << QStringLiteral("takes the focus without a name");
    static const QAccessible::Role controls[] = {QAccessible::Button, QAccessible::CheckBox, QAccessible::RadioButton,
                                                 QAccessible::ButtonMenu, QAccessible::ButtonDropDown,
                                                 QAccessible::MenuItem, QAccessible::ComboBox, QAccessible::EditableText};
    if (std::find(std::begin(controls), std::end(controls), role) != std::end(controls) && name.trimmed().isEmpty())
        faults << QStringLiteral("is a control without a name");
    if (role == QAccessible::ProgressBar && name.trimmed().isEmpty()) faults << QStringLiteral("is a progress bar without a name");
    if (isTop && role != QAccessible::Window && role != QAccessible::Dialog && role != QAccessible::AlertMessage)
        faults << QStringLiteral("is a window that does not read as one");
    if (!isTop && role == QAccessible::Border) faults << QStringLiteral("reads as a frame");
    if (isSeparatorWidget(object) && role != QAccessible::Separator) faults << QStringLiteral("is a line that is no separator");
    // A pane holds other things: one that holds nothing but says a text is a label.
    if (role == QAccessible::Client && node->childCount() == 0 && !name.trimmed().isEmpty())
        faults << QStringLiteral("is a text that reads as a pane");
    if (isExclusiveChoice(object)) {
        if (role != QAccessible::RadioButton) faults << QStringLiteral("is a choice of one that is no radio button");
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
    std::vector<std::pair<QAccessibleInterface*, QString>> pending{{QAccessible::queryAccessibleInterface(&window), QString()}};
    bool isTop = true;
    while (!pending.empty()) {
        auto [node, path] = pending.back();
        pending.pop_back();
        if (!node || node->state().invisible) continue;
        const QString here = path + QStringLiteral(" / ") + describeNode(node);
        for (const QString& fault : faultsOf(node, isTop)) faults << here + QStringLiteral(": ") + fault;
        isTop = false;
        for (int index = node->childCount() - 1; index >= 0; --index) pending.emplace_back(node->child(index), here);
    }
    return faults;
}

QString joined(const QStringList& faults) { return faults.join(QLatin1Char('\n')); }

class WindowAccessibility : public ::testing::Test {
protected:
    void open(Explorer::State state) {
        recorder = std::make_unique<ExplorerRecorder>(std::move(state));
        window = std::make_unique<ExplorerWindow>(recorder->viewStore(), ExplorerWindow::Services{[](const URL&) { return true; }, [] {}},
                                                  ExplorerWindowParts::standard());
        window->resize(1040, 680);
        window->setPalette(testing::testPalette(Appearance::light));
        window->show();
        QApplication::processEvents();
    }

    // Projects zoomed into site/, with the largest files listed and hero.png selected.
    static Explorer::State zoomedState() {
        Explorer::State state = testing::mapState(testing::projectsTree(), Size{700, 460});
        state.zoomPath = {1};
        state.layOutMap();
        state.isShowingLargestItems.set(true);
        state.listLargestItems();
        state.select(IndexPath{1, 0});
        state.isSelectionLocked = true;
        return state;
    }

    // Presents a disk portrait of the fixture's subject afresh; the sheet that shows it.
    QDialog* presentPortraitSheet() {
        recorder->change([](Explorer::State& s) {
            s.destination = ExplorerDestination::State::portrait(testing::portraitFixtureSubject(true));
        });
        QApplication::processEvents();
        QDialog* shown = nullptr;
        for (QDialog* dialog : window->findChildren<QDialog*>())
            if (dialog->isVisible()) shown = dialog;
        return shown;
    }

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
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].name, QStringLiteral("hero.png"));
    EXPECT_EQ(items[0].role, QAccessible::ListItem);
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
        if (!node->state().invisible) spoken << node->text(QAccessible::Name);
    });
    const QString all = spoken.join(QStringLiteral(" / "));
    EXPECT_TRUE(spoken.contains(QStringLiteral("hero.png"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("1.5 MB, "))) << all.toStdString();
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
    QAccessibleActionInterface* row = list->child(1)->actionInterface();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(),
                                               QAccessibleActionInterface::setFocusAction(),
                                               QAccessibleActionInterface::showMenuAction()}));
    const IndexPath indexHtml{1, 1};
    row->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_EQ(recorder->sentOf<Explorer::LargestItemSelected>(), std::vector{Explorer::LargestItemSelected{indexHtml}});
    row->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(recorder->sentOf<Explorer::LargestItemActivated>(), std::vector{Explorer::LargestItemActivated{indexHtml}});

    // The shortcut menu opens once the caller has its answer; its items act on that row.
    row->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QStringList titles;
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QAction* copy = nullptr;
            for (QAction* action : menu->actions())
                if (!action->isSeparator()) {
                    titles << action->text();
                    if (action->text().startsWith(QStringLiteral("Copy"))) copy = action;
                }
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
        if ((name == QStringLiteral("Projects") || name == QStringLiteral("site")) && !node->state().invisible)
            segments.push_back(read(node));
    });
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].name, QStringLiteral("Projects"));
    EXPECT_EQ(segments[0].role, QAccessible::Button);
    EXPECT_TRUE(segments[0].actions.contains(QAccessibleActionInterface::pressAction()));
    EXPECT_EQ(segments[1].name, QStringLiteral("site"));
    EXPECT_EQ(segments[1].description, QStringLiteral("Current folder"));
    EXPECT_TRUE(segments[1].actions.isEmpty());

    auto* root = pathBar->findChild<QAbstractButton*>();
    ASSERT_NE(root, nullptr);
    QAccessible::queryAccessibleInterface(root)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(recorder->sentOf<Explorer::PathBarFolderTapped>(), std::vector{Explorer::PathBarFolderTapped{0}});
}

TEST_F(WindowAccessibility, OnlyTheKindChipsAreButtons) {
    // Kinds: a chip per kind highlights it; the key of smaller items only explains.
    open(zoomedState());
    const auto roleOf = [&](const QString& name) {
        QAccessibleInterface* node = find(*window, [&](QAccessibleInterface* n) { return n->text(QAccessible::Name) == name; });
        return node ? read(node) : Node{};
    };
    EXPECT_TRUE(roleOf(QStringLiteral("Images")).actions.contains(QAccessibleActionInterface::pressAction()));
    const Node smaller = roleOf(QStringLiteral("Smaller items"));
    EXPECT_EQ(smaller.role, QAccessible::StaticText);
    EXPECT_TRUE(smaller.actions.isEmpty());

    // Changes: the steps only explain the colours.
    Explorer::State comparing = zoomedState();
    const FileNode older = testing::projectsTree();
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
    state.isShowingLargestItems.set(false);
    open(std::move(state));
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
        recorder->clear();
        toggle->doAction(QAccessibleActionInterface::toggleAction());
        QApplication::processEvents();
        EXPECT_EQ(recorder->sentOf<Explorer::LargestItemsPresentationChanged>(),
                  std::vector<Explorer::LargestItemsPresentationChanged>{{shown}});
        EXPECT_EQ(largest->isChecked(), shown);
        EXPECT_EQ(panel->isVisible(), shown);
    }
    recorder->clear();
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
    QTimer inspect;
    inspect.setInterval(10);
    QObject::connect(&inspect, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        inspect.stop();
        QAccessibleInterface* shown = button->childCount() == 1 ? button->child(0) : nullptr;
        // (Its own parent is the application, as for every menu Qt pops up from a button.)
        wasRead = shown && shown->object() == menu && !shown->state().invisible && button->indexOfChild(shown) == 0;
        QTest::keyClick(menu, Qt::Key_Down);
        for (int index = 0; shown && index < shown->childCount(); ++index)
            if (shown->child(index)->state().focused) focused = shown->child(index)->text(QAccessible::Name);
        menu->close();
    });
    inspect.start();
    button->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !inspect.isActive(); }, 5000)) << "the menu did not open";
    EXPECT_TRUE(wasRead) << "the open menu is not the button's child";
    EXPECT_EQ(focused, QStringLiteral("Any Size"));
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
        window->findChild<QLineEdit*>(QStringLiteral("searchField"))->setFocus(Qt::OtherFocusReason);
        std::vector<QWidget*> stops;
        for (int step = 0; step < 60 && (stops.empty() || QApplication::focusWidget() != stops.front()); ++step) {
            stops.push_back(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        bool reachesTheButton = false;
        for (QWidget* stop : stops) {
            ASSERT_NE(stop, nullptr);
            const QString name = QAccessible::queryAccessibleInterface(stop)->text(QAccessible::Name);
            EXPECT_FALSE(name.trimmed().isEmpty()) << stop->metaObject()->className();
            for (QWidget* other : stops)
                EXPECT_FALSE(other != stop && stop->isAncestorOf(other))
                    << stop->metaObject()->className() << " takes a Tab stop around " << other->metaObject()->className();
            reachesTheButton = reachesTheButton || name == example.buttonInside;
        }
        EXPECT_TRUE(reachesTheButton) << "Tab never reaches " << example.buttonInside.toStdString();
    }
}

TEST_F(WindowAccessibility, DiskButtonsTellTheSpaceUsed) {
    Explorer::State state = testing::windowState(std::nullopt);
    Volume system = testing::volumeNamed("System", 500'000'000'000, 120'000'000'000, "/");
    system.isStartupDisk = true;
    state.volumes = {system};
    state.hasFullDiskAccess = true;
    open(std::move(state));
    auto* disk = qobject_cast<QPushButton*>(window->welcome()->defaultButton());
    ASSERT_NE(disk, nullptr);
    const Node read_ = read(QAccessible::queryAccessibleInterface(disk));
    EXPECT_EQ(read_.name, QStringLiteral("System, 120 GB available"));
    EXPECT_EQ(read_.description, QStringLiteral("Space used: 76 percent"));
}

TEST_F(WindowAccessibility, TheTreeOfTheMainWindowInEachOfItsStates) {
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
        int width = 1040;
    } cases[] = {
        {"a map with a selection", zoomedState()},
        {"a narrow window", zoomedState(), 640},
        {"a locked selection of nothing", zoomed([](Explorer::State& s) {
             s.itemPath = std::nullopt;
             s.hasLockedSelection.set(true);
         })},
        {"the map scanned again", zoomed([](Explorer::State& s) {
             s.scanningFolder = s.root->url();
             s.scanProgress = ScanProgress{};
             s.scanProgress->itemCount = 12;
         })},
        {"the welcome", welcoming()},
        {"a first scan", scanningFirst({})},
        {"a first scan's preview", scanningFirst({{0, "Photos", 5'500'000, true, false}, {1, "report.pdf", 600'000, false, true}})},
        {"an empty folder", testing::mapState(testing::makeTree("/home/ada/Empty", testing::folder("Empty", {})), Size{700, 460})},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        open(example.state);
        window->resize(example.width, 680);
        QApplication::processEvents();
        EXPECT_EQ(joined(accessibilityFaults(*window)), QString());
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
    const auto focused = [](QDialog& sheet) { return qobject_cast<QAbstractButton*>(sheet.focusWidget()); };
    const auto button = [](QDialog& sheet, const QString& text) {
        for (auto* candidate : sheet.findChildren<QAbstractButton*>())
            if (candidate->text() == text) return candidate;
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

TEST_F(WindowAccessibility, TheStatusHintTellsTheKeysWhileTheMapTakesThem) {
    Explorer::State state = testing::mapState(testing::projectsTree(), Size{700, 460});
    state.layOutMap();
    open(std::move(state));
    QApplication::setActiveWindow(window.get());
    const auto hint = [&] {
        const StatusBarModel& bar = window->statusBar()->model();
        return bar.middle == StatusBarModel::Middle::hint ? bar.middleText : QString();
    };
    const QString pointer = QStringLiteral("Move the pointer over a rectangle to see its size. Click to lock the selection.");
    const QString keys = QStringLiteral(
        "Press Return to lock the selection on the largest item. The arrow keys move it to the neighboring item.");
    auto* search = window->findChild<QLineEdit*>(QStringLiteral("searchField"));
    ASSERT_NE(search, nullptr);
    search->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(hint(), pointer);
    window->treemap()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(window->treemap()->hasFocus());
    EXPECT_EQ(hint(), keys);
    search->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(hint(), pointer);
}

TEST_F(WindowAccessibility, AboutIsADialogThatClosesWithOK) {
    QWidget parent;
    parent.show();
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
    EXPECT_EQ(ok->text().remove(u'&'), QStringLiteral("OK"));
    QTest::keyClick(ok, Qt::Key_Return);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull());
}

TEST_F(WindowAccessibility, TheTreeOfSettingsWithEverySection) {
    const auto memory = std::make_shared<InMemorySharedStorage>();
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
        PreviewWindow preview([] {}, window.get(), [kind = example.kind](const URL& url, QImage* image) {
            PreviewContent content;
            content.kind = kind;
            content.title = QString::fromStdString(url.lastPathComponent());
            content.text = QStringLiteral("first line\nsecond line\n");
            if (image) {
                *image = QImage(40, 30, QImage::Format_RGB32);
                image->fill(Qt::red);
            }
            return content;
        });
        preview.show(URL::fileURL("/home/ada/Projects/notes.md"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return preview.isVisible(); }, 5000));
        EXPECT_EQ(joined(accessibilityFaults(preview)), QString());
    }
}

} // namespace
} // namespace ormivale
