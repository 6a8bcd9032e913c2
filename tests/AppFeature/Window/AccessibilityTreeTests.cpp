// Each window as a screen reader walks it: every node it can reach, checked against what a person
// listening would be told. A node that takes the focus has a name; no name is only blanks; no role
// claims what the node is not (a line that reads as a frame, a text that reads as a pane, a choice
// of one that reads as check boxes, a window that reads as a pane).

#include "AppFeature/Help/HelpSharedValues.hpp"
#include "AppFeature/Help/HelpView.hpp"
#include "AppFeature/Map/MapViewFixtures.hpp"
#include "AppFeature/Portrait/PortraitFixtures.hpp"
#include "AppFeature/Settings/SettingsView.hpp"
#include "AppFeature/Support/ExplorerRecorder.hpp"
#include "AppFeature/Support/HelpFixtures.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "AppFeature/Window/ExplorerWindow.hpp"
#include "AppFeature/Window/PreviewContent.hpp"
#include "AppFeature/Window/PreviewWindow.hpp"
#include "AppFeature/Window/WindowFixtures.hpp"
#include "Architecture/Shared/SharedStorage.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QMenu>
#include <QSplitterHandle>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace ormivale {
namespace {

using testing::ExplorerRecorder;

// Some nodes, such as the cells of a view, have no QObject behind them and are called "item" in
// the message.
QString describeNode(QAccessibleInterface* node) {
    return QStringLiteral("%1 \"%2\" (role %3)")
        .arg(node->object() ? QString::fromLatin1(node->object()->metaObject()->className()) : QStringLiteral("item"),
             node->text(QAccessible::Name))
        .arg(int(node->role()));
}

// A null object is no separator: the casts give null for it and the last test checks for it.
bool isSeparatorWidget(const QObject* object) {
    if (const auto* line = qobject_cast<const QFrame*>(object))
        if (line->frameShape() == QFrame::HLine || line->frameShape() == QFrame::VLine) return true;
    // The separator of a tool bar is a private class of Qt, so it can only be told by its class
    // name.
    return qobject_cast<const QSplitterHandle*>(object) || (object && object->inherits("QToolBarSeparator"));
}

// Exclusiveness comes either from the button itself, as radio buttons have it by default, or from
// its group. A button that cannot be checked is no choice, even in an exclusive group.
bool isExclusiveChoice(const QObject* object) {
    const auto* button = qobject_cast<const QAbstractButton*>(object);
    if (!button || !button->isCheckable()) return false;
    return button->autoExclusive() || (button->group() && button->group()->exclusive());
}

// What the node would tell a listener wrongly; empty when nothing.
QStringList faultsOf(QAccessibleInterface* node, bool isTop) {
    // The rules are independent and one node can break several: a focusable button named " " is
    // named only by blanks, takes the focus without a name and is a control without a name.
    QStringList faults;
    const QString name = node->text(QAccessible::Name);
    const QAccessible::Role role = node->role();
    const QAccessible::State state = node->state();
    const QObject* object = node->object();
    if (role == QAccessible::NoRole) faults << QStringLiteral("has no role (reads as unknown)");
    if (!name.isEmpty() && name.trimmed().isEmpty()) faults << QStringLiteral("is named only by blanks");
    if (state.focusable && name.trimmed().isEmpty()) faults << QStringLiteral("takes the focus without a name");
    // These roles need a name even where the node does not take the focus, as with a tool button
    // that is only clicked; the rule on focus would pass over it.
    static const QAccessible::Role controls[] = {QAccessible::Button, QAccessible::CheckBox, QAccessible::RadioButton,
                                                 QAccessible::ButtonMenu, QAccessible::ButtonDropDown,
                                                 QAccessible::MenuItem, QAccessible::ComboBox, QAccessible::EditableText};
    if (std::find(std::begin(controls), std::end(controls), role) != std::end(controls) && name.trimmed().isEmpty())
        faults << QStringLiteral("is a control without a name");
    if (role == QAccessible::ProgressBar && name.trimmed().isEmpty()) faults << QStringLiteral("is a progress bar without a name");
    // Only the node the walk starts from is held to the window roles, and only the nodes below it
    // to the rule against frames.
    if (isTop && role != QAccessible::Window && role != QAccessible::Dialog && role != QAccessible::AlertMessage)
        faults << QStringLiteral("is a window that does not read as one");
    if (!isTop && role == QAccessible::Border) faults << QStringLiteral("reads as a frame");
    if (isSeparatorWidget(object) && role != QAccessible::Separator) faults << QStringLiteral("is a line that is no separator");
    // A pane holds other things: one that holds nothing but says a text is a label.
    if (role == QAccessible::Client && node->childCount() == 0 && !name.trimmed().isEmpty())
        faults << QStringLiteral("is a text that reads as a pane");
    if (isExclusiveChoice(object)) {
        if (role != QAccessible::RadioButton) faults << QStringLiteral("is a choice of one that is no radio button");
        // A node without an action interface offers no actions, so it counts as one that cannot
        // take the focus.
        const QStringList actions = node->actionInterface() ? node->actionInterface()->actionNames() : QStringList();
        if (!actions.contains(QAccessibleActionInterface::setFocusAction()))
            faults << QStringLiteral("is a choice that cannot take the focus");
    }
    return faults;
}

// The faults of every node that shows, from the window down, as a screen reader reaches them:
// through the children each node names.
QStringList accessibilityFaults(QWidget& window) {
    // The window must be showing before the walk: a hidden one is skipped with everything below it
    // and gives an empty list, just like a window without faults.
    QStringList faults;
    // A stack of nodes still to visit, each with the path that leads to it. The interfaces belong
    // to Qt's accessibility cache, so the walk deletes none of them.
    std::vector<std::pair<QAccessibleInterface*, QString>> pending{{QAccessible::queryAccessibleInterface(&window), QString()}};
    bool isTop = true;
    while (!pending.empty()) {
        // The pair is copied out because pop_back destroys the entry, and pushing the children may
        // move the whole stack.
        auto [node, path] = pending.back();
        pending.pop_back();
        // Nothing below an invisible node is visited, as its children are pushed only further
        // down. A child that comes back null is passed over.
        if (!node || node->state().invisible) continue;
        const QString here = path + QStringLiteral(" / ") + describeNode(node);
        for (const QString& fault : faultsOf(node, isTop)) faults << here + QStringLiteral(": ") + fault;
        isTop = false;
        // Pushed last to first, so that the first child is popped first and the faults come out in
        // the order of the tree, each node before its children.
        for (int index = node->childCount() - 1; index >= 0; --index) pending.emplace_back(node->child(index), here);
    }
    return faults;
}

// Compared with an empty string, so that a failing test prints every fault on a line of its own.
QString joined(const QStringList& faults) { return faults.join(QLatin1Char('\n')); }

// Holds a main window on a recorded store, which a test opens in the state it wants to walk; the
// tests of settings and help use only the style set up here.
class AccessibilityTree : public ::testing::Test {
protected:
    void SetUp() override { testing::useTestStyle(); }

