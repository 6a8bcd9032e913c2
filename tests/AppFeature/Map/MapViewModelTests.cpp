/*
 * Tests the logic around the treemap without showing a widget: selection outlines, zoom animation,
 * key, click and wheel handling, context menu, accessibility, path bar and the input for drawing.
 * Most tests build an Explorer::State from a small tree, change a few fields and compare the model
 * derived from it with expected values. The models are computed anew from the state on each call,
 * while the zoom animation and the wheel keep state of their own and take times as arguments, so
 * no test waits. After a change to the zoom path or the volumes, layOutMap() must run before
 * frames are read.
 */
#include "AppFeature/Map/MapAccessibilityModel.hpp"
#include "AppFeature/Map/MapCanvas.hpp"
#include "AppFeature/Map/MapContextMenuModel.hpp"
#include "AppFeature/Map/PathBarModel.hpp"
#include "AppFeature/Map/ScrollWheelFocus.hpp"
#include "AppFeature/Map/SelectionOverlay.hpp"
#include "AppFeature/Map/TreemapInput.hpp"
#include "AppFeature/Map/ZoomAnimation.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "MapViewFixtures.hpp"
#include "AppFeature/Support/EnglishLocale.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::Item;
using testing::makeTree;
using testing::mapSampleTree;
using testing::mapState;
using Direction = Explorer::FocusDirection;
using namespace std::chrono_literals;

using testing::english;

// Moves each edge inwards by the given distance: (10, 20, 200, 100) by 0.5 gives (10.5, 20.5, 199,
// 99).
QRectF inset(const Rect& r, double by) { return QRectF(r.minX() + by, r.minY() + by, r.width() - 2 * by, r.height() - 2 * by); }

// --- Selection outlines ---

