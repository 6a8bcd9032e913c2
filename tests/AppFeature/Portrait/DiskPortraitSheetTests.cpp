/*
 * Follows the portrait sheet from its plain state up to its widgets. The first tests send actions
 * to the reducers, alone, through the destination and through the explorer, and read back the
 * image the state describes. The view tests put a sheet on a recorder, which holds the explorer's
 * state and notes what is sent: a control sends an action, the state changes, and the sheet shows
 * the new state. The last one checks that closing the sheet lets go of the scanned tree.
 */
#include "AppFeature/Explorer/Explorer.hpp"
#include "AppFeature/Explorer/ExplorerDestination.hpp"
#include "AppFeature/Portrait/DiskPortraitRenderer.hpp"
#include "AppFeature/Portrait/DiskPortraitSheet.hpp"
#include "AppFeature/Portrait/DiskPortraitSheetView.hpp"
#include "AppFeature/Window/ExplorerChildStores.hpp"
#include "tests/AppFeature/Explorer/ExplorerFixtures.hpp"
#include "tests/AppFeature/Portrait/PortraitFixtures.hpp"
#include "tests/AppFeature/Support/ExplorerRecorder.hpp"
#include "tests/AppFeature/Support/QtTestApplication.hpp"
#include "tests/AppFeature/Support/WidgetTesting.hpp"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::makeTree;

// The earlier totals are the root's own, so nothing has really changed; what matters to these
// tests is whether there is an earlier scan at all.
PortraitSubject subjectOf(const FileNode& root, bool hasEarlier) {
    std::optional<PortraitSubject::Earlier> earlier;
    if (hasEarlier) earlier = PortraitSubject::Earlier{root.kindTotals(), std::nullopt};
    return PortraitSubject{root, "What this folder is made of", "", earlier, PortraitSubject::Scope::folder};
}