    // Shows the window at a fixed size and palette, then lets the waiting events run so that the
    // walk meets a window already laid out. The first service answers true for any URL and the
    // second does nothing.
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
        // The path counts from the root: the first child of the root's second child, which lies
        // inside the folder at {1} that the map is zoomed into.
        state.select(IndexPath{1, 0});
        state.isSelectionLocked = true;
        return state;
    }

    // Declared before the window built on its store, so that the window is destroyed first when
    // the test ends.
    std::unique_ptr<ExplorerRecorder> recorder;
    std::unique_ptr<ExplorerWindow> window;
};

TEST_F(AccessibilityTree, TheMainWindowInEachOfItsStates) {
    // Each call edits a fresh state, so no case sees the changes of another.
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
    // The counts are the same with and without items, so the two first-scan cases differ only in
    // the preview's list.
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
        // Used by the cases that give no width; only the narrow window sets its own.
        int width = 1040;
    } cases[] = {
        {"a map with a selection", zoomedState()},
        {"a narrow window", zoomedState(), 640},
        {"a locked selection of nothing", zoomed([](Explorer::State& s) {
             // The lock set by zoomedState stays on, so taking the path away leaves a locked
             // selection without an item.
             s.itemPath = std::nullopt;
             s.hasLockedSelection.set(true);
         })},
        {"the map scanned again", zoomed([](Explorer::State& s) {
             // The root stays in the state, unlike in a first scan, so there is both a map and a
             // scan of the same folder.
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
        // open() gives every window the full width, so the case's own width comes after it and
        // needs another round of events to be laid out.
        window->resize(example.width, 680);
        QApplication::processEvents();
        EXPECT_EQ(joined(accessibilityFaults(*window)), QString());
    }
}

TEST_F(AccessibilityTree, TheDiskPortraitSheet) {
    open(zoomedState());
    // The sheet is opened by a change of state on a window already showing, not by a click.
    recorder->change([](Explorer::State& s) {
        s.destination = ExplorerDestination::State::portrait(testing::portraitFixtureSubject(true));
    });
    QApplication::processEvents();
    // Dialogs that are not showing are passed over, and the assertion ends the test before a
    // missing sheet could be dereferenced.
    QDialog* sheet = nullptr;
    for (QDialog* dialog : window->findChildren<QDialog*>())
        if (dialog->isVisible()) sheet = dialog;
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(joined(accessibilityFaults(*sheet)), QString());
}

TEST_F(AccessibilityTree, SettingsWithEverySection) {
    // Settings live in memory, so the test neither reads nor changes those of the person running
    // it. Updates and the last path are given values too, so that their sections have something to
    // show.
    const auto memory = std::make_shared<InMemorySharedStorage>();
    // Both callbacks hold this by reference; declared before the view, it outlives them.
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

TEST_F(AccessibilityTree, Help) {
    // Declared before the view that is given it, so it is still there when the view is destroyed.
    HelpSharedValues values(std::make_shared<InMemorySharedStorage>());
    HelpView help(testing::helpCatalog(), values);
    help.show();
    QApplication::processEvents();
    EXPECT_EQ(joined(accessibilityFaults(help)), QString());
}

TEST_F(AccessibilityTree, ThePreviewOfATextAndOfAnImage) {
    open(zoomedState());
    const struct {
        const char* name;
        PreviewContent::Kind kind;
    } cases[] = {{"text", PreviewContent::Kind::text}, {"image", PreviewContent::Kind::image}};
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // The kind is captured by value, so the loader does not depend on the loop's variable
        // whenever it is called. The image pointer may be null and is tested before it is written
        // to.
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
        // The preview need not be visible as soon as show() returns, so events run for up to five
        // seconds. A preview that never shows is reported here, as the walk would find nothing in
        // it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return preview.isVisible(); }, 5000));
        EXPECT_EQ(joined(accessibilityFaults(preview)), QString());
    }
}

} // namespace
} // namespace ormivale