TEST(SelectionOverlay, OutlinesFromTheFramesAlongTheSelection) {
    using Style = SelectionOverlay::Style;
    const Rect zoomed(0, 0, 400, 300);
    const Rect folder(10, 20, 200, 100);
    // The frames run from the zoomed folder down to the selection, as far as the map laid them
    // out. The two lengths count the indices in the selection path and the zoom path, so a
    // selection that has a frame of its own comes with selectionLength - zoomLength + 1 frames.
    struct Case {
        const char* name;
        std::vector<Rect> frames;
        size_t selectionLength;
        size_t zoomLength;
        bool isLocked;
        std::vector<QRectF> enclosing;
        std::optional<SelectionOverlay::ItemOutline> item;
    };
    // Enclosing folders are outlined 0.5 inside their frame, a followed item 1 inside and a locked
    // one 2.5 inside. The 40 by 30 item at (12, 22) thus gives (13, 23, 38, 28) or, locked, (14.5,
    // 24.5, 35, 25). Below 16 on the shorter side the locked outline goes 2.5 outside instead:
    // 15.9 becomes 20.9 wide. With too few frames, such as 2 where a path of 3 needs 4, the last
    // frame belongs to an enclosing folder and the item gets no outline.
    const std::vector<Case> cases = {
        {"nothing laid out along the path", {}, 2, 0, true, {}, std::nullopt},
        {"the zoomed folder itself", {zoomed}, 1, 1, false, {}, SelectionOverlay::ItemOutline{inset(zoomed, 1), Style::following}},
        {"a hovered item", {zoomed, folder, Rect(12, 22, 40, 30)}, 2, 0, false, {inset(zoomed, 0.5), inset(folder, 0.5)},
         SelectionOverlay::ItemOutline{QRectF(13, 23, 38, 28), Style::following}},
        {"a locked item", {zoomed, folder, Rect(12, 22, 40, 30)}, 2, 0, true, {inset(zoomed, 0.5), inset(folder, 0.5)},
         SelectionOverlay::ItemOutline{QRectF(14.5, 24.5, 35, 25), Style::locked}},
        {"a locked item 16 points on its shorter side", {zoomed, Rect(0, 0, 16, 40)}, 1, 0, true, {inset(zoomed, 0.5)},
         SelectionOverlay::ItemOutline{QRectF(2.5, 2.5, 11, 35), Style::locked}},
        {"a locked item 15.9 points wide is ringed outside", {zoomed, Rect(0, 0, 15.9, 40)}, 1, 0, true, {inset(zoomed, 0.5)},
         SelectionOverlay::ItemOutline{QRectF(-2.5, -2.5, 20.9, 45), Style::locked}},
        {"an item inside a group of smaller items", {zoomed, folder}, 3, 0, true, {inset(zoomed, 0.5), inset(folder, 0.5)},
         std::nullopt},
        {"an item below the drawn depth, zoomed in", {zoomed}, 4, 1, false, {inset(zoomed, 0.5)}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SelectionOverlay overlay = selectionOverlay(c.frames, c.selectionLength, c.zoomLength, c.isLocked);
        EXPECT_EQ(overlay.enclosing, c.enclosing);
        EXPECT_EQ(overlay.item, c.item);
    }
}

TEST(SelectionOverlay, FollowsTheStateSelection) {
    Explorer::State state = mapState(mapSampleTree());
    // Nothing is selected yet, so the overlay is empty.
    EXPECT_EQ(selectionOverlay(state), SelectionOverlay{});

    state.itemPath = IndexPath{0, 0, 0};
    const auto frames = state.frames(*state.itemPath);
    // One frame each for data, photos, 2024 and a.jpg. This has to hold before back() is taken as
    // the frame of a.jpg.
    ASSERT_EQ(frames.size(), 4u);
    const SelectionOverlay hovered = selectionOverlay(state);
    EXPECT_EQ(hovered.enclosing.size(), 3u);
    ASSERT_TRUE(hovered.item);
    EXPECT_EQ(hovered.item->rect, inset(frames.back(), 1));

    // Locking turns the outline into the locked one without moving it.
    state.isSelectionLocked = true;
    const SelectionOverlay locked = selectionOverlay(state);
    EXPECT_EQ(locked.enclosing, hovered.enclosing);
    ASSERT_TRUE(locked.item);
    EXPECT_EQ(locked.item->style, SelectionOverlay::Style::locked);
    // The inset of 2.5 also tells that a.jpg is at least 16 on its shorter side at this map size.
    // A much smaller map would turn it into an outset.
    EXPECT_EQ(locked.item->rect, inset(frames.back(), 2.5));

    // Outside the zoomed folder nothing is drawn.
    state.zoomPath = {1};
    // The geometry belongs to the old zoom path until the map is laid out again.
    state.layOutMap();
    EXPECT_EQ(selectionOverlay(state), SelectionOverlay{});
}

// --- Zoom animation ---

TEST(ZoomAnimation, TransformAtStartMiddleAndEnd) {
    const Size size{400, 300};
    // The new content starts where its folder was drawn, squeezed into 200 by 100 at (100, 50) of
    // a 400 by 300 map, and grows until it fills the map.
    const MapZoom zoom = MapZoom::into(Rect(100, 50, 200, 100), size, 1);
    const auto t0 = std::chrono::steady_clock::time_point(10s);
    ZoomAnimation animation;
    // An animation that was never started reports the map in place, so callers need no separate
    // check.
    EXPECT_EQ(animation.rect(t0), MapZoom::inPlace);
    animation.restart(zoom, t0);

    struct Case {
        std::chrono::milliseconds at;
        MapZoom::Transform transform;
    };
    // At the start the scales are 200/400 = 0.5 and 100/300 = 1/3, with the offset (100, 50). At
    // 150 ms, half the time, the easing is at one half too, so each value is midway: 0.75, 2/3 and
    // (50, 25). From 300 ms on the transform changes nothing, however late it is asked for.
    const std::vector<Case> cases = {
        {0ms, {0.5, 0, 0, 1.0 / 3, 100, 50}},
        {150ms, {0.75, 0, 0, 2.0 / 3, 50, 25}},
        {300ms, {1, 0, 0, 1, 0, 0}},
        {900ms, {1, 0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.count());
        const auto t = MapZoom::transform(animation.rect(t0 + c.at), size);
        EXPECT_NEAR(t.a, c.transform.a, 1e-9);
        EXPECT_NEAR(t.d, c.transform.d, 1e-9);
        EXPECT_NEAR(t.tx, c.transform.tx, 1e-9);
        EXPECT_NEAR(t.ty, c.transform.ty, 1e-9);
        EXPECT_EQ(t.b, 0);
        EXPECT_EQ(t.c, 0);
    }
    // The end is exclusive: at exactly 300 ms the map is in place and the animation no longer
    // runs.
    EXPECT_TRUE(animation.isRunning(t0 + 299ms));
    EXPECT_FALSE(animation.isRunning(t0 + 300ms));
    // Eased: slow at both ends.
    EXPECT_LT(ZoomAnimation::eased(0.1), 0.1);
    // Together with the check at 0.1 this excludes a linear curve, which the table above couldn't
    // tell apart at its start, middle and end.
    EXPECT_GT(ZoomAnimation::eased(0.9), 0.9);
}

TEST(ZoomAnimation, AZoomDuringAZoomStartsWhereTheMapIs) {
    const Size size{400, 300};
    const auto t0 = std::chrono::steady_clock::time_point(10s);
    ZoomAnimation animation;
    const MapZoom first = MapZoom::into(Rect(200, 150, 200, 150), size, 1);
    animation.restart(first, t0);
    const Rect midway = animation.rect(t0 + 150ms);
    // Starts from the same rectangle as the first zoom but has another number, so it counts as a
    // different zoom.
    const MapZoom second{first.start, 2};
    animation.restart(second, t0 + 150ms);
    // At the moment of the restart the map must be where the interrupted zoom had brought it.
    // Starting from the second zoom's own rectangle would make the picture jump.
    EXPECT_EQ(animation.rect(t0 + 150ms), second.startFrom(midway));

    // Ending the zoom puts the map in place and keeps it there.
    animation.restart(std::nullopt, t0 + 200ms);
    EXPECT_EQ(animation.rect(t0 + 200ms), MapZoom::inPlace);
    // The second zoom began at 150 ms and would have run until 450 ms, so this time falls inside
    // it and shows that it doesn't resume.
    EXPECT_EQ(animation.rect(t0 + 350ms), MapZoom::inPlace);
}

// --- Keys and clicks ---

TEST(TreemapInput, KeysToActions) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::optional<Explorer::Action> action;
    };
    // The keypad modifier is ignored, since keypad arrows and Enter carry it. Shift, Alt, Control
    // or Meta give no action in these cases, so such combinations aren't taken for the plain key.
    // Escape and letters give none either.
    const std::vector<Case> cases = {
        {Qt::Key_Down, Qt::NoModifier, Explorer::ArrowKeyPressed{Explorer::ArrowKey::down}},
        {Qt::Key_Left, Qt::NoModifier, Explorer::ArrowKeyPressed{Explorer::ArrowKey::left}},
        {Qt::Key_Right, Qt::NoModifier, Explorer::ArrowKeyPressed{Explorer::ArrowKey::right}},
        {Qt::Key_Up, Qt::NoModifier, Explorer::ArrowKeyPressed{Explorer::ArrowKey::up}},
        {Qt::Key_Up, Qt::KeypadModifier, Explorer::ArrowKeyPressed{Explorer::ArrowKey::up}},
        {Qt::Key_Return, Qt::NoModifier, Explorer::SelectionLockToggled{}},
        {Qt::Key_Enter, Qt::KeypadModifier, Explorer::SelectionLockToggled{}},
        {Qt::Key_Space, Qt::NoModifier, Explorer::CommandInvoked{Explorer::Command::quickLook}},
        {Qt::Key_Left, Qt::ShiftModifier, std::nullopt},
        {Qt::Key_Return, Qt::AltModifier, std::nullopt},
        {Qt::Key_Space, Qt::ControlModifier, std::nullopt},
        {Qt::Key_Down, Qt::MetaModifier, std::nullopt},
        {Qt::Key_A, Qt::NoModifier, std::nullopt},
        {Qt::Key_Escape, Qt::NoModifier, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(TreemapInput::keyAction(c.key, c.modifiers), c.action);
    }
}

TEST(TreemapInput, SecondaryClicksAndTheFocusRing) {
    EXPECT_TRUE(TreemapInput::isSecondaryClick(Qt::RightButton, Qt::NoModifier));
    EXPECT_TRUE(TreemapInput::isSecondaryClick(Qt::LeftButton, Qt::ControlModifier));
    EXPECT_FALSE(TreemapInput::isSecondaryClick(Qt::LeftButton, Qt::ShiftModifier));
    // Control turns a left click into a secondary one, but not a middle click.
    EXPECT_FALSE(TreemapInput::isSecondaryClick(Qt::MiddleButton, Qt::ControlModifier));

    struct Case {
        bool hasFocus, windowIsActive, isUsingKeys, fullKeyboardAccess, shows;
    };
    // The ring needs both the focus and an active window, and then either recent key use or full
    // keyboard access. The last two rows each lack one of the first two conditions and show no
    // ring although both others hold.
    for (const Case& c : std::vector<Case>{{true, true, true, false, true},
                                           {true, true, false, false, false},
                                           {true, true, false, true, true},
                                           {true, false, true, true, false},
                                           {false, true, true, true, false}})
        EXPECT_EQ(TreemapInput::showsFocusRing(c.hasFocus, c.windowIsActive, c.isUsingKeys, c.fullKeyboardAccess), c.shows);
}

// --- Wheel ---

TEST(ScrollWheelFocus, StepsFromWheelTravel) {
    const auto t0 = std::chrono::steady_clock::time_point(10s);
    // One wheel event: its travel, when it came after the start, its gesture phase and whether the
    // system had inverted its direction. Qt reports 120 for one notch of an ordinary wheel.
    struct Event {
        int delta;
        std::chrono::milliseconds at;
        Qt::ScrollPhase phase = Qt::NoScrollPhase;
        bool inverted = false;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::vector<Direction> steps;
        int left;
    };
    // Travel adds up and each full 120 becomes one step, with the rest carried over: 100 + 100 +
    // 50 = 250 gives two steps and leaves 10. After a pause of 368 ms that 10 is dropped, so a
    // further 110 stays at 110 instead of completing a third step. A beginning gesture also drops
    // the rest: of 150 one step is taken and 30 discarded, and the next 100 stands alone. Momentum
    // events are ignored, and inverted travel has its sign turned back before it is counted.
    const std::vector<Case> cases = {
        {"a notch away from the user", {{120, 0ms}}, {Direction::up}, 0},
        {"a notch towards the user", {{-120, 0ms}}, {Direction::down}, 0},
        {"a horizontal scroll", {{0, 0ms}}, {}, 0},
        {"two notches in one event", {{240, 0ms}}, {Direction::up, Direction::up}, 0},
        {"fine travel short of a step", {{60, 0ms}, {59, 16ms}}, {}, 119},
        {"fine travel of one step", {{60, 0ms}, {60, 16ms}}, {Direction::up}, 0},
        {"a long swipe", {{100, 0ms}, {100, 16ms}, {50, 32ms}}, {Direction::up, Direction::up}, 10},
        {"what is left is dropped after a pause", {{100, 0ms}, {100, 16ms}, {50, 32ms}, {110, 400ms}}, {Direction::up, Direction::up}, 110},
        {"what is left is dropped when a gesture begins", {{100, 0ms}, {50, 16ms}, {100, 32ms, Qt::ScrollBegin}}, {Direction::up}, 100},
        {"reversing cancels first", {{100, 0ms}, {-150, 16ms}}, {}, -50},
        {"momentum adds nothing", {{100, 0ms}, {100, 16ms, Qt::ScrollMomentum}}, {}, 100},
        {"natural scrolling reversed back", {{-120, 0ms, Qt::NoScrollPhase, true}}, {Direction::up}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new wheel for each case, but the same one for the events within it, because the
        // remainder lives between calls.
        ScrollWheelFocus wheel;
        std::vector<Direction> steps;
        for (const Event& e : c.events) {
            const auto more = wheel.steps({e.delta, e.inverted, e.phase, t0 + e.at});
            steps.insert(steps.end(), more.begin(), more.end());
        }
        EXPECT_EQ(steps, c.steps);
        // The remainder keeps its sign, so after reversing from 100 by 150 it is -50, towards a
        // step down.
        EXPECT_EQ(wheel.accumulated(), c.left);
    }
}

// --- Context menu ---

std::vector<std::vector<std::pair<QString, bool>>> titlesAndEnabling(const MapContextMenuModel& model) {
    // Keeps the grouping, so a command that moves to another group fails the comparison as well as
    // one that changes its title or state.
    std::vector<std::vector<std::pair<QString, bool>>> groups;
    for (const auto& group : model.groups) {
        groups.emplace_back();
        for (const auto& item : group) groups.back().emplace_back(item.title, item.isEnabled);
    }
    return groups;
}

TEST(MapContextMenuModel, HeaderAndCommandsFollowTheSelection) {
    Explorer::State state = mapState(makeTree(
        "/data", folder("data", {folder("R&D <b>", {file("x.bin", 5'000'000), file("y.bin", 1'000'000)}), file("z.txt", 2'000'000)})));
    using Pair = std::pair<QString, bool>;
    // Without a selection the menu still lists its commands, but disabled and with no header above
    // them.
    const MapContextMenuModel none = mapContextMenuModel(state, english);
    EXPECT_FALSE(none.header);
    EXPECT_EQ(titlesAndEnabling(none), (std::vector<std::vector<Pair>>{
                                           {{"Open", false}, {"Preview", false}, {"Show in File Manager", false}, {"Copy Path", false}},
                                           {{"Zoom In", false}, {"Zoom Out", false}, {"Select Enclosing Folder", false}},
                                           {{"Move to Trash", false}}}));

    // Path {0} is the folder "R&D <b>": its 6 MB put it before z.txt with 2 MB.
    state.itemPath = IndexPath{0};
    state.isSelectionLocked = true;
    const MapContextMenuModel locked = mapContextMenuModel(state, english);
    ASSERT_TRUE(locked.header);
    // The name is outside text: "&" doubled for the menu, markup shown as it is.
    EXPECT_EQ(*locked.header, QStringLiteral("R&&D <b>  ·  6 MB  ·  Mostly other files"));
    // Zoom Out stays disabled because the map already shows the root. The other commands need just
    // the selection.
    EXPECT_EQ(titlesAndEnabling(locked), (std::vector<std::vector<Pair>>{
                                             {{"Open", true}, {"Preview", true}, {"Show in File Manager", true}, {"Copy Path", true}},
                                             {{"Zoom In", true}, {"Zoom Out", false}, {"Select Enclosing Folder", true}},
                                             {{"Move to Trash", true}}}));
    const auto& trash = locked.groups[2][0];
    EXPECT_EQ(trash.shortcut, QStringLiteral("Delete"));
    EXPECT_EQ(trash.iconName, QStringLiteral("user-trash"));

    // A selection the tree no longer holds names nothing.
    state.itemPath = IndexPath{7};
    EXPECT_FALSE(mapContextMenuModel(state, english).header);
}

// --- Accessibility ---

TEST(MapAccessibilityModel, LabelValueAndActions) {
    Explorer::State state = mapState(mapSampleTree());
    // The locale is fixed to English so that the sizes and numbers in the texts don't depend on
    // the machine.
    MapAccessibilityModel model = mapAccessibilityModel(state, english);
    EXPECT_EQ(model.label, QStringLiteral("Map of data"));
    EXPECT_EQ(model.value, QStringLiteral("Nothing selected"));
    ASSERT_FALSE(model.actions.empty());
    // The lock action is offered first even while nothing is selected.
    EXPECT_EQ(model.actions.front().name, QStringLiteral("Lock Selection"));
    EXPECT_EQ(model.actions.front().action, Explorer::Action(Explorer::SelectionLockToggled{}));

    state.isSearching = true;
    // Search progress is added after the selection text as a sentence of its own, so neither hides
    // the other.
    EXPECT_EQ(mapAccessibilityModel(state, english).value, QStringLiteral("Nothing selected. Searching…"));
    state.isSearching = false;

    state.itemPath = IndexPath{1, 0};
    EXPECT_EQ(mapAccessibilityModel(state, english).value, QStringLiteral("song.mp3, 4 MB, Audio"));
    state.isSelectionLocked = true;
    model = mapAccessibilityModel(state, english);
    EXPECT_EQ(model.value, QStringLiteral("song.mp3, 4 MB, Audio, locked"));
    std::vector<QString> names;
    for (const auto& action : model.actions) names.push_back(action.name);
    // The lock first, then every command that can run, always in the table's order.
    std::vector<QString> expected = {QStringLiteral("Unlock Selection")};
    // The expected names come from the same canPerform() check that the commands use, so this
    // follows the command table without a second list to maintain.
    for (const Explorer::Command command : Explorer::allCommands)
        if (state.canPerform(command)) expected.push_back(QString::fromUtf8(title(command).data(), qsizetype(title(command).size())));
    EXPECT_EQ(names, expected);
    // Guards against a state in which hardly any command can run, where the comparison above would
    // prove little.
    EXPECT_GT(names.size(), 3u);

    // A path that isn't in the tree reads as no selection.
    state.itemPath = IndexPath{9, 9};
    EXPECT_EQ(mapAccessibilityModel(state, english).value, QStringLiteral("Nothing selected"));
}

// The map is named as the title and the path bar name the folder: a whole disk by its label.
TEST(MapAccessibilityModel, TheMapIsNamedAsTheWindowNamesItsFolder) {
    Volume disk;
    disk.url = URL::fileURL("/mnt", true);
    disk.name = "Ormi Disk";
    struct Case {
        const char* name;
        std::string volumePath;
        IndexPath zoomPath;
        QString label;
    };
    // The disk's label is used only where the map shows the very folder the disk is mounted on.
    // Zoomed in, or with the disk mounted at "/" above the scanned folder, the folder's own name
    // is used.
    const std::vector<Case> cases = {
        {"a whole disk", "/mnt", {}, "Map of Ormi Disk"},
        {"a folder inside it, zoomed in", "/mnt", {0}, "Map of in"},
        {"a folder of a disk mounted above it", "/", {}, "Map of mnt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Explorer::State state = mapState(makeTree("/mnt", folder("mnt", {folder("in", {file("f", 10)})})));
        Volume volume = disk;
        volume.url = URL::fileURL(c.volumePath, true);
        state.volumes = {volume};
        state.scannedVolumeURL = volume.url;
        state.zoomPath = c.zoomPath;
        EXPECT_EQ(mapAccessibilityModel(state, english).label, c.label);
    }
}

TEST(MapAccessibilityModel, ChildrenAreTheLargestItemsThenSpaceThenOthers) {
    Explorer::State state = mapState(mapSampleTree());
    const MapAccessibilityModel model = mapAccessibilityModel(state, english);
    // The children are the items directly inside the shown folder; 2024 and the files below the
    // folders aren't among them.
    ASSERT_EQ(model.children.size(), 3u);
    struct Expected {
        QString name, value, hint;
        IndexPath path;
        double priority;
    };
    // A higher priority is read earlier, so three items count down 3, 2, 1 in order of size.
    // Folders and files have different hints because activating them does different things.
    const std::vector<Expected> expected = {
        {"photos", "11 MB, Mostly images", "Zooms in", {0}, 3},
        {"music", "4 MB, Mostly audio", "Zooms in", {1}, 2},
        {"notes.txt", "1 MB, Documents", "Opens Preview", {2}, 1},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& child = model.children[i];
        EXPECT_EQ(child.name, expected[i].name);
        EXPECT_EQ(child.value, expected[i].value);
        EXPECT_EQ(child.hint, expected[i].hint);
        EXPECT_EQ(child.path, expected[i].path);
        EXPECT_EQ(child.sortPriority, expected[i].priority);
        // The frames run down from the shown folder, so the last one is the child's own.
        const Rect frame = state.frames(expected[i].path).back();
        EXPECT_EQ(child.frame, QRectF(frame.minX(), frame.minY(), frame.width(), frame.height()));
    }

    // A whole disk at its root shows its available space.
    Volume disk;
    // The disk is mounted at the scanned folder itself, which makes this a scan of a whole disk.
    disk.url = URL::fileURL("/data", true);
    disk.totalCapacity = 40'000'000;
    disk.availableCapacity = 16'000'000;
    state.volumes = {disk};
    state.scannedVolumeURL = disk.url;
    // The available space takes up a part of the map, so the layout must be redone before the
    // model can include it.
    state.layOutMap();
    const auto withSpace = mapAccessibilityModel(state, english).children;
    ASSERT_EQ(withSpace.size(), 4u);
    EXPECT_EQ(withSpace.back().name, QStringLiteral("Available space"));
    EXPECT_EQ(withSpace.back().value, QStringLiteral("16 MB"));
    // 0.5 puts the space after the smallest item, which has 1, and before the summary of other
    // items, which has 0.
    EXPECT_EQ(withSpace.back().sortPriority, 0.5);
    // Free space isn't a node of the tree, so it has no path to select or open.
    EXPECT_FALSE(withSpace.back().path);
}

TEST(MapAccessibilityModel, TheItemsLeftOutAreSummarised) {
    struct Case {
        int extra;
        QString label;
    };
    // No rest, a rest of one for the singular, and a rest large enough to need the thousands
    // separator.
    for (const Case& c : std::vector<Case>{{0, {}}, {1, "1 other item"}, {1'234, "1,234 other items"}}) {
        SCOPED_TRACE(c.extra);
        std::vector<Item> children;
        // The first 100 files are a thousand times larger than the extra ones, so it is clear
        // which are listed and which are summed up.
        for (int i = 0; i < 100; ++i) children.push_back(file("big" + std::to_string(i), 1'000'000));
        for (int i = 0; i < c.extra; ++i) children.push_back(file("small" + std::to_string(i), 1'000));
        Explorer::State state = mapState(makeTree("/data", folder("data", children)), Size{2000, 2000});
        const MapAccessibilityModel model = mapAccessibilityModel(state, english);
        // Only children with a path are real items; the summary at the end has none and isn't
        // counted.
        const auto listed = std::count_if(model.children.begin(), model.children.end(), [](const auto& e) { return e.path.has_value(); });
        EXPECT_EQ(listed, 100);
        if (c.extra == 0) {
            // With exactly 100 items nothing is left out, and no summary such as "0 other items"
            // may appear.
            EXPECT_EQ(model.children.size(), 100u);
            continue;
        }
        ASSERT_EQ(model.children.size(), 101u);
        const auto& others = model.children.back();
        EXPECT_EQ(others.name, c.label);
        EXPECT_EQ(others.hint, QStringLiteral("Find them in Largest Files or with Search"));
        // The summary has no place on the map of its own and gets a frame of one by one at the
        // corner, so that it isn't empty.
        EXPECT_EQ(others.frame, QRectF(0, 0, 1, 1));
        EXPECT_EQ(others.sortPriority, 0);
    }
}

TEST(MapAccessibilityModel, TheCursorFollowsTheSelectionAmongListedItems) {
    Explorer::State state = mapState(mapSampleTree());
    struct Case {
        const char* name;
        std::optional<IndexPath> focused;
        std::optional<IndexPath> itemPath;
        std::optional<IndexPath> follows;
    };
    // The result is where the cursor should move, or nothing if it should stay. It moves when it
    // is already on one of the map's children and the selection is another of them; a deeper
    // selection such as {1, 0} doesn't pull it to the parent.
    const std::vector<Case> cases = {
        {"to another child", IndexPath{0}, IndexPath{1}, IndexPath{1}},
        {"not while the cursor is elsewhere", std::nullopt, IndexPath{1}, std::nullopt},
        {"not deeper than the children", IndexPath{0}, IndexPath{1, 0}, std::nullopt},
        {"not to nothing", IndexPath{0}, std::nullopt, std::nullopt},
        {"not to where it is", IndexPath{1}, IndexPath{1}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.itemPath = c.itemPath;
        EXPECT_EQ(accessibilityCursorFollowing(state, c.focused), c.follows);
    }
}

// --- Path bar ---

TEST(PathBarModel, SegmentsFromTheRootToTheZoomedFolder) {
    // The folder name holds a tag, an entity and a bare ampersand, so that mixing up the button's
    // escaping with the tooltip's would show.
    Explorer::State state = mapState(makeTree(
        "/data", folder("data", {folder("a <i>&amp;</i> & b", {folder("deep", {folder("deeper", {file("f", 10)})})})})));
    // Without a scan there is no root to name and the bar is empty.
    EXPECT_TRUE(pathBarModel(mapState(std::nullopt)).segments.empty());

    const PathBarModel root = pathBarModel(state);
    ASSERT_EQ(root.segments.size(), 1u);
    EXPECT_TRUE(root.segments[0].isCurrent);
    EXPECT_EQ(root.segments[0].iconName, QStringLiteral("folder"));
    // The current folder has no tooltip, since there is nothing to zoom out to.
    EXPECT_TRUE(root.segments[0].toolTip.isEmpty());

    state.zoomPath = {0, 0, 0};
    const PathBarModel deep = pathBarModel(state);
    ASSERT_EQ(deep.segments.size(), 4u);
    struct Expected {
        QString name, buttonText, toolTip, iconName;
        bool isCurrent;
    };
    // The same name appears in three forms: as it is, with "&" doubled for the button, where a
    // single one would mark a shortcut key, and escaped as HTML for the tooltip. The typed "&amp;"
    // so becomes "&&amp;" on the button and "&amp;amp;" in the tooltip. The icon belongs to the
    // first segment, and the last one is current and has no tooltip.
    const std::vector<Expected> expected = {
        {"data", "data", "<qt>Zoom out to data</qt>", "folder", false},
        {"a <i>&amp;</i> & b", "a <i>&&amp;</i> && b", "<qt>Zoom out to a &lt;i&gt;&amp;amp;&lt;/i&gt; &amp; b</qt>", "", false},
        {"deep", "deep", "<qt>Zoom out to deep</qt>", "", false},
        {"deeper", "deeper", "", "", true},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& segment = deep.segments[i];
        EXPECT_EQ(segment.depth, int(i));
        EXPECT_EQ(segment.name, expected[i].name);
        EXPECT_EQ(segment.buttonText, expected[i].buttonText);
        EXPECT_EQ(segment.toolTip, expected[i].toolTip);
        EXPECT_EQ(segment.iconName, expected[i].iconName);
        EXPECT_EQ(segment.isCurrent, expected[i].isCurrent);
    }
}

// A tooltip shows a bounded part of a long name, so it is never wider than the window.
TEST(PathBarModel, TooltipsShowTheStartAndEndOfALongName) {
    // 200 + 1 + 28 = 229 characters, with the "<" placed just inside the part that is kept at the
    // end.
    const std::string longName = std::string(200, 'a') + "<" + std::string(28, 'z');
    Explorer::State state = mapState(makeTree("/data", folder("data", {folder(longName, {folder("in", {file("f", 10)})})})));
    state.zoomPath = {0, 0};
    const PathBarModel model = pathBarModel(state);
    ASSERT_EQ(model.segments.size(), 3u);
    EXPECT_EQ(model.segments[1].name, QString::fromStdString(longName));
    // The first 30 and the last 29 characters remain, with an ellipsis between them. The "<"
    // counts as one character although it is written as "&lt;", so the name is shortened before it
    // is escaped; the other way round, a cut could split an entity.
    EXPECT_EQ(model.segments[1].toolTip, "<qt>Zoom out to " + QString(30, 'a') + QChar(0x2026) + "&lt;" +
                                             QString(28, 'z') + "</qt>");
}

TEST(PathBarModel, TheRootIconTellsWhatWasScanned) {
    Volume disk;
    disk.url = URL::fileURL("/data", true);
    disk.totalCapacity = 100'000'000;
    disk.availableCapacity = 50'000'000;
    struct Case {
        const char* name;
        bool isLocal, isEjectable, volumeKnown, wholeDisk;
        QString icon;
    };
    // Being on a network goes before being ejectable, as the third row has both. The plain folder
    // icon is used when the volume isn't in the list any more, or when it is mounted above the
    // scanned folder.
    const std::vector<Case> cases = {
        {"the start-up disk", true, false, true, true, "drive-harddisk"},
        {"a removable disk", true, true, true, true, "drive-removable-media"},
        {"a network volume", false, true, true, true, "network-server"},
        {"a disk no longer mounted", true, false, false, true, "folder"},
        {"a folder", true, false, true, false, "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Explorer::State state = mapState(mapSampleTree());
        Volume volume = disk;
        volume.isLocal = c.isLocal;
        volume.isEjectable = c.isEjectable;
        // The tree is rooted at /data, so a volume at "/" contains it without being the thing that
        // was scanned.
        if (!c.wholeDisk) volume.url = URL::fileURL("/", true);
        state.scannedVolumeURL = volume.url;
        if (c.volumeKnown) state.volumes = {volume};
        EXPECT_EQ(rootIconName(state), c.icon);
    }
    // A scan can also have a single file as its root, which gets a file icon instead of a folder.
    Explorer::State single = mapState(makeTree("/data/one.bin", file("one.bin", 10)));
    EXPECT_EQ(rootIconName(single), QStringLiteral("text-x-generic"));
}

// The first segment of a whole disk is the disk as Scan Disk lists it, by its label rather than
// by the folder it is mounted on.
TEST(PathBarModel, AWholeDiskStartsWithItsVolumesName) {
    // The label differs from the mount folder's name and holds markup and an ampersand, because it
    // is outside text just like a file name.
    Volume disk;
    disk.url = URL::fileURL("/mnt", true);
    disk.name = "UX <b>Label</b> & Co";
    Explorer::State state = mapState(makeTree("/mnt", folder("mnt", {folder("in", {file("f", 10)})})));
    state.volumes = {disk};
    state.scannedVolumeURL = disk.url;
    // Zoomed in, the disk's segment isn't the current one, so it has a tooltip to check as well.
    state.zoomPath = {0};
    const PathBarModel model = pathBarModel(state);
    ASSERT_EQ(model.segments.size(), 2u);
    EXPECT_EQ(model.segments[0].name, QStringLiteral("UX <b>Label</b> & Co"));
    EXPECT_EQ(model.segments[0].buttonText, QStringLiteral("UX <b>Label</b> && Co"));
    EXPECT_EQ(model.segments[0].toolTip, QStringLiteral("<qt>Zoom out to UX &lt;b&gt;Label&lt;/b&gt; &amp; Co</qt>"));
    // Below the disk the segments go back to folder names.
    EXPECT_EQ(model.segments[1].name, QStringLiteral("in"));
}

} // namespace
} // namespace ormivale

namespace ormivale {
namespace {

// --- Map canvas ---

TEST(MapCanvasDrawing, ShowsTheZoomedFolderWithTheStateSearchAndComparison) {
    // A state without a scan gives a drawing with no node and no geometry, which the canvas has to
    // accept.
    const MapDrawing empty = mapCanvasDrawing(Explorer::State());
    EXPECT_FALSE(empty.node);
    EXPECT_EQ(empty.geometry, nullptr);

    Explorer::State state = testing::mapState(testing::mapSampleTree(), Size{400, 300});
    // Set before the layout, so that the geometry is made for photos and not for data.
    state.zoomPath = {0};
    state.layOutMap();
    // The geometry was made for 400 by 300, so the new size stretches it by 800/400 = 2 across and
    // 900/300 = 3 down.
    state.mapSize = Size{800, 900}; // stretched until laid out again
    const FileNode older = testing::mapSampleTree();
    // Compares the tree with an equal one. What matters here is that the changes reach the
    // drawing, not what they are.
    state.comparison = Comparison{older, URL::fileURL("/saved.ormivale", false), SharedConst<ScanChanges>(ScanChanges(older, *state.root))};
    state.searchResults = SharedConst<ItemSet>(ItemSet());

    const MapDrawing drawing = mapCanvasDrawing(state);
    ASSERT_TRUE(drawing.node);
    EXPECT_EQ(drawing.node->name(), "photos");
    // Compares addresses: the drawing points into the state instead of copying the geometry,
    // search results and changes. The state must therefore outlive the drawing and keep those
    // parts unchanged while it is in use.
    EXPECT_EQ(drawing.geometry, &state.geometry->value());
    EXPECT_EQ(drawing.scale, QSizeF(2, 3));
    EXPECT_EQ(drawing.highlightedItems, &state.searchResults->value());
    EXPECT_EQ(drawing.zoomPath, (IndexPath{0}));
    // Checked first because the next line takes the address of its value.
    ASSERT_TRUE(state.mapChanges());
    EXPECT_EQ(drawing.changes, &state.mapChanges()->value());
    EXPECT_TRUE(drawing.showsLabels);
    EXPECT_TRUE(drawing.marksSmallerItems);
}

} // namespace
} // namespace ormivale
