/*
 * Drives real Qt windows through the demo driver and the frame recorder, both of which get their
 * window from a function. Driver steps that can fail return nothing on success and otherwise a
 * sentence that says why. Menus, chosen items and key presses take effect on a later turn of the
 * event loop, so the tests check that nothing has happened yet, call settle(), and then check the
 * effect. Opening a menu of the bar takes two calls in order, first finding it and then popping it
 * up.
 */
#include "AppFeature/Demo/DemoRecorder.hpp"
#include "AppFeature/Demo/QtDemoDriver.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/ExplorerFixtures.hpp"
#include "AppFeature/Map/TreemapView.hpp"
#include "AppFeature/Support/ExplorerRecorder.hpp"
#include "Architecture/Shared/SharedStorage.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using KeyPress = DemoScript::KeyPress;

// Handles events three times because work queued in one pass may queue more for the next.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Shortcuts and key focus need an active window, and activation may arrive later from the window
// system. This waits for it and returns false if it does not come in time.
bool showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// A main window with a View menu whose Zoom submenu holds one enabled and one dimmed item.
struct MenuWindow {
    // The ampersands mark mnemonics and are no part of a shown title: `Zoom &In` is found as Zoom
    // In. The lambdas here and in the driver capture this, so the struct must stay where it was
    // built.
    MenuWindow() {
        window.resize(640, 420);
        QMenu* view = window.menuBar()->addMenu(QStringLiteral("&View"));
        view->addAction(QStringLiteral("Show Largest Files"));
        QMenu* zoom = view->addMenu(QStringLiteral("&Zoom"));
        QAction* zoomIn = zoom->addAction(QStringLiteral("Zoom &In"));
        QObject::connect(zoomIn, &QAction::triggered, [this] { ++zoomedIn; });
        zoom->addSeparator();
        zoom->addAction(QStringLiteral("Zoom Out"))->setEnabled(false);
        zoom->addAction(QStringLiteral("Zoom In"))->setEnabled(false); // a later twin is never chosen
        window.menuBar()->addMenu(QStringLiteral("&File"));
    }
    QMainWindow window;
    int zoomedIn = 0;
    QtDemoDriver driver{[this] { return &window; }};
};

// Titles match in full and in case, without the ampersand, and the last one has to lead to a menu.
// View > Show Largest Files exists, but it is an item without a submenu and so is not found.
TEST(QtDemoDriverTest, FindsMenuBarMenusByTheirShownTitles) {
    MenuWindow menus;
    const struct {
        std::vector<std::string> titles;
        bool found;
    } cases[] = {
        {{"View"}, true},         {{"View", "Zoom"}, true},       {{"view"}, false},
        {{"View", "Show Largest Files"}, false}, {{"Nope", "Zoom"}, false}, {{"View", "Zoom", "More"}, false},
        {{"&View"}, false},
    };
    for (const auto& example : cases)
        EXPECT_EQ(menus.driver.findMenuBarMenu(example.titles), example.found) << example.titles.back();
}

TEST(QtDemoDriverTest, OpensAMenuOnALaterTurnAndChoosesInIt) {
    MenuWindow menus;
    ASSERT_TRUE(showActive(menus.window));
    QtDemoDriver& driver = menus.driver;
    EXPECT_EQ(driver.chooseMenuItem("Zoom In"), "No menu is open. Add a right-click or open-menu step first.");

    ASSERT_TRUE(driver.findMenuBarMenu({"View", "Zoom"}));
    EXPECT_EQ(driver.popUpFoundMenu(), std::nullopt);
    EXPECT_FALSE(driver.isMenuOpen()); // the step returns before the menu shows
    settle();
    ASSERT_TRUE(driver.isMenuOpen());
    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->pos(), menus.window.mapToGlobal(QPoint(16, 16)));

    // Another menu that opens meanwhile does not take the open one's place.
    QMenu other;
    other.addAction(QStringLiteral("Elsewhere"));
    other.popup(QPoint(400, 300));
    settle();
    // Dimmed items are listed too and the separator is left out, which is why Zoom In appears
    // twice. Elsewhere is on the screen, but in a menu the driver did not open.
    EXPECT_EQ(driver.chooseMenuItem("Elsewhere"), "The menu doesn\u2019t have Elsewhere. It has Zoom In, Zoom Out, Zoom In.");
    other.close();

    // A refusal leaves the menu open, so the next call can still choose from it.
    EXPECT_EQ(driver.chooseMenuItem("Zoom Out"), "Zoom Out is dimmed in the menu.");
    EXPECT_EQ(driver.chooseMenuItem("Zoom In"), std::nullopt);
    EXPECT_FALSE(driver.isMenuOpen());
    EXPECT_EQ(menus.zoomedIn, 0); // acted on a later turn, after the menu closed
    settle();
    EXPECT_EQ(menus.zoomedIn, 1);
    EXPECT_EQ(driver.chooseMenuItem("Zoom In"), "No menu is open. Add a right-click or open-menu step first.");
}

