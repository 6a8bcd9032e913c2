/*
 * Drives the treemap widget and the path bar with real Qt events and accessibility calls, and
 * checks what comes out: recorded actions, painted pixels, zoom rectangles and the texts and focus
 * a screen reader meets. Input goes from the widget through the recorder's view store into a list
 * of sent actions, and a reaction set by the test may then change the explorer state. Tests also
 * change that state directly with recorder.change, which sends no action, and look at how the
 * widget follows. MapFixture ties state, view and a hand-moved clock together at one size, so
 * frames read from the state serve as points in the view.
 */
#include "AppFeature/Map/MapCanvas.hpp"
#include "AppFeature/Text/MenuMnemonics.hpp"
#include "AppFeature/Explorer/Reducer/MapPointer.hpp"
#include "AppFeature/Map/MapAccessibility.hpp"
#include "AppFeature/Map/MapAccessibilityModel.hpp"
#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Map/PathBar.hpp"
#include "AppFeature/Map/PathBarModel.hpp"
#include "AppFeature/Map/TreemapView.hpp"
#include "AppFeature/Support/ExplorerRecorder.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "MapViewFixtures.hpp"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <map>

namespace ormivale {
namespace {

using testing::ExplorerRecorder;
using testing::file;
using testing::folder;
using testing::makeTree;
using testing::mapSampleTree;
using testing::mapState;
using namespace std::chrono_literals;
using Actions = std::vector<Explorer::Action>;

// A pure, opaque red, so that the locked outline's pixels can be compared for exact equality
// instead of by closeness.
const QColor viewAccent(255, 0, 0);

// Takes the light test palette and replaces its highlight, so that the accent the view paints with
// does not depend on the desktop the tests run on.
QPalette fixedPalette() {
    QPalette palette = testing::testPalette(Appearance::light);
    palette.setColor(QPalette::Highlight, viewAccent);
    return palette;
}

// A map the size of its layout, answering resizes and the few actions a test needs as the
// explorer would.
struct MapFixture {
    // The state gets the same width and height as the view, so a frame from the state's layout can
    // be used as a position in the view without scaling.
    explicit MapFixture(QSize size = {400, 300}, FileNode tree = mapSampleTree())
        : recorder(Explorer::State(std::make_shared<InMemorySharedStorage>(), tree, Size{double(size.width()), double(size.height())})) {
        // The lambda answers false where it leaves the state as it was. For a secondary click it
        // answers true even when no item lies under the point.
        recorder.setReaction([](Explorer::State& state, const Explorer::Action& action) {
            if (const auto* resized = std::get_if<Explorer::TreemapResized>(&action)) {
                // The state is built at the view's size, so the 400 by 300 that the view tells of
                // when shown ends here, without a second layout.
                if (state.mapSize == resized->size) return false;
                state.mapSize = resized->size;
                state.layOutMap();
                return true;
            }
            if (const auto* secondary = std::get_if<Explorer::TreemapSecondaryClicked>(&action)) {
                // Selecting the item under the pointer is what lets the context menu name it. A
                // point that hits no item keeps the earlier selection.
                if (const auto path = state.pathAt(secondary->point)) state.select(*path);
                return true;
            }
            return false;
        });
        view = std::make_unique<TreemapView>(recorder.viewStore());
        view->setPalette(fixedPalette());
        // The clock reads the fixture's own member through this, so a fixture must stay at the
        // address where it was built.
        view->setClock([this] { return now; });
        view->resize(size);
        view->show();
        // Showing the view sends its size. Dropping that action lets a test compare the whole
        // recorded list with its own input.
        recorder.clear();
    }

    // sendEvent delivers before it returns, so the actions can be checked on the next line. Taking
    // an rvalue lets callers pass a temporary event, which lives until the call is over.
    void send(QEvent&& event) { QApplication::sendEvent(view.get(), &event); }
    // The button is passed both as the one that changed and as the one held down. The type can be
    // replaced to send the second press of a double click.
    void press(QPointF at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               QEvent::Type type = QEvent::MouseButtonPress) {
        send(QMouseEvent(type, at, view->mapToGlobal(at), button, button, modifiers));
    }
    // The held buttons are empty here, because in Qt a release reports the state after the button
    // went up.
    void release(QPointF at, Qt::MouseButton button = Qt::LeftButton) {
        send(QMouseEvent(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier));
    }
    // The event's text is empty, so the view has just the key code, the modifiers and the repeat
    // flag to decide by.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
        send(QKeyEvent(QEvent::KeyPress, key, modifiers, QString(), autoRepeat));
    }
    // The movement is given as an angle delta, where 120 is one notch of a common wheel in Qt. The
    // pixel delta stays null, as with a plain mouse.
    void wheel(int delta) {
        const QPointF at(50, 50);
        send(QWheelEvent(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                         false));
    }

    // The last frame in the list is the item's own. The path must name an item in the current
    // layout, since back() on an empty list is undefined.
    Rect frameOf(const IndexPath& path) const { return recorder.state().frames(path).back(); }

