/*
 * Drives a real explorer window on an X server through simulated clicks, keys and drops, and
 * checks both what it shows and which actions it sends. A test changes the recorder's state, the
 * window shows it, and the window's input comes back as recorded actions. The recorder's reaction
 * answers only some of these, so the tests write scans and finished trees into the state
 * themselves. Short waits let the event loop catch up before the window is examined.
 */
#include "AppFeature/Support/ExplorerRecorder.hpp"
#include "AppFeature/Support/MapActionAnswers.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "AppFeature/Support/XvfbTesting.hpp"
#include "AppFeature/Window/DropTargetOverlay.hpp"
#include "AppFeature/Window/ExplorerViewModel.hpp"
#include "AppFeature/Window/ExplorerWindow.hpp"
#include "AppFeature/Window/ScanPreview.hpp"
#include "AppFeature/Window/StatusBar.hpp"
#include "AppFeature/Window/StatusBarModel.hpp"
#include "AppFeature/Window/WelcomeView.hpp"
#include "AppFeature/Window/WindowFixtures.hpp"
#include "AppFeature/Map/TreemapView.hpp"
#include "OrmivaleCore/Scanning/FileScanner.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QApplication>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::ExplorerRecorder;
using testing::TemporaryFolder;

// Answers the map's actions and the alert's dismissal as the explorer does.
bool answer(Explorer::State& state, const Explorer::Action& action) {
    // A dismissal clears the alert in the state. Other alert actions return false with the state
    // untouched; a test that needs an answer to a button installs its own reaction.
    if (const auto* alert = std::get_if<Explorer::Alert>(&action)) {
        if (!alert->action.isDismiss()) return false;
        state.alert = std::nullopt;
        return true;
    }
    return testing::answerMapActions(state, action);
}

// The explorer window on a real X server, driven from the welcome view to a dropped folder.
class XvfbExplorerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Without X11 the test is skipped before the window is built, so recorder and window stay
        // null.
        if (!testing::isOnX11()) GTEST_SKIP() << "needs an X server";
        // Photos & Films holds 5'500'000 bytes, Music 2'500'000 and report.pdf 600'000. The sizes
        // lie well apart, so their order is certain, and holiday.mov is the largest file.
        folder.makeFolder("Scanned");
        folder.makeFolder("Scanned/Photos & Films");
        folder.writeFile("Scanned/Photos & Films/holiday.mov", size_t(4'000'000));
        folder.writeFile("Scanned/Photos & Films/beach.jpg", size_t(1'500'000));
        folder.makeFolder("Scanned/Music");
        folder.writeFile("Scanned/Music/album.flac", size_t(2'500'000));
        folder.writeFile("Scanned/report.pdf", size_t(600'000));
        folder.makeFolder("Dropped");
        scanned = URL::fileURL(folder.path() + "/Scanned", true);

        // The state has no root yet, so the window opens on the welcome view.
        Explorer::State state(std::make_shared<InMemorySharedStorage>());
        state.hasFullDiskAccess = true; // as on Linux
        Volume system = testing::volumeNamed("System", 500'000'000'000, 120'000'000'000, "/");
        system.isStartupDisk = true;
        Volume usb = testing::volumeNamed("USB Stick", 64'000'000'000, 3'000'000'000, "/media/ada/USB");
        usb.isEjectable = true;
        state.volumes = {system, usb};
        // Both suggestions point at the temporary folder, so the test does not depend on the home
        // folder of the person running it.
        state.suggestedFolders = {SuggestedFolder{"Home", "user-home", URL::fileURL(folder.path(), true)},
                                  SuggestedFolder{"Downloads", "folder-download", URL::fileURL(folder.path(), true)}};
        state.recentFolders = {RecentFolder{scanned, "Scanned"}};
        recorder = std::make_unique<ExplorerRecorder>(std::move(state));
        recorder->setReaction(answer);
        // The folder check is the live one, which is why the folders and files dropped later have
        // to exist on disk. The second service does nothing here.
        ExplorerWindow::Services services{[](const URL& url) { return FolderPicker::liveIsFolder(url); }, [] {}};
        window = std::make_unique<ExplorerWindow>(recorder->viewStore(), services, ExplorerWindowParts::standard());
        window->resize(1000, 640);
        window->setPalette(testing::testPalette(Appearance::light));
        ASSERT_TRUE(testing::showOnScreen(*window));
    }

    void screenshots(const QString& name) {
        // Gives the last state change time to be painted before the screen is read.
        QTest::qWait(50);
        testing::grabFromScreen(*window, Appearance::dark, name);
        testing::grabFromScreen(*window, Appearance::light, name);
    }

    // Members are destroyed in reverse order: the window goes before the recorder whose view store
    // it was given, and the temporary folder goes last. Keep the recorder declared above the
    // window.
    TemporaryFolder folder;
    URL scanned;
    std::unique_ptr<ExplorerRecorder> recorder;
    std::unique_ptr<ExplorerWindow> window;
};