TEST(DiskPortraitSheet, TheImageFollowsTheChoicesAndTheWindow) {
    const FileNode root = makeTree("/data", folder("data", {file("a.jpg", 10)}));
    using Format = DiskPortrait::Format;
    // The expected image joins the sheet's choices with the window's appearance. The window
    // decides until an appearance is picked, after which the pick holds. Changes are on from the
    // start, but without an earlier scan they stay off in the image even when the action turns
    // them on.
    const struct {
        const char* name;
        bool hasEarlier;
        std::vector<DiskPortraitSheet::Action> actions;
        Appearance window;
        DiskPortraitImage expected;
    } cases[] = {
        {"fresh, in a light window", true, {}, Appearance::light,
         {subjectOf(root, true), Format::wide, Appearance::light, true}},
        {"fresh, in a dark window", true, {}, Appearance::dark, {subjectOf(root, true), Format::wide, Appearance::dark, true}},
        {"no earlier scan never shows changes", false, {DiskPortraitSheet::ShowsChangesChanged{true}}, Appearance::light,
         {subjectOf(root, false), Format::wide, Appearance::light, false}},
        {"changes turned off", true, {DiskPortraitSheet::ShowsChangesChanged{false}}, Appearance::light,
         {subjectOf(root, true), Format::wide, Appearance::light, false}},
        {"light picked in a dark window stays light", true, {DiskPortraitSheet::AppearanceChosen{Appearance::light}},
         Appearance::dark, {subjectOf(root, true), Format::wide, Appearance::light, true}},
        {"another shape", true, {DiskPortraitSheet::FormatChosen{Format::story}}, Appearance::light,
         {subjectOf(root, true), Format::story, Appearance::light, true}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        DiskPortraitSheet::State state(subjectOf(root, example.hasEarlier));
        // The reducer keeps nothing between actions, so a new one for each gives the same result;
        // all that lasts is in the state.
        for (const auto& action : example.actions) DiskPortraitSheet{}.reduce(state, action);
        EXPECT_EQ(state.image(example.window), example.expected);
    }
}

TEST(DiskPortraitSheet, ThePresentedSheetTakesOnlyItsOwnActions) {
    const FileNode root = makeTree("/data", folder("data", {file("a.jpg", 10)}));
    const ExplorerDestination destination;
    // The sheet's action wrapped once, as the destination expects it. The explorer needs one more
    // layer, which pick adds further down.
    const ExplorerDestination::Action pickTall{ExplorerDestination::Portrait{DiskPortraitSheet::FormatChosen{DiskPortrait::Format::tall}}};

    auto presented = ExplorerDestination::State::portrait(subjectOf(root, false));
    ASSERT_NE(presented.portrait(), nullptr);
    EXPECT_EQ(*presented.portrait(), DiskPortraitSheet::State(subjectOf(root, false)));
    destination.reduce(presented, pickTall);
    EXPECT_EQ(presented.portrait()->format, DiskPortrait::Format::tall);

    auto other = ExplorerDestination::State::unreadableFolders();
    // An action meant for the portrait can meet another destination, and must then leave it as it
    // is.
    destination.reduce(other, pickTall);
    EXPECT_TRUE(other.isUnreadableFolders());
}

TEST(DiskPortraitSheet, TheExplorerKeepsTheSheetsChoices) {
    const FileNode root = makeTree("/data", folder("data", {file("a.jpg", 10)}));
    const Explorer explorer = Explorer::testValue();
    Explorer::State state;
    state.root = root;
    state.destination = ExplorerDestination::State::portrait(subjectOf(root, true));
    using Presentation = PresentationAction<ExplorerDestination::Action>;
    // Wraps a sheet action in both outer layers, the way it reaches the explorer from a presented
    // sheet.
    const auto pick = [](DiskPortraitSheet::Action action) {
        return Explorer::Action(Explorer::Destination{Presentation::presented(ExplorerDestination::Portrait{action})});
    };
    explorer.reduce(state, pick(DiskPortraitSheet::FormatChosen{DiskPortrait::Format::story}));
    // Both choices are read back together afterwards, so the second action must not reset what the
    // first one set.
    explorer.reduce(state, pick(DiskPortraitSheet::ShowsChangesChanged{false}));
    ASSERT_TRUE(state.isShowingPortrait());
    EXPECT_EQ(state.destination->portrait()->format, DiskPortrait::Format::story);
    EXPECT_FALSE(state.destination->portrait()->showsChanges);
    // Ending the presentation clears the destination, and the sheet's choices go with it.
    explorer.reduce(state, Explorer::PortraitPresentationChanged{false});
    EXPECT_FALSE(state.isShowingPortrait());
}

TEST(DiskPortraitSheet, ThePreviewFitsA540Box) {
    // The longer side decides. At half its PNG pixels a wide image is 1200 across and 540 / 1200
    // is 0.45; tall is 1350 high, giving 0.4, and story 1920 high, giving 0.28125.
    EXPECT_DOUBLE_EQ(DiskPortraitSheet::previewScale(DiskPortrait::Format::wide), 0.45);
    EXPECT_DOUBLE_EQ(DiskPortraitSheet::previewScale(DiskPortrait::Format::tall), 0.4);
    EXPECT_DOUBLE_EQ(DiskPortraitSheet::previewScale(DiskPortrait::Format::story), 0.28125);
}

using testing::buttonTitled;

// Undoes the wrapping of an explorer action. An action of another kind, one without a presented
// action, or one for another destination gives nullopt, so a comparison with an expected sheet
// action fails cleanly.
std::optional<DiskPortraitSheet::Action> sheetAction(const Explorer::Action& action) {
    const auto* destination = std::get_if<Explorer::Destination>(&action);
    if (!destination || !destination->action.presentedAction()) return std::nullopt;
    const auto* portrait = std::get_if<ExplorerDestination::Portrait>(destination->action.presentedAction());
    return portrait ? std::optional(portrait->action) : std::nullopt;
}

TEST(DiskPortraitSheetView, ControlsSendTheirActions) {
    testing::useTestStyle();
    auto recorder = testing::presentingPortrait(testing::portraitFixtureSubject(true));
    DiskPortraitRenderer renderer;
    DiskPortraitSheetView sheet(portraitSheetViewStore(recorder.viewStore()), renderer);
    // Set before a choice is made, so the sheet takes its first appearance from this dark palette.
    sheet.setPalette(testing::testPalette(Appearance::dark));
    sheet.show();
    // Lets the pending show and layout events run, so that the clicks below hit controls at their
    // final places.
    QApplication::processEvents();

    // Fresh: Wide, the window's appearance (dark), changes shown.
    EXPECT_TRUE(buttonTitled(sheet, QStringLiteral("Wide"))->isChecked());
    EXPECT_TRUE(buttonTitled(sheet, QStringLiteral("Dark"))->isChecked());
    auto* toggle = sheet.findChild<QCheckBox*>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isVisible());
    EXPECT_EQ(toggle->text(), QStringLiteral("Show changes since Feb 4"));
    ASSERT_TRUE(sheet.image());
    EXPECT_EQ(sheet.image()->appearance, Appearance::dark);

    // The order matters: later checks rely on Tall and Light being the choices left at the end.
    const struct {
        const char* control;
        DiskPortraitSheet::Action action;
    } clicks[] = {
        {"Story", DiskPortraitSheet::FormatChosen{DiskPortrait::Format::story}},
        {"Light", DiskPortraitSheet::AppearanceChosen{Appearance::light}},
        {"Tall", DiskPortraitSheet::FormatChosen{DiskPortrait::Format::tall}},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.control);
        recorder.clear();
        QTest::mouseClick(buttonTitled(sheet, QString::fromLatin1(click.control)), Qt::LeftButton);
        // Exactly one action for a click. A control that reported both the click and its change of
        // state would send two.
        ASSERT_EQ(recorder.sent().size(), 1U);
        EXPECT_EQ(sheetAction(recorder.sent().front()), click.action);
        // The button is checked after the action has gone through the state and back.
        EXPECT_TRUE(buttonTitled(sheet, QString::fromLatin1(click.control))->isChecked());
    }
    recorder.clear();
    // Changes start out shown, so this first click turns them off.
    toggle->click();
    ASSERT_EQ(recorder.sent().size(), 1U);
    EXPECT_EQ(sheetAction(recorder.sent().front()), DiskPortraitSheet::Action(DiskPortraitSheet::ShowsChangesChanged{false}));
    const DiskPortraitImage chosen{testing::portraitFixtureSubject(true), DiskPortrait::Format::tall, Appearance::light, false};
    EXPECT_EQ(sheet.image()->format, chosen.format);
    EXPECT_EQ(sheet.image()->appearance, chosen.appearance);
    EXPECT_FALSE(sheet.image()->showsChanges);
    // A picked appearance stays when the window's changes.
    sheet.setPalette(testing::testPalette(Appearance::light));
    // Ends on dark, the opposite of the picked appearance, so a sheet that followed the window
    // again would be caught.
    sheet.setPalette(testing::testPalette(Appearance::dark));
    EXPECT_EQ(sheet.image()->appearance, Appearance::light);

    // Copy and save send the PNG of the image shown; the sheet stays open.
    recorder.clear();
    buttonTitled(sheet, QStringLiteral("Copy Image"))->click();
    buttonTitled(sheet, QStringLiteral("Save Image…"))->click();
    const auto copies = recorder.sentOf<Explorer::PortraitCopyImageButtonTapped>();
    const auto saves = recorder.sentOf<Explorer::PortraitSaveImageButtonTapped>();
    ASSERT_EQ(copies.size(), 1U);
    ASSERT_EQ(saves.size(), 1U);
    const QImage copied = QImage::fromData(copies[0].png.data(), int(copies[0].png.size()), "PNG");
    // The size of the tall shape, which shows that the PNG was made from the current choice and
    // not from the wide one the sheet opened with.
    EXPECT_EQ(copied.size(), QSize(2160, 2700));
    // Both buttons must hand over the same bytes for the same picture.
    EXPECT_EQ(saves[0].png, copies[0].png);
    EXPECT_TRUE(sheet.isVisible());

    // Return is Done: the presentation ends (the window then closes the sheet).
    recorder.clear();
    // The key goes to the checkbox, not to the Done button, so Return has to work wherever the
    // focus is in the sheet.
    QTest::keyClick(toggle, Qt::Key_Return);
    EXPECT_EQ(recorder.sentOf<Explorer::PortraitPresentationChanged>(),
              std::vector<Explorer::PortraitPresentationChanged>{{false}});
}