TEST(QtDemoDriverTest, KeyPressesFireShortcutsAfterTheEventsThatWaitAlready) {
    QMainWindow window;
    window.resize(400, 300);
    std::vector<std::string> happened;
    auto* find = new QAction(&window);
    find->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    window.addAction(find);
    QObject::connect(find, &QAction::triggered, [&] { happened.push_back("shortcut"); });
    ASSERT_TRUE(showActive(window));

    QtDemoDriver driver([&] { return &window; });
    // Queued before the key on purpose: if sendKey delivered the key at once, the shortcut would
    // come ahead of this event.
    QMetaObject::invokeMethod(qApp, [&] { happened.push_back("earlier"); }, Qt::QueuedConnection);
    EXPECT_EQ(driver.sendKey(KeyPress{"f", 0, KeyPress::command | KeyPress::shift}), std::nullopt);
    EXPECT_TRUE(happened.empty());
    settle();
    EXPECT_EQ(happened, (std::vector<std::string>{"earlier", "shortcut"}));

    // Command maps to Ctrl, and so does control on its own. Together they give Ctrl and Alt, which
    // keeps cmd-control-] apart from cmd-]. Option maps to Alt as well.
    const struct {
        KeyPress key;
        QKeyCombination expected;
    } keys[] = {
        {{"f", 0, KeyPress::command}, Qt::CTRL | Qt::Key_F},
        {{"f", 0, KeyPress::control}, Qt::CTRL | Qt::Key_F},
        {{"]", 0, KeyPress::command | KeyPress::control}, Qt::CTRL | Qt::ALT | Qt::Key_BracketRight},
        {{",", 0, KeyPress::command}, Qt::CTRL | Qt::Key_Comma},
        {{"1", 0, KeyPress::option | KeyPress::shift}, Qt::ALT | Qt::SHIFT | Qt::Key_1},
        {{"\x7F", 51, 0}, QKeyCombination(Qt::Key_Delete)},
        {{"\r", 36, 0}, QKeyCombination(Qt::Key_Return)},
        {{"\x1B", 53, 0}, QKeyCombination(Qt::Key_Escape)},
        {{" ", 49, 0}, QKeyCombination(Qt::Key_Space)},
        {{"\t", 48, 0}, QKeyCombination(Qt::Key_Tab)},
    };
    for (const auto& example : keys)
        EXPECT_EQ(QtDemoDriver::keyCombination(example.key), example.expected) << example.key.characters;
}

TEST(QtDemoDriverTest, KeyPressesReachASheetOverTheWindow) {
    QMainWindow window;
    window.resize(400, 300);
    ASSERT_TRUE(showActive(window));
    QDialog sheet(&window);
    sheet.setWindowModality(Qt::WindowModal);
    auto* field = new QLineEdit(&sheet);
    new QVBoxLayout(&sheet);
    sheet.layout()->addWidget(field);
    // open() returns at once, unlike exec(), which would hold the test here until the sheet
    // closed.
    sheet.open();
    field->setFocus();
    settle();
    // As without a window manager: the window under the sheet stays the active one.
    QApplication::setActiveWindow(&window);
    settle();

    // The driver is still given the main window, so it has to find the sheet over it by itself.
    QtDemoDriver driver([&] { return &window; });
    EXPECT_EQ(driver.sendKey(KeyPress{"a", 0, 0}), std::nullopt);
    settle();
    EXPECT_EQ(field->text(), QStringLiteral("a")) << "the key went to the window the sheet blocks";
    sheet.close();
    settle();
}