TEST_F(XvfbExplorerWindow, FromWelcomeThroughAScanToTheMapAnAlertAndADrop) {
    // Later checks read through this reference after recorder->change, so it has to follow the
    // live state rather than hold a copy.
    const auto& state = recorder->state();
    using Area = ExplorerViewModel::MapArea;

    // Welcome: the start-up disk answers Return. The explorer hears the window is active (the X
    // server activates it after showing it, later on a busy machine).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The latest report decides, since the window may have been reported inactive before.
            const auto activity = recorder->sentOf<Explorer::WindowActivityChanged>();
            return !activity.empty() && activity.back().isActive;
        },
        5000))
        << "the explorer did not hear that the window is active";
    ASSERT_EQ(window->model().mapArea, Area::welcome);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Ormivale"));
    EXPECT_FALSE(window->statusBar()->isVisible());
    for (const auto command : {Explorer::Command::open, Explorer::Command::zoomIn, Explorer::Command::moveToTrash})
        EXPECT_FALSE(window->toolbarButton(QString::fromUtf8(title(command).data()))->isEnabled());
    EXPECT_FALSE(window->toolbarButton(QStringLiteral("Scan Again"))->isEnabled());
    screenshots(QStringLiteral("explorer-window-welcome"));
    // Access is withdrawn for this one screenshot and given back before the click below.
    recorder->change([](Explorer::State& s) { s.hasFullDiskAccess = false; });
    screenshots(QStringLiteral("explorer-window-welcome-offering-access"));
    recorder->change([](Explorer::State& s) { s.hasFullDiskAccess = true; });
    auto* start = qobject_cast<QPushButton*>(window->welcome()->defaultButton());
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->accessibleName(), QStringLiteral("System, 120 GB available"));
    // The click is checked only for the folder it reports; the scan begins when the test itself
    // sets scanningFolder.
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_EQ(recorder->sentOf<Explorer::OfferedFolderChosen>().size(), 1u);
    EXPECT_EQ(recorder->sentOf<Explorer::OfferedFolderChosen>()[0].folder, URL::fileURL("/", true));

    // A first scan: the plain indicator until the first top-level item, then the preview.
    recorder->change([&](Explorer::State& s) {
        // A scanning folder is what replaces the welcome view. An empty ScanProgress has no
        // top-level items, which keeps the plain indicator.
        s.scanningFolder = scanned;
        s.scanProgress = ScanProgress{};
    });
    EXPECT_EQ(window->model().mapArea, Area::scanning);
    EXPECT_EQ(window->toolbarButton(QStringLiteral("Stop Scan"))->accessibleName(), QStringLiteral("Stop Scan"));
    recorder->change([&](Explorer::State& s) {
        ScanProgress progress;
        progress.itemCount = 5;
        progress.byteCount = 6'500'000;
        progress.currentFolder = URL::fileURL(folder.path() + "/Scanned/Music", true);
        // These three items are the three cells counted below, and their presence is what moves
        // the area from scanning to scanPreview.
        progress.topLevelItems = {{0, "Photos & Films", 5'500'000, true, false}, {1, "Music", 2'500'000, true, true},
                                  {2, "report.pdf", 600'000, false, true}};
        s.scanProgress = progress;
    });
    ASSERT_EQ(window->model().mapArea, Area::scanPreview);
    EXPECT_TRUE(window->scanPreview()->isVisible());
    EXPECT_EQ(window->scanPreview()->cells().size(), 3u);
    EXPECT_TRUE(window->statusBar()->model().progress);
    screenshots(QStringLiteral("explorer-window-scanning"));

    // The finished tree: the map, its legend and the hint.
    auto tree = FileScanner::liveValue().measure(scanned);
    ASSERT_TRUE(tree);
    // Both scan fields are cleared together with the new root: a scanningFolder left behind would
    // bring up the rescan overlay, as the step after this one does on purpose. layOutMap comes
    // after the root is set, since it lays out that tree.
    recorder->change([&](Explorer::State& s) {
        s.scanningFolder = std::nullopt;
        s.scanProgress = std::nullopt;
        s.root = *tree;
        s.zoomPath = {};
        s.layOutMap();
    });
    QTest::qWait(100);
    ASSERT_EQ(window->model().mapArea, Area::treemap);
    // The click further down takes its position from the layout, so a missing geometry stops the
    // test here.
    ASSERT_TRUE(state.geometry);
    // The title may go on after the separator; only the part before it is compared with the
    // folder's name.
    EXPECT_EQ(window->windowTitle().section(QStringLiteral("  ·  "), 0, 0), QStringLiteral("Scanned"));
    EXPECT_EQ(window->statusBar()->model().middle, StatusBarModel::Middle::hint);
    screenshots(QStringLiteral("explorer-window-map"));

    // Scan Again: the map stays, dimmed under "Scanning again".
    recorder->change([&](Explorer::State& s) { s.scanningFolder = scanned; });
    EXPECT_TRUE(window->model().showsRescanOverlay);
    EXPECT_EQ(window->model().mapArea, Area::treemap);
    screenshots(QStringLiteral("explorer-window-scanning-again"));
    recorder->change([&](Explorer::State& s) { s.scanningFolder = std::nullopt; });

    // Selecting the largest file: its line in the status bar.
    TreemapView* map = window->treemap();
    // The centre of the last frame for path {0} has to lie on holiday.mov, which the name checked
    // below confirms. Cutting the coordinates to whole numbers shifts the point by less than one.
    const Rect largest = state.frames(IndexPath{0}).back();
    const QPoint over(int(largest.midX()), int(largest.midY()));
    // The pointer moves first, so that the file is already under it when the button goes down. The
    // click then locks the selection, which the later confirmation needs because it dereferences
    // selectedNode().
    QTest::mouseMove(map, over);
    QTest::mouseClick(map, Qt::LeftButton, Qt::NoModifier, over);
    QTest::qWait(50);
    ASSERT_TRUE(state.isSelectionLocked);
    const auto& bar = window->statusBar()->model();
    // This has to stop the test on failure, because selection is dereferenced next.
    ASSERT_EQ(bar.middle, StatusBarModel::Middle::selection);
    EXPECT_EQ(bar.selection->name, QStringLiteral("holiday.mov"));
    EXPECT_EQ(bar.selection->arrangement, 1);
    EXPECT_FALSE(recorder->sentOf<Explorer::SpaceBackSubjectChanged>().empty());
    EXPECT_TRUE(window->toolbarButton(QString::fromUtf8(title(Explorer::Command::moveToTrash).data()))->isEnabled());
    screenshots(QStringLiteral("explorer-window-selected"));

    // A confirmation: Escape answers Cancel, which only closes it.
    recorder->change([&](Explorer::State& s) { s.alert = ExplorerAlert::confirmMoveToTrash(*s.selectedNode(), std::nullopt); });
    QTest::qWait(100);
    QMessageBox* sheet = window->alertSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // A dialog of the main window, titled with its question, not a window of its own.
    const auto alertFrame = testing::windowManagerView(*sheet);
    EXPECT_EQ(alertFrame.title, QString::fromStdString(state.alert->title));
    EXPECT_TRUE(alertFrame.isDialog);
    EXPECT_EQ(alertFrame.transientFor, window->winId());
    EXPECT_FALSE(alertFrame.allowsMinimize);
    EXPECT_FALSE(alertFrame.allowsMaximize);
    screenshots(QStringLiteral("explorer-window-alert"));
    // Escape closes the sheet, the window sends a dismissal, answer clears state.alert and the
    // sheet goes away. The count of one below also rules out a second dismissal sent by the
    // closing itself.
    QTest::keyClick(sheet, Qt::Key_Escape);

    QTest::qWait(100);
    EXPECT_FALSE(state.alert);
    EXPECT_EQ(window->alertSheet(), nullptr);
    const auto alerts = recorder->sentOf<Explorer::Alert>();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts[0].action.isDismiss());

    // A folder dragged over the window, then dropped.
    QMimeData mime;
    // A mime object on the stack is enough, because sendEvent handles each event before it
    // returns.
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.path() + "/Dropped"))});
    const QPoint middle = window->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(window->dropTarget()->isVisible());
    screenshots(QStringLiteral("explorer-window-drop"));
    QDropEvent drop(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(window->dropTarget()->isVisible());
    const auto dropped = recorder->sentOf<Explorer::URLsDropped>();
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].urls.front().path(), folder.path() + "/Dropped");

    // Files alone are refused; a saved scan among them opens.
    folder.writeFile("notes.txt", std::string("notes"));
    folder.writeFile("Earlier.ormivale", std::string("saved"));
    // Sends an enter event and then a drop, whatever the answer to the first was, and returns
    // whether the drop was accepted.
    const auto dropFiles = [&](const std::vector<std::string>& names) {
        QMimeData files;
        QList<QUrl> urls;
        for (const auto& name : names) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(folder.path() + "/" + name)));
        files.setUrls(urls);
        QDragEnterEvent over(middle, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &over);
        QDropEvent let(middle, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &let);
        return let.isAccepted();
    };
    EXPECT_FALSE(dropFiles({"notes.txt"}));
    EXPECT_TRUE(recorder->sentOf<Explorer::SavedScanFileChosen>().empty());
    EXPECT_TRUE(dropFiles({"notes.txt", "Earlier.ormivale"}));
    const auto opened = recorder->sentOf<Explorer::SavedScanFileChosen>();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].file.path(), folder.path() + "/Earlier.ormivale");
    // One was counted for the dropped folder; the two drops of files bring the other two.
    EXPECT_EQ(recorder->sentOf<Explorer::URLsDropped>().size(), 3u);
}