// Assistive technology chooses by each control's own action, which clicks nothing: each choice
// changes the picture once, a choice already made sends nothing, and the choices the sheet
// shows from its state are never sent back.
TEST(DiskPortraitSheetView, ChoicesToggledByAssistiveTechnologyChangeThePicture) {
    testing::useTestStyle();
    auto recorder = testing::presentingPortrait(testing::portraitFixtureSubject(true));
    DiskPortraitRenderer renderer;
    DiskPortraitSheetView sheet(portraitSheetViewStore(recorder.viewStore()), renderer);
    sheet.setPalette(testing::testPalette(Appearance::light));
    sheet.show();
    QApplication::processEvents();
    auto* changes = sheet.findChild<QCheckBox*>();
    ASSERT_NE(changes, nullptr);
    // Run in order on one sheet. The second "Tall" finds the shape already chosen and must send
    // nothing.
    const struct {
        QAbstractButton* control;
        std::vector<DiskPortraitSheet::Action> sent;
    } toggles[] = {
        {buttonTitled(sheet, QStringLiteral("Tall")), {DiskPortraitSheet::FormatChosen{DiskPortrait::Format::tall}}},
        {buttonTitled(sheet, QStringLiteral("Tall")), {}},
        {buttonTitled(sheet, QStringLiteral("Dark")), {DiskPortraitSheet::AppearanceChosen{Appearance::dark}}},
        {changes, {DiskPortraitSheet::ShowsChangesChanged{false}}},
    };
    for (const auto& toggle : toggles) {
        ASSERT_NE(toggle.control, nullptr);
        SCOPED_TRACE(toggle.control->text().toStdString());
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(toggle.control);
        // Checked first, because an action the control does not offer would do nothing, and the
        // row that expects no action would then pass for the wrong reason.
        ASSERT_TRUE(node->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        recorder.clear();
        node->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        // Keeps only the sheet's own actions; others the recorder noted are left out of the
        // comparison.
        std::vector<DiskPortraitSheet::Action> sent;
        for (const auto& action : recorder.sent())
            if (const auto chosen = sheetAction(action)) sent.push_back(*chosen);
        EXPECT_EQ(sent, toggle.sent);
    }
    EXPECT_EQ(sheet.image()->format, DiskPortrait::Format::tall);
    EXPECT_EQ(sheet.image()->appearance, Appearance::dark);
    EXPECT_FALSE(sheet.image()->showsChanges);

    recorder.clear();
    // Changes the state directly, with no action sent, to see the controls follow it. Setting a
    // button's checked state in code also emits its toggled signal, so the sheet has to tell such
    // updates from a person's choice.
    recorder.change([](Explorer::State& s) {
        auto* portrait = s.destination->portrait();
        // Leaves only this lambda when it fails, not the test, but still keeps the null pointer
        // from being used below.
        ASSERT_NE(portrait, nullptr);
        portrait->format = DiskPortrait::Format::story;
        portrait->chosenAppearance = Appearance::light;
        portrait->showsChanges = true;
    });
    EXPECT_TRUE(buttonTitled(sheet, QStringLiteral("Story"))->isChecked());
    EXPECT_TRUE(buttonTitled(sheet, QStringLiteral("Light"))->isChecked());
    EXPECT_TRUE(changes->isChecked());
    EXPECT_TRUE(recorder.sent().empty());
}

TEST(DiskPortraitSheetView, WithoutAnEarlierScanOrAPictureThereIsNothingToSend) {
    testing::useTestStyle();
    auto recorder = testing::presentingPortrait(testing::portraitFixtureSubject(false));
    DiskPortraitRenderer renderer;
    DiskPortraitSheetView sheet(portraitSheetViewStore(recorder.viewStore()), renderer);
    sheet.show();
    QApplication::processEvents();
    // The checkbox exists without an earlier scan and is only hidden, so looking it up does not
    // give null.
    EXPECT_FALSE(sheet.findChild<QCheckBox*>()->isVisible());
    EXPECT_FALSE(sheet.image()->showsChanges);

    // Stands in for a picture that could not be made. Neither button may then send an action,
    // since there are no bytes to put in it.
    sheet.setPNGRenderer([](const DiskPortraitImage&) { return std::nullopt; });
    buttonTitled(sheet, QStringLiteral("Copy Image"))->click();
    buttonTitled(sheet, QStringLiteral("Save Image…"))->click();
    EXPECT_TRUE(recorder.sent().empty());
}

// The clipboard shows nothing: Copy Image says "Copied" for a moment, and a screen reader is
// told; when no image could be made it says neither.
TEST(DiskPortraitSheetView, CopyImageSaysItCopied) {
    testing::useTestStyle();
    const auto announced = [](QWidget& window) { return testing::announcementsIn(window); };
    auto recorder = testing::presentingPortrait(testing::portraitFixtureSubject(true));
    DiskPortraitRenderer renderer;
    DiskPortraitSheetView sheet(portraitSheetViewStore(recorder.viewStore()), renderer);
    sheet.setPalette(testing::testPalette(Appearance::light));
    sheet.show();
    QApplication::processEvents();
    QAbstractButton* copy = buttonTitled(sheet, QStringLiteral("Copy Image"));
    ASSERT_NE(copy, nullptr);
    // Taken while the longer title "Copy Image" is shown. The button must keep this width under
    // "Copied", or its neighbours would move.
    const int width = copy->width();
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(recorder.sentOf<Explorer::PortraitCopyImageButtonTapped>().size(), 1U);
    EXPECT_EQ(copy->text(), QStringLiteral("Copied"));
    EXPECT_EQ(copy->width(), width);
    EXPECT_EQ(announced(sheet), QStringList{QStringLiteral("Copied")});
    testing::renderWidget(sheet, Appearance::light, QStringLiteral("portrait-sheet-copied"));
    // Waits for the title to come back, with two seconds on top of the set duration so that a slow
    // machine does not fail the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return copy->text() == QStringLiteral("Copy Image"); },
                                int(DiskPortraitSheetView::copiedDuration.count()) + 2000));

    auto failingRecorder = testing::presentingPortrait(testing::portraitFixtureSubject(true));
    // A second sheet with its own recorder, so that neither the "Copied" title nor the
    // announcement of the first can be mistaken for its own.
    DiskPortraitSheetView failing(portraitSheetViewStore(failingRecorder.viewStore()), renderer);
    failing.setPNGRenderer([](const DiskPortraitImage&) { return std::nullopt; });
    failing.show();
    QApplication::processEvents();
    QTest::mouseClick(buttonTitled(failing, QStringLiteral("Copy Image")), Qt::LeftButton);
    // Finding the button by this title shows that the title did not change.
    EXPECT_NE(buttonTitled(failing, QStringLiteral("Copy Image")), nullptr);
    EXPECT_TRUE(announced(failing).isEmpty());
}

