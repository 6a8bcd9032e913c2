/*
 * Drives a StatusBar from an ExplorerRecorder, which holds the state, supplies the view store and
 * keeps the actions the bar sends. Each test prepares a state, shows or renders the bar, then
 * checks its model, child widgets or sent actions against that state. State changes come in
 * through recorder.change or through a reaction to a sent action. The recorder is declared before
 * the bar in each test, so the bar is destroyed first. The two layout tests share one state that
 * fills the slots together, so the texts have to compete for width.
 */
#include "AppFeature/Explorer/KeptScanChanges.hpp"
#include "AppFeature/Support/ExplorerRecorder.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "AppFeature/Window/ElidedLabel.hpp"
#include "AppFeature/Window/Popover.hpp"
#include "AppFeature/Window/StatusBar.hpp"
#include "AppFeature/Window/StatusBarModel.hpp"
#include "AppFeature/Window/WindowFixtures.hpp"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::appearanceName;
using testing::ExplorerRecorder;
using testing::file;
using testing::folder;
using testing::Item;
using testing::linkContrast;
using testing::makeTree;
using testing::projectsTree;
using testing::renderWidget;
using testing::useTestStyle;
using testing::volumeNamed;
using testing::windowState;

// Holds exactly one unreadable folder, which is why the popover test expects the singular "1
// folder" in the button's text.
FileNode treeWithUnreadable() {
    Item locked = folder("Locked", {});
    locked.isUnreadable = true;
    return makeTree("/home/ada/Projects", folder("Projects", {file("build.tar", 3'000'000), locked}));
}

// Counts messages after each state change. Showing the bar sends the first one, with an empty
// subject, and a new one follows only when the subject differs from the last one sent. Selecting,
// moving the pointer and unlocking therefore give totals of 2, 2 and 3.
TEST(StatusBarView, TellsTheExplorerEachNewSubjectOnce) {
    ExplorerRecorder recorder(windowState(projectsTree()));
    StatusBar bar(recorder.viewStore(), {});
    bar.resize(900, 30);
    bar.show();
    // Runs the event loop for a moment, so that anything the bar has queued is delivered before
    // the messages are counted.
    QTest::qWait(10);
    ASSERT_EQ(recorder.sentOf<Explorer::SpaceBackSubjectChanged>().size(), 1u);
    EXPECT_FALSE(recorder.sentOf<Explorer::SpaceBackSubjectChanged>()[0].subject);

    recorder.change([](Explorer::State& state) { state.select(IndexPath{1}); });
    recorder.change([](Explorer::State& state) { state.pointer = Point{3, 4}; }); // the same subject
    QTest::qWait(10);
    auto sent = recorder.sentOf<Explorer::SpaceBackSubjectChanged>();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].subject, recorder.state().spaceBackSubject());

    // Unlocking leaves no subject, and that counts as a change too: the listener gets an empty
    // subject instead of keeping the old one.
    recorder.change([](Explorer::State& state) { state.isSelectionLocked = false; });
    QTest::qWait(10);
    sent = recorder.sentOf<Explorer::SpaceBackSubjectChanged>();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_FALSE(sent[2].subject);
    renderWidget(bar, Appearance::light, QStringLiteral("status-bar-hint"));
}

// "Show Changes" after the strip of changes was closed.
TEST(StatusBarView, TheChangesLinkReadsInBothAppearances) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        // Built anew for each appearance, because the state is moved into the recorder below.
        Explorer::State state = windowState(projectsTree());
        state.previousScan = makeTree("/home/ada/Projects", folder("Projects", {file("build.tar", 1'000'000)}));
        // Both scans are dereferenced here, so previousScan has to be set first. The comparison
        // stays in the state while the dismissed flag hides the strip, and that combination puts
        // the link in the middle of the bar.
        state.keptScanChanges = KeptScanChanges::comparing(*state.previousScan, *state.root, false);
        state.isSinceLastTimeDismissed = true;
        state.hasLockedSelection.set(true);
        ExplorerRecorder recorder(std::move(state));
        StatusBar bar(recorder.viewStore(), {});
        bar.resize(900, 30);
        const QImage image = renderWidget(bar, appearance, QStringLiteral("status-bar-changes-link"));
        ASSERT_EQ(bar.model().middle, StatusBarModel::Middle::keptChanges);
        QPushButton* link = nullptr;
        // isVisible() is true only once the button and its parents are shown, so the search has to
        // come after the rendering.
        for (auto* button : bar.findChildren<QPushButton*>())
            if (button->isVisible() && button->text() == QStringLiteral("Show Changes")) link = button;
        ASSERT_NE(link, nullptr);
        EXPECT_GE(linkContrast(image, bar, *link), 4.5) << appearanceName(appearance);
    }
}