    // Members are destroyed in reverse order, so the view goes first, while the store and the
    // clock value it uses still exist. Keep the view declared last.
    ExplorerRecorder recorder;
    // Time stands still until a test adds to this, which makes animation steps exact.
    std::chrono::steady_clock::time_point now{10s};
    std::unique_ptr<TreemapView> view;
};

// Uses its own recorder instead of the fixture, whose constructor would clear the very action this
// test is about.
TEST(TreemapView, TellsItsSizeWhenShownAndResized) {
    ExplorerRecorder recorder{Explorer::State()};
    TreemapView view(recorder.viewStore());
    view.resize(320, 200);
    // Qt holds back the resize event of a hidden widget until it is shown, so the explorer hears
    // of no size yet.
    EXPECT_TRUE(recorder.sent().empty());
    view.show();
    view.resize(500, 260);
    // Setting the size a widget already has causes no resize event. Three resize calls and one
    // show therefore give two actions.
    view.resize(500, 260);
    EXPECT_EQ(recorder.sent(), (Actions{Explorer::TreemapResized{Size{320, 200}}, Explorer::TreemapResized{Size{500, 260}}}));
}

// A table of inputs, each with the exact list of actions it must cause, in order. An empty list
// means that the map must send nothing.
TEST(TreemapView, InputToActions) {
    using Key = Explorer::ArrowKey;
    struct Case {
        const char* name;
        std::function<void(MapFixture&)> input;
        Actions actions;
    };
    // The last case sends three wheel events but expects two actions: 120 is up, -120 is down, and
    // 0 has no direction and sends nothing.
    const std::vector<Case> cases = {
        {"the pointer moves", [](MapFixture& m) { m.send(QMouseEvent(QEvent::MouseMove, QPointF(10, 20), QPointF(10, 20), Qt::NoButton, Qt::NoButton, Qt::NoModifier)); },
         {Explorer::TreemapHovered{Point{10, 20}}}},
        {"the pointer leaves once",
         [](MapFixture& m) {
             // A hover has to come first, since leaving is told only when the pointer was known to
             // be over the map.
             m.send(QMouseEvent(QEvent::MouseMove, QPointF(10, 20), QPointF(10, 20), Qt::NoButton, Qt::NoButton, Qt::NoModifier));
             m.send(QEvent(QEvent::Leave));
             // The pointer is already out, so this second Leave must not add another empty hover.
             m.send(QEvent(QEvent::Leave));
         },
         {Explorer::TreemapHovered{Point{10, 20}}, Explorer::TreemapHovered{std::nullopt}}},
        {"a drag past the map leaves it",
         [](MapFixture& m) {
             // The held left button matters: Qt keeps sending moves to the pressed widget even
             // when the pointer is outside it, and no Leave arrives meanwhile.
             m.send(QMouseEvent(QEvent::MouseMove, QPointF(10, 20), QPointF(10, 20), Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
             // At x = -5 the pointer is past the left edge, which counts as leaving. The next
             // move, to -9, is still outside and adds nothing, so three moves give two actions.
             m.send(QMouseEvent(QEvent::MouseMove, QPointF(-5, 20), QPointF(-5, 20), Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
             m.send(QMouseEvent(QEvent::MouseMove, QPointF(-9, 20), QPointF(-9, 20), Qt::NoButton, Qt::LeftButton, Qt::NoModifier));
         },
         {Explorer::TreemapHovered{Point{10, 20}}, Explorer::TreemapHovered{std::nullopt}}},
        {"a click", [](MapFixture& m) { m.press({30, 40}); m.release({30, 40}); }, {Explorer::TreemapClicked{Point{30, 40}}}},
        {"a double click is two clicks",
         [](MapFixture& m) {
             m.press({30, 40});
             m.release({30, 40});
             // Qt sends the second press of a double click as MouseButtonDblClick in place of
             // MouseButtonPress. A view that handled just the plain press would lose the second
             // click.
             m.press({30, 40}, Qt::LeftButton, Qt::NoModifier, QEvent::MouseButtonDblClick);
             m.release({30, 40});
         },
         {Explorer::TreemapClicked{Point{30, 40}}, Explorer::TreemapClicked{Point{30, 40}}}},
        {"a right click", [](MapFixture& m) { m.press({5, 6}, Qt::RightButton); }, {Explorer::TreemapSecondaryClicked{Point{5, 6}}}},
        {"a Ctrl-click is the secondary click alone", [](MapFixture& m) { m.press({5, 6}, Qt::LeftButton, Qt::ControlModifier); },
         {Explorer::TreemapSecondaryClicked{Point{5, 6}}}},
        {"the middle button", [](MapFixture& m) { m.press({5, 6}, Qt::MiddleButton); }, {}},
        {"arrows", [](MapFixture& m) { m.key(Qt::Key_Down); m.key(Qt::Key_Left); m.key(Qt::Key_Right); m.key(Qt::Key_Up); },
         {Explorer::ArrowKeyPressed{Key::down}, Explorer::ArrowKeyPressed{Key::left}, Explorer::ArrowKeyPressed{Key::right},
          Explorer::ArrowKeyPressed{Key::up}}},
        {"a held arrow repeats", [](MapFixture& m) { m.key(Qt::Key_Down); m.key(Qt::Key_Down, Qt::NoModifier, true); },
         {Explorer::ArrowKeyPressed{Key::down}, Explorer::ArrowKeyPressed{Key::down}}},
        {"Return and Space", [](MapFixture& m) { m.key(Qt::Key_Return); m.key(Qt::Key_Space); },
         {Explorer::SelectionLockToggled{}, Explorer::CommandInvoked{Explorer::Command::quickLook}}},
        {"keys with modifiers are the window's",
         [](MapFixture& m) { m.key(Qt::Key_Left, Qt::ShiftModifier); m.key(Qt::Key_Return, Qt::AltModifier); m.key(Qt::Key_Space, Qt::ControlModifier); },
         {}},
        {"wheel notches", [](MapFixture& m) { m.wheel(120); m.wheel(-120); m.wheel(0); },
         {Explorer::TreemapScrolled{Explorer::FocusDirection::up}, Explorer::TreemapScrolled{Explorer::FocusDirection::down}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per case keeps hover, selection and an open menu from reaching the next
        // one.
        MapFixture map;
        c.input(map);
        EXPECT_EQ(map.recorder.sent(), c.actions);
    }
}

// Follows one flag through a mixed run of keys and presses: keys the map handles switch it on,
// presses switch it off, and keys it leaves to the window do not touch it.
TEST(TreemapView, KeysShowTheFocusRingAndClicksHideIt) {
    MapFixture map;
    map.view->activateWindow();
    // setFocus() without an argument gives Qt::OtherFocusReason, so the map gains the keyboard
    // here without counting as used by keys.
    map.view->setFocus();
    EXPECT_FALSE(map.view->isUsingKeys());
    map.key(Qt::Key_Down);
    EXPECT_TRUE(map.view->isUsingKeys());
    map.key(Qt::Key_Left, Qt::ShiftModifier); // not the map's: changes nothing
    EXPECT_TRUE(map.view->isUsingKeys());
    // Sent while the flag is on, so this shows that the secondary click hides the ring just as the
    // plain press further down does.
    map.press({5, 6}, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_FALSE(map.view->isUsingKeys());
    if (QMenu* menu = map.view->contextMenu()) menu->close();
    map.key(Qt::Key_Up);
    EXPECT_TRUE(map.view->isUsingKeys());
    map.press({5, 6});
    EXPECT_FALSE(map.view->isUsingKeys());
    // Arriving by Tab (or Shift+Tab) is using the keys; a click or a program's focus is not.
    for (const auto reason : {Qt::TabFocusReason, Qt::BacktabFocusReason, Qt::OtherFocusReason}) {
        // Each round begins without focus and with the flag switched off by a press, so a true
        // value afterwards can come only from the focus event.
        map.view->clearFocus();
        map.press({5, 6});
        // The event is sent by hand so that its reason is certain and does not depend on whether
        // the platform activates the window.
        QFocusEvent arrival(QEvent::FocusIn, reason);
        map.send(std::move(arrival));
        EXPECT_EQ(map.view->isUsingKeys(), reason != Qt::OtherFocusReason) << reason;
    }
    map.view->setAlwaysShowsFocusRing(true);
    // A platform may refuse to activate a test's window. Comparing with the real focus and window
    // state holds either way, and shows that the setting does not put a ring on a map without the
    // keyboard.
    EXPECT_EQ(map.view->showsFocusRing(), map.view->hasFocus() && map.view->isActiveWindow());
}

// Goes from a secondary click through the selection to the menu's entries, then from an entry back
// to a recorded command, and repeats the opening from the keyboard.
TEST(TreemapView, TheContextMenuNamesTheClickedItemAndSendsCommands) {
    MapFixture map;
    // The middle of the music folder falls on song.mp3, the one item in it, which is why the
    // menu's first entry names the file and not the folder.
    const Rect music = map.frameOf({1});
    const QPointF at(music.midX(), music.midY());
    map.press(at, Qt::RightButton);
    // The press and the context menu event belong to one right click. Together they must send a
    // single TreemapSecondaryClicked, as the list of sent actions below demands.
    map.send(QContextMenuEvent(QContextMenuEvent::Mouse, at.toPoint(), map.view->mapToGlobal(at.toPoint())));
    QMenu* menu = map.view->contextMenu();
    ASSERT_NE(menu, nullptr);
    // Text and enabled state are compared together. Separators are skipped and mnemonic marks
    // removed, so the expected list holds the words as a reader sees them.
    std::vector<std::pair<QString, bool>> items;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) items.emplace_back(withoutMnemonic(action->text()), action->isEnabled());
    // The first entry is a disabled heading. Zoom Out is disabled too, because the map still shows
    // the root and has nothing to zoom out to.
    const std::vector<std::pair<QString, bool>> expected = {
        {"song.mp3  ·  4 MB  ·  Audio", false},
        {"Open", true}, {"Preview", true}, {"Show in File Manager", true}, {"Copy Path", true},
        {"Zoom In", true}, {"Zoom Out", false}, {"Select Enclosing Folder", true},
        {"Move to Trash", true},
    };
    EXPECT_EQ(items, expected);
    for (QAction* action : menu->actions())
        if (withoutMnemonic(action->text()) == QStringLiteral("Copy Path")) {
            // The portable form spells the keys the same way on each platform, unlike the native
            // form.
            EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+Alt+C"));
            action->trigger();
        }
    EXPECT_EQ(map.recorder.sent(), (Actions{Explorer::TreemapSecondaryClicked{Point{at.x(), at.y()}},
                                            Explorer::CommandInvoked{Explorer::Command::copyPath}}));
    menu->close();

    // The menu key opens the same menu on the selection, without a click of its own; opened from
    // the keyboard, its first entry is current, for a screen reader to read and Return to choose.
    const auto currentEntry = [&] {
        // The menu is asked for at each call, because a new opening may bring a new menu object.
        // The answer is an empty string both when there is no menu and when none of its entries is
        // current.
        QAction* current = map.view->contextMenu() ? map.view->contextMenu()->activeAction() : nullptr;
        return current ? withoutMnemonic(current->text()) : QString();
    };
    EXPECT_EQ(currentEntry(), QString()) << "opened by the pointer";
    // Emptied so that the check after the keyboard opening can tell that no secondary click was
    // sent for it.
    map.recorder.clear();
    // The event carries null positions, so the menu cannot find its item by point. It works on the
    // selection that the right click left behind.
    map.send(QContextMenuEvent(QContextMenuEvent::Keyboard, QPoint(), QPoint()));
    ASSERT_NE(map.view->contextMenu(), nullptr);
    // The heading is disabled, so the first entry that can be current is Open.
    EXPECT_EQ(currentEntry(), QStringLiteral("Open"));
    EXPECT_TRUE(map.recorder.sent().empty());
    map.view->contextMenu()->close();

    // Shift+F10 is the desktop's other key for it; F10 alone and Shift with another key are not.
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    } keys[] = {{"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, true},
                {"F10", Qt::Key_F10, Qt::NoModifier, false},
                {"Shift+F9", Qt::Key_F9, Qt::ShiftModifier, false}};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.name);
        map.key(key.key, key.modifiers);
        // After a close, contextMenu() may be null or may still give a hidden menu, so both are
        // tested before calling the menu open.
        EXPECT_EQ(map.view->contextMenu() != nullptr && map.view->contextMenu()->isVisible(), key.opens);
        if (key.opens) {
            EXPECT_EQ(currentEntry(), QStringLiteral("Open"));
        }
        if (map.view->contextMenu()) map.view->contextMenu()->close();
        QApplication::processEvents(); // the closed menu deletes itself
    }
    EXPECT_TRUE(map.recorder.sent().empty());
}

// Fractions are cut off, so 12.9 reads column 12. Positions in the view are taken as image pixels,
// which holds at a device pixel ratio of 1.
QColor viewPixel(const QImage& image, double x, double y) { return image.pixelColor(int(x), int(y)); }

// Reads single pixels across the left edge of a cell and the top edge of its folder, so a change
// in an outline's width, order or place shows up at once.
TEST(TreemapView, SelectionOutlinesAtTheirPixels) {
    MapFixture map;
    const IndexPath item{1, 0}; // music/song.mp3, inside the music folder
    // From here on this name means the folder's frame and hides the folder() function that builds
    // test trees.
    const Rect folder = map.frameOf({1});
    const Rect cell = map.frameOf(item);
    // The checks reach five columns in from the left edge. With a cell of at least 16 by 16, the
    // opposite edge and the top and bottom outlines stay clear of them.
    ASSERT_GE(std::min(cell.width(), cell.height()), 16);
    // With the cell starting on a whole pixel, x0 + n is exactly its nth column, and no outline is
    // blurred over two columns.
    const double x0 = std::ceil(cell.minX());
    ASSERT_EQ(x0, cell.minX()) << "the layout puts cells on whole pixels here";
    // Halfway down the cell the row crosses just the left side of the outline.
    const double y = std::round(cell.midY());

    map.recorder.change([&](Explorer::State& state) { state.itemPath = item; });
    // The selection is not locked yet: the outline is white in columns 0 and 1 and has ended by
    // column 2.
    const QImage hovered = map.view->grab().toImage();
    testing::saveTestImage(hovered, QStringLiteral("treemap-view-hovered"));
    EXPECT_EQ(viewPixel(hovered, x0, y), QColor(Qt::white));
    EXPECT_EQ(viewPixel(hovered, x0 + 1, y), QColor(Qt::white));
    EXPECT_NE(viewPixel(hovered, x0 + 2, y), QColor(Qt::white));

    map.recorder.change([&](Explorer::State& state) { state.isSelectionLocked = true; });
    const QImage locked = map.view->grab().toImage();
    testing::saveTestImage(locked, QStringLiteral("treemap-view-locked"));
    // Black at 60 % over the map at the outermost point, the accent from 1 to 4 points in.
    const QColor outer = viewPixel(locked, x0, y);
    // The colour underneath shows through, so darkness is tested instead of one exact colour. Even
    // over pure white, black at 60 % leaves 255 x 0.4 = 102, which is below 110.
    EXPECT_LT(outer.lightness(), 110);
    for (const double dx : {1.0, 2.0, 3.0}) EXPECT_EQ(viewPixel(locked, x0 + dx, y), viewAccent) << dx;
    // A second dark line closes the accent on its inner side. Read from the edge, the columns are
    // dark, three times accent, dark, and then no accent.
    EXPECT_LT(viewPixel(locked, x0 + 4, y).lightness(), 110);
    EXPECT_NE(viewPixel(locked, x0 + 5, y), viewAccent);

    // The enclosing folder's thin outline: its outermost row of points, darker than without it.
    const double fx = folder.minX() + folder.width() / 2;
    // The lock stays on for both pictures, so the item path is the one thing that differs between
    // plain and outlined.
    map.recorder.change([&](Explorer::State& state) { state.itemPath.reset(); });
    const QImage plain = map.view->grab().toImage();
    map.recorder.change([&](Explorer::State& state) { state.itemPath = item; });
    const QImage outlined = map.view->grab().toImage();
    EXPECT_LT(viewPixel(outlined, fx, folder.minY()).lightness(), viewPixel(plain, fx, folder.minY()).lightness());
    // The second row is the same with and without the outline, which proves it one pixel thick.
    EXPECT_EQ(viewPixel(outlined, fx, folder.minY() + 1), viewPixel(plain, fx, folder.minY() + 1));
}

// Separates changes that are merely drawn over the kept picture from those that need a new one, by
// watching the canvas's render count.
TEST(TreemapView, HoverAndSelectionReuseTheMapPicture) {
    MapFixture map;
    map.view->grab();
    const int first = map.view->canvas().renderCount();
    // A lower bound, since showing the view may have painted it before the grab did.
    EXPECT_GE(first, 1);
    for (const IndexPath& path : {IndexPath{0}, IndexPath{1}, IndexPath{1, 0}}) {
        // Item, pointer and lock change together and the lock flips in each round, so hovered and
        // locked outlines are both painted without a new rendering.
        map.recorder.change([&](Explorer::State& state) {
            state.itemPath = path;
            state.pointer = Point{3, 4};
            state.isSelectionLocked = !state.isSelectionLocked;
        });
        map.view->grab();
    }
    EXPECT_EQ(map.view->canvas().renderCount(), first);

    struct Change {
        const char* name;
        std::function<void(MapFixture&)> apply;
    };
    // These run one after another on the same map, so each starts from the picture the one before
    // it left.
    const std::vector<Change> changes = {
        {"a search", [](MapFixture& m) { m.recorder.change([](Explorer::State& s) { s.searchResults = SharedConst<ItemSet>(ItemSet()); }); }},
        {"a zoom", [](MapFixture& m) { m.recorder.change([](Explorer::State& s) { s.zoomPath = {0}; s.layOutMap(); }); }},
        {"a size", [](MapFixture& m) { m.view->resize(300, 200); }},
        {"an appearance", [](MapFixture& m) {
             // The window colour alone turns dark while the accent stays, which must already be
             // enough to make the old picture stale.
             QPalette dark = fixedPalette();
             dark.setColor(QPalette::Window, QColor(30, 30, 30));
             m.view->setPalette(dark);
         }},
    };
    int count = first;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply(map);
        map.view->grab();
        // Exactly one more: none would leave an old picture on screen, and two would be wasted
        // work. A resize reaches the map twice, as a widget event and as a newly laid out state,
        // yet may cost a single rendering.
        EXPECT_EQ(map.view->canvas().renderCount(), count + 1);
        count = map.view->canvas().renderCount();
    }
}

// Moves the fixture's clock by hand and asks the view for its rectangle, so no real time passes
// and no frame has to be painted.
TEST(TreemapView, ZoomAnimatesOnItsClock) {
    MapFixture map;
    // The rectangle is given in fractions of the map, not in pixels.
    const Rect start(0.25, 0.5, 0.5, 0.25);
    map.recorder.change([&](Explorer::State& state) { state.zoom = MapZoom{start, 1}; });
    EXPECT_EQ(map.view->zoomRect(), start);
    map.now += 150ms;
    const Rect midway = map.view->zoomRect();
    // At 150 of 300 ms the width is halfway between 0.5 and 1: (0.5 + 1) / 2 = 0.75. The tolerance
    // covers rounding alone.
    EXPECT_NEAR(midway.width(), 0.75, 1e-9);
    map.now += 150ms;
    // Compared for equality: a finished zoom has to rest exactly in place, without a remainder
    // from the interpolation.
    EXPECT_EQ(map.view->zoomRect(), MapZoom::inPlace);

    // A second zoom from the same rectangle animates again: the count changed.
    map.recorder.change([&](Explorer::State& state) { state.zoom = MapZoom{start, 2}; });
    EXPECT_EQ(map.view->zoomRect(), start);
    // Other changes leave a running animation alone.
    map.now += 100ms;
    // Taken 100 ms into the 300, so the rectangle is neither at its start nor at its end, and a
    // restart or a jump would be seen.
    const Rect running = map.view->zoomRect();
    map.recorder.change([&](Explorer::State& state) { state.itemPath = IndexPath{0}; });
    EXPECT_EQ(map.view->zoomRect(), running);

    map.view->setReducesMotion(true);
    // A new count would start an animation as before. With reduced motion the map is in place at
    // once, though the clock has not moved.
    map.recorder.change([&](Explorer::State& state) { state.zoom = MapZoom{start, 3}; });
    EXPECT_EQ(map.view->zoomRect(), MapZoom::inPlace);
}

TEST(TreemapView, AssistiveTechnologyReadsAndDrivesTheMap) {
    MapFixture map;
    // The map's window is the active one: an item reads as focused only while the map has the keyboard.
    QApplication::setActiveWindow(map.view.get());
    // Qt keeps accessible interfaces in its own cache, so the test must not delete this pointer.
    QAccessibleInterface* container = QAccessible::queryAccessibleInterface(map.view.get());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->text(QAccessible::Name), QStringLiteral("Map of data"));
    EXPECT_EQ(container->text(QAccessible::Value), QStringLiteral("Nothing selected"));
    ASSERT_EQ(container->childCount(), 3);
    std::vector<QString> names;
    for (int i = 0; i < container->childCount(); ++i) names.push_back(container->child(i)->text(QAccessible::Name));
    // The children come in the order of the tree's items, so child i stands for path {i}. The
    // checks on notes.txt, at index 2, build on that.
    EXPECT_EQ(names, (std::vector<QString>{"photos", "music", "notes.txt"}));
    QAccessibleInterface* notes = container->child(2);
    EXPECT_EQ(notes->text(QAccessible::Help), QStringLiteral("Opens Preview"));
    EXPECT_EQ(container->indexOfChild(notes), 2);
    const Rect notesFrame = map.frameOf({2});
    // Accessible rectangles are in screen coordinates, so the frame's corner is cut to whole
    // pixels and mapped to the screen before comparing.
    EXPECT_EQ(notes->rect().topLeft(), map.view->mapToGlobal(QPoint(int(notesFrame.minX()), int(notesFrame.minY()))));
    const QPoint inside = map.view->mapToGlobal(QPoint(int(notesFrame.midX()), int(notesFrame.midY())));
    // Compares pointers: a hit test must give the same object as listing the children, or a screen
    // reader would take them for two items.
    EXPECT_EQ(container->childAt(inside.x(), inside.y()), notes);

    QAccessibleActionInterface* actions = container->actionInterface();
    ASSERT_NE(actions, nullptr);
    // value(0) gives an empty string for an empty list, so a missing action fails the comparison
    // instead of crashing.
    EXPECT_EQ(actions->actionNames().value(0), QStringLiteral("Lock Selection"));
    // The fixture's reaction does not handle the toggle, so the state stays unlocked. The action
    // is renamed further down, when the test sets the lock itself.
    actions->doAction(QStringLiteral("Lock Selection"));
    notes->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    notes->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(map.recorder.sent(), (Actions{Explorer::SelectionLockToggled{}, Explorer::AccessibilityItemFocused{{2}},
                                            Explorer::AccessibilityItemActivated{{2}}}));
    // The reaction ignored the focus action as well, so this focus is remembered by the view and
    // does not come from the explorer state.
    EXPECT_TRUE(notes->state().focused);

    // The cursor follows the selection to another child; the texts follow the state.
    map.recorder.change([](Explorer::State& state) {
        state.itemPath = IndexPath{1};
        state.isSelectionLocked = true;
    });
    EXPECT_EQ(map.view->accessibilityFocus(), (IndexPath{1}));
    EXPECT_TRUE(container->child(1)->state().focused);
    EXPECT_EQ(container->text(QAccessible::Value), QStringLiteral("music, 4 MB, Mostly audio, locked"));
    EXPECT_EQ(container->actionInterface()->actionNames().value(0), QStringLiteral("Unlock Selection"));

    // Zoomed in, the children are the zoomed folder's, and an old child reads nothing.
    map.recorder.change([](Explorer::State& state) {
        state.zoomPath = {1};
        state.layOutMap();
    });
    // Name and children are read through the same container pointer as before: the map's object
    // stays while its contents change.
    EXPECT_EQ(container->text(QAccessible::Name), QStringLiteral("Map of music"));
    ASSERT_EQ(container->childCount(), 1);
    EXPECT_EQ(container->child(0)->text(QAccessible::Name), QStringLiteral("song.mp3"));
    // The old pointer is still held here, so the object must be able to answer that it is no
    // longer valid after its item has left the map.
    EXPECT_FALSE(notes->isValid());
}

// The children that read as focused, as the ids by which assistive technology knows them.
std::vector<QAccessible::Id> focusedChildren(TreemapView& view) {
    // Looks at direct children alone, so a locked item deep in the tree is found just when the
    // container lists it as a child of its own.
    QAccessibleInterface* container = QAccessible::queryAccessibleInterface(&view);
    std::vector<QAccessible::Id> focused;
    for (int i = 0; i < container->childCount(); ++i)
        if (container->child(i)->state().focused) focused.push_back(QAccessible::uniqueId(container->child(i)));
    return focused;
}

// Walks the lock through the tree with arrow keys and compares object ids at each step: a move
// needs a different object, and a return needs the one used before.
TEST(TreemapView, KeysThatMoveTheLockMoveTheAccessibilityFocusOntoTheLockedItem) {
    MapFixture map;
    // This takes the place of the fixture's reaction, so resizes have to be answered here again
    // next to the arrow keys.
    map.recorder.setReaction([](Explorer::State& state, const Explorer::Action& action) {
        if (const auto* resized = std::get_if<Explorer::TreemapResized>(&action)) {
            state.mapSize = resized->size;
            state.layOutMap();
            return true;
        }
        if (const auto* arrow = std::get_if<Explorer::ArrowKeyPressed>(&action)) {
            // The path is kept before the move so that a key with nowhere to go is reported as no
            // change.
            const auto before = state.itemPath;
            moveSelection(arrow->key, state);
            return state.itemPath != before;
        }
        return false;
    });
    QApplication::setActiveWindow(map.view.get());
    map.view->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(map.view->hasFocus());
    const auto nameOf = [&](const IndexPath& path) {
        // The path has to exist in the current tree, as the node found is used without a check.
        return QString::fromStdString(std::string(map.recorder.state().root->nodeAt(path)->name()));
    };

    // The pointer only hovering over the focused map moves nothing a listener hears.
    map.recorder.change([](Explorer::State& state) { state.itemPath = IndexPath{2}; });
    // The item path is set but not locked, so the focus stays with the map itself even though the
    // map has the keyboard.
    EXPECT_EQ(map.view->accessibilityFocus(), std::nullopt);

    // Locked on song.mp3, inside music: an item deeper than the map's listed children.
    map.recorder.change([](Explorer::State& state) {
        state.isSelectionLocked = true;
        state.itemPath = IndexPath{1, 0};
    });
    EXPECT_EQ(map.view->accessibilityFocus(), (IndexPath{1, 0}));
    // Each item is an object of its own, whatever place among the map's children it takes: a
    // screen reader hears a move only onto an object it does not hold already. Coming back to
    // an item comes back to its object.
    std::map<IndexPath, QAccessible::Id> objects;
    auto previous = focusedChildren(*map.view);
    ASSERT_EQ(previous.size(), 1u);
    // The starting item is stored as well, so a walk that returns to song.mp3 is held to the
    // object seen here.
    objects[IndexPath{1, 0}] = previous[0];
    std::vector<QString> locked;
    int deepMoves = 0;
    for (const int key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Down,
                          Qt::Key_Right, Qt::Key_Up}) {
        const auto before = map.recorder.state().selection();
        map.key(key);
        const auto after = map.recorder.state().selection();
        ASSERT_TRUE(after);
        // A key may leave the lock where it is. Just the real moves are collected, for the count
        // after the loop.
        if (after != before) locked.push_back(nameOf(*after));
        // The item the keys locked is the accessibility focus, and reads as focused.
        EXPECT_EQ(map.view->accessibilityFocus(), after);
        // Name and id are checked separately: the right name on a reused object would pass here
        // and fail in the comparison of ids below.
        QAccessibleInterface* container = QAccessible::queryAccessibleInterface(map.view.get());
        std::vector<QString> focused;
        for (int i = 0; i < container->childCount(); ++i)
            if (container->child(i)->state().focused) focused.push_back(container->child(i)->text(QAccessible::Name));
        EXPECT_EQ(focused, std::vector<QString>{nameOf(*after)}) << key;
        const auto object = focusedChildren(*map.view);
        ASSERT_EQ(object.size(), 1u) << key;
        if (after != before) {
            EXPECT_NE(object[0], previous[0]) << "the lock moved onto " << nameOf(*after).toStdString()
                                              << ", an object the reader holds already";
            // A path longer than one step lies inside a folder, such as {1, 0}. Moves between two
            // such items are counted because neither is among the map's top-level children.
            if (before->size() > 1 && after->size() > 1) ++deepMoves;
        }
        // emplace keeps an entry that is already there. A first visit stores the id and compares
        // it with itself, while a later visit compares the new id with the stored one.
        EXPECT_EQ(objects.emplace(*after, object[0]).first->second, object[0])
            << "the keys came back to " << nameOf(*after).toStdString() << ", another object";
        previous = object;
    }
    // Without these two bounds, a layout in which the arrows hardly move would let the test pass
    // without having tried anything.
    ASSERT_GE(locked.size(), 3u) << "the keys moved the lock too rarely for the test to tell";
    ASSERT_GE(deepMoves, 2) << "the keys moved between deep items too rarely for the test to tell";
}

// Every move of the lock is heard: a screen reader hears the focus move onto an object it does not
// hold already. The zoomed folder itself and an unlocked map are the map's own object, whose value
// names the selection; locking again after unlocking moves the focus back onto the item.
TEST(TreemapView, EveryMoveOfTheLockMovesTheFocusOntoAnotherObject) {
    MapFixture map;
    QApplication::setActiveWindow(map.view.get());
    map.view->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(map.view->hasFocus());
    map.recorder.change([](Explorer::State& state) {
        // Zooming happens before the listener is set, so its events do not mix with those of the
        // moves below.
        state.zoomPath = {1};
        state.layOutMap();
    });
    // The objects the map told focus of, by name and by the id a screen reader knows them by.
    std::vector<std::pair<QString, QAccessible::Id>> told;
    setMapAccessibilityListener([&](QAccessibleEvent& event) {
        // Changes of value or name may be announced too. Dropping them leaves a list of focus
        // moves alone.
        if (event.type() != QAccessible::Focus) return;
        QAccessibleInterface* focused = event.accessibleInterface();
        // The map's own object reads the selection as its description.
        const QString description = focused->text(QAccessible::Description);
        told.emplace_back(focused->text(QAccessible::Name), QAccessible::uniqueId(focused));
        // Locked with the focus on the map itself means that the selection is the zoomed folder,
        // so the description has to begin with its name, music.
        if (focused->object() == map.view.get() && map.recorder.state().isSelectionLocked) {
            EXPECT_TRUE(description.startsWith(QStringLiteral("music, "))) << description.toStdString();
        }
    });
    // Each change builds on the state left by the one before. With the path {1, 0}, a focus depth
    // of 1 keeps {1}, which is the zoomed folder, so the map's own object is heard.
    const struct {
        const char* move;
        std::function<void(Explorer::State&)> change;
        QString heard; // the name of the object the focus moves onto
    } moves[] = {
        {"the lock on song.mp3", [](Explorer::State& s) {
             s.isSelectionLocked = true;
             s.itemPath = IndexPath{1, 0};
         }, QStringLiteral("song.mp3")},
        {"Ctrl+[ up to the zoomed folder", [](Explorer::State& s) { s.selectionFocusDepth = 1; }, QStringLiteral("Map of music")},
        {"Ctrl+] back", [](Explorer::State& s) { s.selectionFocusDepth.reset(); }, QStringLiteral("song.mp3")},
        {"unlocked", [](Explorer::State& s) { s.isSelectionLocked = false; }, QStringLiteral("Map of music")},
        {"locked again", [](Explorer::State& s) { s.isSelectionLocked = true; }, QStringLiteral("song.mp3")},
    };
    QAccessible::Id before = 0;
    for (const auto& move : moves) {
        SCOPED_TRACE(move.move);
        told.clear();
        map.recorder.change(move.change);
        // One change, one focus event: the first move sets the lock and the path together and
        // still may not announce the focus twice.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].first, move.heard);
        EXPECT_NE(told[0].second, before) << "onto the object the reader holds already";
        // Each id is compared with the one just before it, not with older ones, since song.mp3 and
        // the map take turns here.
        before = told[0].second;
    }
    setMapAccessibilityListener({});
}

// Only one object has the focus: the locked item reads as focused while the map has the
// keyboard, not while another control or window has it; a screen reader's focus action on the
// item brings the keyboard to the map.
TEST(TreemapView, TheLockedItemReadsAsFocusedOnlyWhileTheMapHasTheKeyboard) {
    MapFixture map;
    // Declared after the fixture and so destroyed before it: the window takes its field and its
    // map along while the store they use still exists.
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* view = new TreemapView(map.recorder.viewStore(), &window);
    // The map keeps the 400 by 300 of the recorder's state below a strip of 40 for the field, so
    // its layout still fits.
    view->setGeometry(0, 40, 400, 300);
    window.resize(400, 340);
    window.show();
    QLineEdit elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&window);
    view->setFocus(Qt::TabFocusReason);
    map.recorder.change([](Explorer::State& state) {
        state.isSelectionLocked = true;
        state.itemPath = IndexPath{1, 0};
    });
    ASSERT_EQ(view->accessibilityFocus(), (IndexPath{1, 0}));
    const auto lockedItem = [&] {
        // Searches by name, because the place of a deep item among the children is not fixed. The
        // result is null if the item is not listed, and the case that uses it relies on finding
        // it.
        QAccessibleInterface* container = QAccessible::queryAccessibleInterface(view);
        for (int i = 0; i < container->childCount(); ++i)
            if (container->child(i)->text(QAccessible::Name) == QStringLiteral("song.mp3")) return container->child(i);
        // The cast gives both returns the same type, which a lambda without a declared return type
        // requires.
        return static_cast<QAccessibleInterface*>(nullptr);
    };
    // After a move, keyboard is the widget that must hold the focus, and focusedItems is how many
    // of the map's children may then read as focused.
    struct Case {
        const char* name;
        std::function<void()> move;
        QWidget* keyboard;
        size_t focusedItems;
    };
    // The order matters: the field takes the keyboard away first, so that the screen reader's
    // action has something to bring back.
    const std::vector<Case> cases = {
        {"the map", [] {}, view, 1},
        {"a field beside it", [&] { field->setFocus(Qt::TabFocusReason); }, field, 0},
        {"a screen reader's focus action on the item",
         [&] { lockedItem()->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction()); }, view, 1},
        {"another window",
         [&] {
             QApplication::setActiveWindow(&elsewhere);
             elsewhere.setFocus(Qt::TabFocusReason);
         },
         &elsewhere, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.move();
        // Checks that the move really put the keyboard there. Otherwise a count of 0 could come
        // from a failed focus change.
        ASSERT_TRUE(c.keyboard->hasFocus());
        // Which item has the accessibility focus stays the same throughout. What changes with the
        // keyboard is whether that item reads as focused.
        EXPECT_EQ(view->accessibilityFocus(), (IndexPath{1, 0}));
        EXPECT_EQ(focusedChildren(*view).size(), c.focusedItems);
    }
}

// --- Path bar ---

TEST(PathBar, SegmentsAndWhatClickingThemSends) {
    // One folder name holds markup and an ampersand, to show that names are neither taken as rich
    // text nor as mnemonics. The last is long enough to overflow a bar 200 wide.
    ExplorerRecorder recorder(Explorer::State(
        std::make_shared<InMemorySharedStorage>(),
        makeTree("/data", folder("data", {folder("<b>R&D</b>", {folder("deep", {folder("a rather long folder name that goes on", {file("f", 10)})})})})),
        Size{400, 300}));
    PathBar bar(recorder.viewStore());
    bar.resize(200, bar.sizeHint().height());
    bar.show();
    ASSERT_EQ(bar.segmentWidgets().size(), 1u);
    EXPECT_EQ(bar.accessibleName(), QStringLiteral("Path"));

    // Three steps below the root give four segments: the root and one for each step.
    recorder.change([](Explorer::State& state) { state.zoomPath = {0, 0, 0}; });
    const auto& segments = bar.segmentWidgets();
    ASSERT_EQ(segments.size(), 4u);
    std::vector<QString> texts;
    // Stops before the last segment, which is the current folder and holds a label instead of a
    // button.
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        auto* button = qobject_cast<QToolButton*>(segments[i]);
        ASSERT_NE(button, nullptr) << i;
        EXPECT_TRUE(button->autoRaise());
        texts.push_back(button->text());
    }
    // In a button's text a single ampersand marks a mnemonic, so R&D has to be stored as R&&D to
    // be displayed as R&D.
    EXPECT_EQ(texts, (std::vector<QString>{"data", "<b>R&&D</b>", "deep"}));
    auto* current = segments.back()->findChild<QLabel*>();
    ASSERT_NE(current, nullptr);
    // Plain text keeps a folder name that looks like markup from being formatted by the label.
    EXPECT_EQ(current->textFormat(), Qt::PlainText);
    EXPECT_EQ(current->text(), QStringLiteral("a rather long folder name that goes on"));
    EXPECT_GE(current->font().weight(), QFont::DemiBold);