TEST(DiskPortraitSheetView, ThePreviewIsCentredAtItsScale) {
    testing::useTestStyle();
    auto recorder = testing::presentingPortrait(testing::portraitFixtureSubject(true));
    DiskPortraitRenderer renderer;
    DiskPortraitSheetView sheet(portraitSheetViewStore(recorder.viewStore()), renderer);
    auto* preview = sheet.findChild<PortraitPreview*>();
    ASSERT_NE(preview, nullptr);
    // The box is 540 by 540 and the image is centred in it. Wide is 540 by 283.5 at its scale,
    // which leaves (540 - 283.5) / 2 = 128.25 above it. Tall is 432 across, with 54 on each side,
    // and story is 303.75 across, with 118.125.
    const struct {
        const char* shape;
        QRectF frame;
    } cases[] = {
        {"Wide", {0, 128.25, 540, 283.5}},
        {"Tall", {54, 0, 432, 540}},
        {"Story", {118.125, 0, 303.75, 540}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.shape);
        buttonTitled(sheet, QString::fromLatin1(example.shape))->click();
        // The box itself keeps its size for each shape; only the image's frame inside it changes.
        EXPECT_EQ(preview->size(), QSize(540, 540));
        EXPECT_EQ(preview->imageFrame(), example.frame);
        for (const Appearance appearance : {Appearance::light, Appearance::dark})
            testing::renderWidget(sheet, appearance, QStringLiteral("portrait-sheet-%1").arg(QString::fromLatin1(example.shape).toLower()));
    }
    // What the preview says to assistive technology.
    EXPECT_TRUE(preview->accessibleDescription().contains(QStringLiteral("Mostly Video, 44 percent")));
}