TEST(QtDemoDriverTest, MakesAnOrdinaryWindowKeyButNeverADialog) {
    QtDemoDriver driver([] { return nullptr; });
    QDialog dialog;
    dialog.show();
    EXPECT_FALSE(driver.chooseWindowToMakeKey());
    EXPECT_EQ(driver.sendKey(KeyPress{"a", 0, 0}), std::nullopt); // a key still reaches a panel

    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(driver.chooseWindowToMakeKey());
    driver.activateChosenWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(driver.isChosenWindowKey());
    settle();
}

TEST(QtDemoDriverTest, TheMapsShortcutMenuOpensForTheItemUnderThePoint) {
    const FileNode tree = testing::makeTree(
        "/data/Photos", testing::folder("Photos", {testing::file("beach.jpg", 3'000'000), testing::file("notes.txt", 1'000'000)}));
    testing::ExplorerRecorder recorder(Explorer::State(std::make_shared<InMemorySharedStorage>(), tree, Size{400, 300}));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("Photos"));
    // Puts the map 30 down in the window, so map and window coordinates differ. Map point (10,
    // -10) is window point (10, 20), which lies on the label, inside the window but off the map,
    // and must be refused.
    title->setFixedHeight(30);
    layout->addWidget(title);
    auto* map = new TreemapView(recorder.viewStore());
    map->setFixedSize(400, 300);
    layout->addWidget(map);

    QtDemoDriver driver([&] { return &window; });
    EXPECT_EQ(driver.popUpShortcutMenu(Point{10, 10}), "The map isn\u2019t in a window.");
    ASSERT_TRUE(showActive(window));
    EXPECT_EQ(driver.popUpShortcutMenu(Point{10, -10}), "The map has no shortcut menu at that point.");

    const Rect beach = recorder.state().frames({0}).back();
    EXPECT_EQ(driver.popUpShortcutMenu(Point{beach.midX(), beach.midY()}), std::nullopt);
    EXPECT_FALSE(driver.isMenuOpen());
    settle();
    ASSERT_NE(map->contextMenu(), nullptr);
    EXPECT_TRUE(driver.isMenuOpen());
    // Confirms that the point was read in map coordinates: taken as a window point, it would put
    // the menu 30 too high.
    EXPECT_EQ(map->contextMenu()->pos(), map->mapToGlobal(QPointF(beach.midX(), beach.midY()).toPoint()));
    map->contextMenu()->close();
    settle();
    EXPECT_FALSE(driver.isMenuOpen());
}

TEST(DemoRecorderTest, AMenuPastTheWindowsEdgeIsInItsFrameAndEveryFrameSharesOneCanvas) {
    testing::TemporaryFolder folder;
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::red);
    window.setPalette(palette);
    window.setGeometry(100, 100, 300, 200);
    ASSERT_TRUE(showActive(window));
    DemoRecorder recorder(folder / "frames", [&] { return &window; });

    EXPECT_EQ(recorder.capture(1), std::nullopt);
    QMenu menu;
    for (const char* title : {"Open", "Show in File Manager", "Copy Path"}) menu.addAction(QString::fromLatin1(title));
    // Starts at x 250 in a window 300 wide, so a menu wider than 50 sticks out. The frame then has
    // to be 250 plus the menu's width, while its height stays 200 because the menu ends above the
    // bottom edge.
    menu.popup(window.mapToGlobal(QPoint(250, 40)));
    settle();
    EXPECT_EQ(recorder.capture(2), std::nullopt);
    const QImage withMenu(recorder.files().at(1));
    EXPECT_EQ(withMenu.height(), 200);
    EXPECT_EQ(withMenu.width(), 250 + menu.width());
    EXPECT_EQ(withMenu.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_NE(withMenu.pixelColor(260, 50), QColor(Qt::red)); // the menu, drawn over the window
    menu.close();

    EXPECT_EQ(recorder.finish(), std::nullopt);
    // Loaded after finish() because this frame was taken before the menu opened, when nothing yet
    // called for a canvas wider than the window.
    const QImage first(recorder.files().at(0));
    EXPECT_EQ(first.size(), withMenu.size());
    EXPECT_EQ(first.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(first.pixelColor(withMenu.width() - 2, 10).alpha(), 0); // beyond the window: nothing
    EXPECT_EQ(QString(recorder.files().at(0)).section(u'/', -1), QStringLiteral("frame-0001-line-1.png"));
}

} // namespace
} // namespace ormivale