// Checks both directions of the popover's binding: a click travels as an action into the state and
// comes back as a visible popover, while closing is reported only when it did not start in the
// state.
TEST(StatusBarView, TheUnreadableFoldersPopoverFollowsTheState) {
    ExplorerRecorder recorder(windowState(treeWithUnreadable()));
    // Stands in for the feature's own logic. It returns true just where it has changed the state,
    // and false for an action it leaves alone, such as a presentation change that reports true.
    recorder.setReaction([](Explorer::State& state, const Explorer::Action& action) {
        if (std::holds_alternative<Explorer::UnreadableFoldersButtonTapped>(action)) {
            state.destination = ExplorerDestination::State::unreadableFolders();
            return true;
        }
        if (const auto* changed = std::get_if<Explorer::UnreadableFoldersPresentationChanged>(&action)) {
            if (changed->isPresented) return false;
            state.destination = std::nullopt;
            return true;
        }
        return false;
    });
    useTestStyle();
    QWidget window;
    window.resize(900, 200);
    // The window is the bar's parent but both live on the stack. Declared after the window, the
    // bar is destroyed first and leaves its parent's child list; in the opposite order the window
    // would try to delete it.
    StatusBar bar(recorder.viewStore(), {}, &window);
    bar.setGeometry(0, 170, 900, 30);
    window.show();
    ASSERT_TRUE(bar.model().unreadable);
    EXPECT_EQ(*bar.model().unreadable, QStringLiteral("Ormivale couldn’t read 1 folder"));
    QToolButton* button = nullptr;
    for (auto* candidate : bar.findChildren<QToolButton*>())
        if (candidate->text() == *bar.model().unreadable) button = candidate;
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    // Checked without running the event loop, so the whole round from click to state to popover
    // must be finished when mouseClick returns.
    EXPECT_TRUE(bar.unreadableFoldersPopover()->isVisible());
    renderWidget(*bar.unreadableFoldersPopover(), Appearance::light, QStringLiteral("unreadable-folders-popover"));

    // Closed by the person: the state hears of it, once.
    bar.unreadableFoldersPopover()->hide();
    QTest::qWait(10);
    // Comparing the whole list also proves that opening the popover sent no message of its own.
    EXPECT_EQ(recorder.sentOf<Explorer::UnreadableFoldersPresentationChanged>(),
              (std::vector{Explorer::UnreadableFoldersPresentationChanged{false}}));
    EXPECT_FALSE(recorder.state().destination);

    // Closed by the state: nothing is sent back.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(bar.unreadableFoldersPopover()->isVisible());
    recorder.change([](Explorer::State& state) { state.destination = std::nullopt; });
    QTest::qWait(10);
    EXPECT_FALSE(bar.unreadableFoldersPopover()->isVisible());
    // Still the single message from the first closing. A second one would mean the bar echoes the
    // state's own change back to it.
    EXPECT_EQ(recorder.sentOf<Explorer::UnreadableFoldersPresentationChanged>().size(), 1u);
}

} // namespace
} // namespace ormivale