TEST(DiskPortraitSheetView, AClosedSheetKeepsNoTree) {
    testing::useTestStyle();
    // A weak pointer watches the tree without keeping it alive, so it expires once the last real
    // owner lets go.
    std::weak_ptr<const FileTree> tree;
    // Built inside a lambda so that the local subject is gone when it returns. The explorer's own
    // root is reset as well, which leaves the portrait as the holder of the tree.
    auto recorder = [&] {
        const PortraitSubject subject = testing::portraitFixtureSubject(true);
        tree = subject.root.tree();
        auto presenting = testing::presentingPortrait(subject);
        presenting.change([](Explorer::State& s) { s.root.reset(); });
        return presenting;
    }();
    DiskPortraitRenderer renderer;
    DiskPortraitSheetView sheet(portraitSheetViewStore(recorder.viewStore()), renderer);
    sheet.show();
    QApplication::processEvents();
    // Paints at once, so that the renderer has prepared parts to keep.
    sheet.repaint();
    // Without kept parts the check for zero further down would pass without proving that anything
    // was cleared.
    ASSERT_GT(renderer.cachedCount(), 0u);

    // The presentation ends in the state first and the widget is hidden after it. The sheet must
    // drop its image and the kept parts by itself, as nothing here clears the renderer.
    recorder.change([](Explorer::State& s) { s.destination = std::nullopt; });
    sheet.hide();
    QApplication::processEvents();
    EXPECT_FALSE(sheet.image());
    EXPECT_EQ(renderer.cachedCount(), 0u);
    // The recorder, the renderer and the sheet are all still alive at this point, so the tree has
    // to be released by closing and not by their destruction.
    EXPECT_TRUE(tree.expired()) << "the closed sheet still holds the portrait's tree";
}

} // namespace
} // namespace ormivale