// Covers a button that raises another alert. The click sends MoveToTrashConfirmed and the reaction
// replaces the alert while that action is handled. A dismissal sent afterwards, as the first sheet
// ends, would reach answer and clear the new alert.
TEST_F(XvfbExplorerWindow, AnAlertRaisedByAButtonOfTheSheetStays) {
    auto tree = FileScanner::liveValue().measure(scanned);
    ASSERT_TRUE(tree);
    // As the explorer does: the confirmed item is gone from the map, so another alert says so.
    recorder->setReaction([](Explorer::State& state, const Explorer::Action& action) {
        const auto* alert = std::get_if<Explorer::Alert>(&action);
        // A dismissal carries no presented action, so its presence is checked before it is
        // dereferenced.
        if (alert && alert->action.presentedAction() &&
            std::holds_alternative<ExplorerAlert::MoveToTrashConfirmed>(*alert->action.presentedAction())) {
            state.alert = ExplorerAlert::moveToTrashFailed(AnyError::described("\u201Creport.pdf\u201D is no longer on the map."));
            return true;
        }
        return answer(state, action);
    });
    recorder->change([&](Explorer::State& s) {
        s.root = *tree;
        s.layOutMap();
        // The path {0} leads to the first item inside the scanned folder, which must exist for the
        // dereference.
        s.alert = ExplorerAlert::confirmMoveToTrash(*tree->nodeAt(std::vector<int>{0}), std::nullopt);
    });
    QTest::qWait(100);
    QMessageBox* confirmation = window->alertSheet();
    ASSERT_NE(confirmation, nullptr);
    QAbstractButton* moveToTrash = nullptr;
    // The button is found by its label; if none matches, the pointer stays null and the test
    // stops.
    for (QAbstractButton* button : confirmation->buttons())
        if (button->text() == QStringLiteral("Move to Trash")) moveToTrash = button;
    ASSERT_NE(moveToTrash, nullptr);
    QTest::mouseClick(moveToTrash, Qt::LeftButton);
    QTest::qWait(100);

    ASSERT_TRUE(recorder->state().alert) << "the sheet's end dismissed the alert its button raised";
    EXPECT_EQ(recorder->state().alert->title, "Couldn\u2019t Move to Trash");
    QMessageBox* refusal = window->alertSheet();
    ASSERT_NE(refusal, nullptr);
    // Only the two addresses are compared. The first sheet has ended by now, so do not dereference
    // confirmation here.
    EXPECT_NE(refusal, confirmation);
    EXPECT_TRUE(refusal->isVisible());
    // The confirmation was sent as an Alert action too, so each one is examined for a dismissal
    // instead of counting them.
    for (const auto& sent : recorder->sentOf<Explorer::Alert>()) EXPECT_FALSE(sent.action.isDismiss());
}