    // Too long for the bar: scrolled to its end, no scroll bar.
    QApplication::processEvents();
    // A maximum above 0 means that the contents are wider than the bar, without which the check of
    // the scroll position would prove nothing.
    EXPECT_GT(bar.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(bar.horizontalScrollBar()->value(), bar.horizontalScrollBar()->maximum());
    EXPECT_EQ(bar.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    testing::saveTestImage(bar.grab().toImage(), QStringLiteral("path-bar"));

    // The explorer zooms out while the clicked button is still telling of its click.
    recorder.setReaction([](Explorer::State& state, const Explorer::Action& action) {
        // The depth says how many steps to keep: 2 turns {0, 0, 0} into {0, 0}, and 0 leads back
        // to the root.
        state.zoomPath.resize(size_t(std::get<Explorer::PathBarFolderTapped>(action).depth));
        return true;
    });
    qobject_cast<QToolButton*>(segments[2])->click();
    // Two steps are left, which with the root makes three segments. They are fetched anew for the
    // next click, because the first one changed the bar.
    ASSERT_EQ(bar.segmentWidgets().size(), 3u);
    qobject_cast<QToolButton*>(bar.segmentWidgets()[0])->click();
    EXPECT_EQ(recorder.sent(), (Actions{Explorer::PathBarFolderTapped{2}, Explorer::PathBarFolderTapped{0}}));
    EXPECT_EQ(bar.segmentWidgets().size(), 1u);
    // Lets what the clicks left in the event queue run while the bar still exists.
    QApplication::processEvents();
}

// The bar is as tall with folder buttons as without (the map under it stays in place), and the
// buttons' texts stand on the current folder's baseline. The names have flat bottoms only, so
// the lowest row of ink in each is its baseline.
TEST(PathBar, KeepsItsHeightAndItsTextsOnOneBaseline) {
    ExplorerRecorder recorder(Explorer::State(std::make_shared<InMemorySharedStorage>(),
                                              makeTree("/HILL", folder("HILL", {folder("ELM", {folder("MINT", {file("f", 10)})})})),
                                              Size{400, 300}));
    PathBar bar(recorder.viewStore());
    bar.resize(600, bar.sizeHint().height());
    bar.show();
    QApplication::processEvents();
    // The height with the root alone, kept for comparison before folder buttons appear.
    const int alone = bar.sizeHint().height();
    recorder.change([](Explorer::State& state) { state.zoomPath = {0, 0}; });
    QApplication::processEvents();
    EXPECT_EQ(bar.sizeHint().height(), alone);

    bar.resize(600, bar.sizeHint().height());
    const QImage image = testing::renderWidget(bar, Appearance::light, QStringLiteral("path-bar-baseline"));
    const QColor background = bar.palette().color(QPalette::Window);
    // Finds the lowest row of a segment with visible ink. Rows are scanned downwards, so the last
    // match wins, and a contrast of at least 3 leaves out faint smoothing at the edges of letters.
    const auto baseline = [&](QWidget* segment) {
        // The segment's rectangle is moved into the bar's coordinates and cut to the picture, so
        // no pixel outside the image is read.
        const QRect area = QRect(segment->mapTo(&bar, QPoint(0, 0)), segment->size()) & image.rect();
        // Stays -1 if the segment shows no ink.
        int lowest = -1;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (MapPalette::contrastRatio(image.pixelColor(x, y), background) >= 3) lowest = y;
        return lowest;
    };
    const auto& segments = bar.segmentWidgets();
    ASSERT_EQ(segments.size(), 3u);
    const int current = baseline(segments[2]);
    // Rules out -1, with which three blank segments would agree with each other and pass.
    EXPECT_GT(current, 0);
    EXPECT_EQ(baseline(segments[0]), current) << "HILL";
    EXPECT_EQ(baseline(segments[1]), current) << "ELM";
}

// A folder name of 255 characters is shown shortened in the middle: the root stays in the bar.
TEST(PathBar, ALongFolderNameLeavesTheRootInView) {
    const std::string longName(255, 'n');
    ExplorerRecorder recorder(Explorer::State(
        std::make_shared<InMemorySharedStorage>(),
        makeTree("/data", folder("data", {folder(longName, {folder(longName, {file("f", 10)})})})), Size{400, 300}));
    PathBar bar(recorder.viewStore());
    // Two names of 255 characters do not fit into 900 at full length, so the bar can show the
    // whole path just by shortening them.
    bar.resize(900, bar.sizeHint().height());
    bar.show();
    recorder.change([](Explorer::State& state) { state.zoomPath = {0, 0}; });
    QApplication::processEvents();
    EXPECT_EQ(bar.horizontalScrollBar()->maximum(), 0) << "the whole path fits";
    const auto& segments = bar.segmentWidgets();
    ASSERT_EQ(segments.size(), 3u);
    auto* middle = qobject_cast<QToolButton*>(segments[1]);
    ASSERT_NE(middle, nullptr);
    // U+2026 is the ellipsis character, put where part of the name was left out.
    EXPECT_TRUE(middle->text().contains(QChar(0x2026))) << middle->text().toStdString();
    // A screen reader still gets the full name, as the shortening concerns the visible text alone.
    EXPECT_EQ(middle->accessibleName(), QString::fromStdString(longName));
    auto* current = segments.back()->findChild<QLabel*>();
    ASSERT_NE(current, nullptr);
    // The current folder is a label and not a button, so its shortening and its full accessible
    // name are checked separately.
    EXPECT_TRUE(current->text().contains(QChar(0x2026)));
    EXPECT_EQ(current->accessibleName(), QString::fromStdString(longName));
    testing::saveTestImage(bar.grab().toImage(), QStringLiteral("path-bar-long-name"));
}

} // namespace
} // namespace ormivale