namespace ormivale {
namespace {

// Fills the selection, space back, available space, not-in-map and unreadable slots together. The
// volume has 380 GB in use while the tree holds only 304 MB, which leaves a large remainder
// outside the map.
Explorer::State everySlotState() {
    Item locked = folder("Locked", {});
    locked.isUnreadable = true;
    const FileNode root = makeTree("/", folder("", {folder("home", {folder("ada", {folder("Projects & Friends", {
                                                       file("build.tar", 300'000'000), file("notes.md", 4'000'000)})})}),
                                                   locked}));
    Explorer::State state = windowState(root);
    Volume system = volumeNamed("System", 500'000'000'000, 120'000'000'000, "/");
    state.volumes = {system};
    state.scannedVolumeURL = system.url;
    // Steps from the root through home and ada to "Projects & Friends". It must precede the
    // measurement below, which dereferences the subject that this selection provides.
    state.select(IndexPath{0, 0, 0});
    SpaceBack measured;
    measured.freedSize = 120'000'000;
    state.spaceBack = MeasuredSpaceBack{*state.spaceBackSubject(), measured};
    return state;
}

// Every slot at once, at a wide and a narrow width, for a person to look at: the selected item's
// line drops its parts instead of overlapping the texts beside it.
TEST(StatusBarView, EverySlotAtTwoWidths) {
    useTestStyle();
    ExplorerRecorder recorder(everySlotState());
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        for (const int width : {1000, 560}) {
            StatusBar bar(recorder.viewStore(), {});
            bar.resize(width, bar.sizeHint().height());
            const QImage image = renderWidget(bar, appearance, QStringLiteral("status-bar-%1").arg(width));
            ASSERT_TRUE(bar.model().selection);
            EXPECT_TRUE(bar.model().notInMap);
            EXPECT_TRUE(bar.model().availableSpace);
            EXPECT_TRUE(bar.model().unreadable);
            // The space back button is required only at the wide width; at 560 the line may have
            // dropped it.
            if (width == 1000) {
                ASSERT_TRUE(bar.model().selection->spaceBack);
                EXPECT_EQ(bar.model().selection->spaceBack->kind, StatusBarModel::SpaceBackPart::Kind::button);
            }
            // Lower numbers stand for fuller arrangements, so even at 1000 the line has already
            // left its fullest form.
            EXPECT_GT(bar.model().selection->arrangement, 1) << width;
        }
    }
}

} // namespace
} // namespace ormivale

namespace ormivale {
namespace {

// The bar lays its pieces out at the widths its model measured: a text the model keeps whole is
// shown whole, only the middle (and the available space, when the model shortens it) gives way,
// and nothing reaches past the bar's edge.
TEST(StatusBarView, TextsTheModelKeepsWholeAreShownWhole) {
    useTestStyle();
    ExplorerRecorder recorder(everySlotState());
    for (const int width : {560, 640, 720, 860, 1000, 1400}) {
        StatusBar bar(recorder.viewStore(), {});
        bar.resize(width, bar.sizeHint().height());
        renderWidget(bar, Appearance::light, QStringLiteral("status-bar-whole-%1").arg(width));
        // A reference into the bar, read after rendering so that it describes the widths just laid
        // out.
        const StatusBarModel& model = bar.model();
        ASSERT_TRUE(model.availableSpace && model.notInMap && model.unreadable && model.selection) << width;

        ElidedLabel* available = nullptr;
        for (auto* label : bar.findChildren<ElidedLabel*>())
            if (label->isVisible() && label->text() == model.availableSpace->text) available = label;
        ASSERT_NE(available, nullptr) << width;
        // text() is the full string and shownText() what is actually drawn, so equality means
        // nothing was elided. Of the widths tried, only 560 may shorten this text.
        if (!model.isAvailableSpaceShortened) {
            EXPECT_EQ(available->shownText().toStdString(), available->text().toStdString()) << width;
        } else {
            EXPECT_LT(width, 640) << "the window's narrowest width keeps the available space whole";
        }

        // A line that fits in one of its fuller arrangements shows the name whole.
        if (model.selection->arrangement < 6)
            for (auto* label : bar.findChildren<ElidedLabel*>())
                if (label->isVisible() && label->text() == model.selection->name) {
                    EXPECT_EQ(label->shownText().toStdString(), label->text().toStdString()) << width;
                }

        for (const QString& text : {*model.notInMap, *model.unreadable}) {
            QToolButton* button = nullptr;
            for (auto* candidate : bar.findChildren<QToolButton*>())
                if (candidate->isVisible() && candidate->text() == text) button = candidate;
            ASSERT_NE(button, nullptr) << text.toStdString();
            // A button narrower than its size hint would cut its text.
            EXPECT_GE(button->width(), button->sizeHint().width()) << text.toStdString() << " at " << width;
        }
        // Only direct children are checked, because geometry() is relative to the parent and
        // deeper widgets use other coordinates. QRect::right() is the last column inside the
        // rectangle, so a bar 560 wide ends at 559.
        for (auto* child : bar.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible()) {
                EXPECT_LE(child->geometry().right(), width - 1) << width;
            }
        // The middle may lie on either side of the available space. As right() is inclusive, the
        // strict comparisons rule out even one shared pixel column.
        EXPECT_EQ(available->geometry().right() < bar.middleWidget()->geometry().left() ||
                      available->geometry().left() > bar.middleWidget()->geometry().right(),
                  true)
            << width;
    }
}

} // namespace
} // namespace ormivale