// Escape has two uses here, clearing the field and stopping a scan, and one press may do only one
// of them. The four presses go to the filled field, the emptied field, the window just before the
// scan ends and the window after it.
TEST_F(XvfbExplorerWindow, EscapeClearsTheSearchFieldAndStopsOnlyTheScanRunningWhenPressed) {
    // A person types into an active window. Its activation applies the state anew, which the
    // recorder keeps as it was (it answers no search edit): on a busy machine a late activation
    // would put the cleared text back between the keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QCoreApplication::processEvents();
    // In the search field: Escape clears it, and a scan running meanwhile goes on.
    recorder->change([&](Explorer::State& s) {
        // Text and a running scan are set together, so that the first Escape has both to choose
        // from.
        s.searchText = "holiday";
        s.scanningFolder = scanned;
        s.scanProgress = ScanProgress{};
    });
    QLineEdit* search = window->searchField();
    search->setFocus(Qt::ShortcutFocusReason);
    QTest::qWait(20);
    ASSERT_EQ(search->text(), QStringLiteral("holiday"));
    QTest::keyClick(search, Qt::Key_Escape);
    QTest::qWait(20);
    EXPECT_TRUE(search->text().isEmpty());
    const auto edits = recorder->sentOf<Explorer::SearchTextChanged>();
    ASSERT_EQ(edits.size(), 1u) << "Escape left the search field as it was";
    EXPECT_EQ(edits[0].text, "");
    EXPECT_TRUE(recorder->sentOf<Explorer::StopScanButtonTapped>().empty());

    // Anywhere else (or in the empty field) it stops the scan, at once.
    QTest::keyClick(search, Qt::Key_Escape);
    // There is no wait before this count, which is what shows that the scan is stopped at once.
    EXPECT_EQ(recorder->sentOf<Explorer::StopScanButtonTapped>().size(), 1u);

    // The scan ends just after the key: Escape never starts a new one (nor opens the folder panel).
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // This change comes after the key on purpose: a reaction delayed past the scan's end would
    // find no scan to stop and could take the key for a request to start one.
    recorder->change([&](Explorer::State& s) {
        s.scanningFolder = std::nullopt;
        s.scanProgress = std::nullopt;
    });
    // Leaves time for a delayed answer to the key to show up before its absence is checked.
    QTest::qWait(250);
    EXPECT_TRUE(recorder->sentOf<Explorer::ScanButtonTapped>().empty());
    // No scan is in the state now, and Escape still has to leave ScanButtonTapped unsent.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QTest::qWait(250);
    EXPECT_TRUE(recorder->sentOf<Explorer::ScanButtonTapped>().empty());
}

} // namespace
} // namespace ormivale
