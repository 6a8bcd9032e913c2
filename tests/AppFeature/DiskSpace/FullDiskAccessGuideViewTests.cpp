/*
 * Checks the guide's view model as a plain function of state, then the Qt view built on it. View
 * tests feed the widget from a recorder that holds a hand-set state: edits to it notify the view,
 * and clicks and keys come back as recorded actions. No reducer runs here, so an action leaves the
 * state as it was until the test edits it. The fixture collects announcements and supplies the
 * reduced-motion setting, while other tests check the wording, the reports of returning to the
 * window and the rendered images.
 */
#include "AppFeature/DiskSpace/FullDiskAccessGuideView.hpp"
#include "AppFeature/DiskSpace/FullDiskAccessGuideViewModel.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "Architecture/Shared/SharedStorage.hpp"
#include "AppFeature/DiskSpace/DiskSpaceViewStores.hpp"
#include "AppFeature/Window/ExplorerViewModel.hpp"
#include "AppFeature/Window/StatusBarModel.hpp"
#include "AppFeature/Window/WelcomeModel.hpp"
#include "AppFeature/Window/WindowFixtures.hpp"
#include "ChildRecorder.hpp"
#include "OrmivaleCore/AppLocation/AppLocation.hpp"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ormivale {
namespace {

using Guide = FullDiskAccessGuide;
using GuideModel = FullDiskAccessGuideViewModel;
using GuideRecorder = testing::ChildRecorder<Guide::State, Guide::Action, FullDiskAccessGuideViewStore>;

// Makes new storage on each call, so no two guide states in these tests share a waiting folder.
Shared<std::optional<URL>> waitingFolder() {
    return Shared<std::optional<URL>>(std::make_shared<InMemorySharedStorage>(), "folderAwaitingFullDiskAccess",
                                      std::nullopt);
}

// Builds a state and then applies the optional change. An empty function is skipped, so a case
// with nothing to alter can pass {}.
Guide::State guide(std::optional<PendingScan> pending, bool isBeforeScan,
                   const std::function<void(Guide::State&)>& change = {}) {
    Guide::State state(std::move(pending), isBeforeScan, waitingFolder());
    if (change) change(state);
    return state;
}

// Serves as the waiting scan throughout; its last path component is the name the third step
// quotes.
const PendingScan projectsScan{URL::fileURL("/home/ada/Projects", true), false};

TEST(FullDiskAccessGuideViewModel, FollowsTheGuidesStates) {
    using Default = GuideModel::DefaultButton;
    using Kind = GuideModel::Notice::Kind;
    // Inputs first, then what the model must show. The reopen button counts as enabled only where
    // a notice exists, so cases without one expect false.
    struct Case {
        std::string name;
        Guide::State state;
        bool reduceMotion;
        std::optional<Kind> notice;
        bool reopenEnabled;
        Default defaultButton;
        bool sways;
        bool scanWithout;
    };
    const std::vector<Case> cases = {
        {"offered before a scan", guide(projectsScan, true), false, std::nullopt, false, Default::openSettings, false, true},
        {"offered after a scan", guide(std::nullopt, false), false, std::nullopt, false, Default::openSettings, false,
         false},
        {"open failed", guide(projectsScan, true, [](auto& s) { s.openSettingsError = "No."; }), false, Kind::error, false,
         Default::openSettings, false, true},
        {"settings opened", guide(projectsScan, true, [](auto& s) { s.hasOpenedSettings = true; }), false, std::nullopt,
         false, Default::openSettings, true, true},
        {"settings opened, reduced motion", guide(projectsScan, true, [](auto& s) { s.hasOpenedSettings = true; }), true,
         std::nullopt, false, Default::openSettings, false, true},
        {"needs reopen",
         guide(projectsScan, false,
               [](auto& s) {
                   s.hasOpenedSettings = true;
                   s.needsReopen = true;
               }),
         false, Kind::reopen, true, Default::reopen, false, false},
        {"reopening",
         guide(projectsScan, false,
               [](auto& s) {
                   // needsReopen stays set while reopening, so the notice remains visible;
                   // isReopening disables its button and leaves Return with no default button to
                   // press.
                   s.hasOpenedSettings = true;
                   s.needsReopen = true;
                   s.isReopening = true;
               }),
         false, Kind::reopen, false, Default::none, false, false},
        {"an error wins over the reopen notice",
         guide(projectsScan, false,
               [](auto& s) {
                   // Both conditions hold at once. The error takes the notice, yet the pending
                   // reopen still keeps the settings button from being the default, so no button
                   // is.
                   s.needsReopen = true;
                   s.openSettingsError = "No.";
               }),
         false, Kind::error, false, Default::none, false, false},
    };
    for (const auto& c : cases) {
        const GuideModel model = GuideModel::make(c.state, c.reduceMotion);
        // Compares the kinds as optionals, so a missing notice and a wrong kind both fail without
        // dereferencing an empty one.
        EXPECT_EQ(model.notice ? std::optional(model.notice->kind) : std::nullopt, c.notice) << c.name;
        EXPECT_EQ(model.notice && model.notice->isReopenEnabled, c.reopenEnabled) << c.name;
        EXPECT_EQ(model.defaultButton, c.defaultButton) << c.name;
        // The icon sways only between opening the settings and needing a reopen, and not at all
        // under reduced motion.
        EXPECT_EQ(model.swaysIcon, c.sways) << c.name;
        // This follows isBeforeScan: cases built with true offer scanning without access, and
        // those built with false don't.
        EXPECT_EQ(model.showsScanWithout, c.scanWithout) << c.name;
    }
}

// The no-break spaces keep the quoted button name on one line. The sentence about scanning is
// added only when a folder waits.
TEST(FullDiskAccessGuideViewModel, TheThirdStepNamesTheWaitingFolder) {
    EXPECT_EQ(GuideModel::make(guide(std::nullopt, false), false).reopenStep,
              "When the system asks, click Quit\u00A0&\u00A0Reopen.");
    EXPECT_EQ(GuideModel::make(guide(projectsScan, true), false).reopenStep,
              "When the system asks, click Quit\u00A0&\u00A0Reopen. Ormivale then scans “Projects”.");
    EXPECT_EQ(GuideModel::stepLabel(2), "Step 2");
}

// The offers of permissions and places Linux does not have are reached only by tests, yet a
// later change could show one: what they say is said in this system's words.
TEST(FullDiskAccessGuideViewModel, TextsLinuxNeverShowsSpeakOfThisSystem) {
    Explorer::State state = testing::windowState(
        testing::makeTree("/home/ada/Empty", testing::folder("Empty", {testing::folder("Empty", {})})));
    state.hasFullDiskAccess = false;
    // Without needsReopen the model would have no notice, and its text could not join the list
    // below.
    Guide::State needingReopen = guide(projectsScan, true);
    needingReopen.needsReopen = true;
    const GuideModel reopening = GuideModel::make(needingReopen, false);
    // Stops the test here, since the list dereferences the notice.
    ASSERT_TRUE(reopening.notice);
    std::vector<std::string> texts = {
        GuideModel::title, GuideModel::description, GuideModel::openSettingsTitle, GuideModel::dragStep,
        GuideModel::iconToolTip, GuideModel::iconHint, GuideModel::reopenTitle, GuideModel::reopenAnnouncement,
        reopening.reopenStep, reopening.notice->text,
        std::string(AppLocation::moveFailedDescription), std::string(AppLocation::reopenFailedDescription),
        welcomeModel(state, false, testing::english).fullDiskAccessText.toStdString(),
        unreadableFoldersModel(state, {URL::fileURL("/home/ada/Empty", true)}, testing::home).explanation.toStdString(),
    };
    // These two reasons have their own titles and descriptions, so both are collected.
    for (const auto& reason : {Explorer::EmptyMap::unreadable(), Explorer::EmptyMap::protected_()}) {
        const EmptyMapModel empty = emptyMapModel(state, reason, testing::english);
        texts.push_back(empty.title.toStdString());
        texts.push_back(empty.description.toStdString());
    }
    // The search is case-sensitive, so "Mac" doesn't match inside "macOS" and both words are
    // needed.
    for (const std::string& text : texts)
        for (const char* word : {"Mac", "macOS", "Finder"})
            EXPECT_EQ(text.find(word), std::string::npos) << word << " in: " << text;
}

// Drawn in code, so the tests depend on no image file and the screenshots show the same icon on
// each run.
QIcon testIcon() {
    QPixmap pixmap(48, 48);
    pixmap.fill(QColor(0x3b, 0x82, 0xf6));
    QPainter painter(&pixmap);
    painter.setBrush(QColor(0xf5, 0x9e, 0x0b));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(8, 8, 32, 32), 6, 6);
    return QIcon(pixmap);
}

struct GuideViewTest : ::testing::Test {
    std::vector<std::string> announced;
    bool reduceMotion = false;

    void SetUp() override { testing::useTestStyle(); }
    // Both functions capture the fixture, so the environment must not outlive the test. A test
    // sets reduceMotion before it builds its view.
    FullDiskAccessGuideView::Environment environment() {
        return {[this] { return reduceMotion; }, [this](const std::string& text) { announced.push_back(text); }};
    }
};

TEST_F(GuideViewTest, ButtonsAndKeysSendTheGuidesActions) {
    // Declared before the view so that it is destroyed after it: the view store reads state and
    // sends actions through a plain pointer into the recorder.
    GuideRecorder recorder(guide(projectsScan, true));
    FullDiskAccessGuideView view(recorder.viewStore(), testIcon(), environment());
    view.show();
    QTest::mouseClick(view.openSettingsButton(), Qt::LeftButton);
    QTest::mouseClick(view.scanWithoutButton(), Qt::LeftButton);
    QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
    // Escape acts as Cancel and Return as the default button. The recorded state never changes, so
    // Return still means opening the settings, which gives five actions in this order.
    QTest::keyClick(&view, Qt::Key_Escape);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(recorder.sent(), (std::vector<Guide::Action>{Guide::OpenSettingsButtonTapped{},
                                                           Guide::ScanWithoutAccessButtonTapped{},
                                                           Guide::CancelButtonTapped{}, Guide::CancelButtonTapped{},
                                                           Guide::OpenSettingsButtonTapped{}}));
}

// Such a guide has no scan to go on with, so the button for scanning without access is hidden.
TEST_F(GuideViewTest, AGuideAfterAScanOffersOnlyCancel) {
    GuideRecorder recorder(guide(std::nullopt, false));
    FullDiskAccessGuideView view(recorder.viewStore(), testIcon(), environment());
    view.show();
    EXPECT_FALSE(view.scanWithoutButton()->isVisible());
    EXPECT_TRUE(view.cancelButton()->isVisible());
    EXPECT_EQ(view.noticeText(), nullptr);
}

TEST_F(GuideViewTest, AReopenTakesReturnAndIsAnnouncedOnce) {
    GuideRecorder recorder(guide(projectsScan, true, [](auto& s) { s.hasOpenedSettings = true; }));
    FullDiskAccessGuideView view(recorder.viewStore(), testIcon(), environment());
    view.show();
    EXPECT_TRUE(view.isIconSwaying());

    // The recorder calls the view's observer directly within edit, so the checks can follow at
    // once without running the event loop.
    recorder.edit([](auto& s) { s.needsReopen = true; });
    EXPECT_FALSE(view.isIconSwaying());
    ASSERT_NE(view.noticeText(), nullptr);
    EXPECT_EQ(view.noticeText()->text().toStdString(),
              "If you turned it on, Ormivale needs to reopen before it can read private folders.");
    EXPECT_TRUE(view.reopenButton()->isVisible());
    recorder.edit([](auto& s) { s.needsReopen = true; }); // no change: no second announcement
    // The recorder notifies observers even when the state is equal, so it is up to the view to
    // announce only on a real change. The announcement is also shorter than the notice text.
    EXPECT_EQ(announced, std::vector<std::string>{"Ormivale needs to reopen before it can read private folders."});

    // The reopen button has become the default, so Return now sends the reopen action instead of
    // opening the settings.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(recorder.sent(), std::vector<Guide::Action>{Guide::ReopenButtonTapped{}});

    // Reopening: Return presses nothing.
    recorder.clear();
    // The edit starts from the current state, so needsReopen is still set and the notice stays
    // while its button is disabled.
    recorder.edit([](auto& s) { s.isReopening = true; });
    EXPECT_FALSE(view.reopenButton()->isEnabled());
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(recorder.sent().empty());
}

TEST_F(GuideViewTest, ReducedMotionKeepsTheIconStill) {
    // Set before the view exists; the state is otherwise the one that makes the icon sway in the
    // test above.
    reduceMotion = true;
    GuideRecorder recorder(guide(projectsScan, true, [](auto& s) { s.hasOpenedSettings = true; }));
    FullDiskAccessGuideView view(recorder.viewStore(), testIcon(), environment());
    view.show();
    EXPECT_FALSE(view.isIconSwaying());
}

TEST_F(GuideViewTest, AnErrorShowsItsText) {
    GuideRecorder recorder(guide(projectsScan, true));
    FullDiskAccessGuideView view(recorder.viewStore(), testIcon(), environment());
    view.show();
    recorder.edit([](auto& s) { s.openSettingsError = std::string(PrivacySettings::openFailedDescription); });
    ASSERT_NE(view.noticeText(), nullptr);
    EXPECT_EQ(view.noticeText()->text().toStdString(), std::string(PrivacySettings::openFailedDescription));
    // Errors and reopen requests share the notice, but an error offers no reopen button.
    EXPECT_FALSE(view.reopenButton()->isVisible());
}

// Coming back from the system settings is noticed once per return; a sheet opened in a window
// that is already active has not come back from anywhere.
TEST_F(GuideViewTest, EachReturnToTheWindowIsReportedOnce) {
    GuideRecorder recorder(guide(projectsScan, true));
    // Declared after the recorder and so destroyed first. The view is a child of this window,
    // which deletes it, and the recorder is still alive at that moment.
    QWidget window;
    QWidget other;
    other.show();
    window.show();
    window.activateWindow();
    // Activation depends on the window system and arrives later, so the test waits for it.
    // Otherwise the first activation could be mistaken for a return.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* view = new FullDiskAccessGuideView(recorder.viewStore(), testIcon(), environment(), &window);
    view->show();
    // Lets queued activation events arrive before checking that showing the guide reported
    // nothing.
    QApplication::processEvents();
    EXPECT_TRUE(recorder.sent().empty());

    for (int round = 1; round <= 2; ++round) {
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QApplication::processEvents();
        // The recorder is not cleared between rounds, so the list must hold one action after the
        // first return and two after the second.
        EXPECT_EQ(recorder.sent(), std::vector<Guide::Action>(size_t(round), Guide::WindowBecameActive{}));
    }
}

// Renders three states in two appearances, six images in all. The only property checked here is
// the fixed width of 480.
TEST_F(GuideViewTest, Screenshots) {
    const struct {
        const char* name;
        std::function<void(Guide::State&)> change;
    } states[] = {
        {"offered", {}},
        {"error", [](auto& s) { s.openSettingsError = std::string(PrivacySettings::openFailedDescription); }},
        {"reopen",
         [](auto& s) {
             s.hasOpenedSettings = true;
             s.needsReopen = true;
         }},
    };
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        for (const auto& state : states) {
            GuideRecorder recorder(guide(projectsScan, true, state.change));
            FullDiskAccessGuideView view(recorder.viewStore(), testIcon(), environment());
            const QImage image =
                testing::renderWidget(view, appearance, QStringLiteral("FullDiskAccessGuideView-") + state.name);
            EXPECT_EQ(image.width(), 480);
        }
    }
}

} // namespace
} // namespace ormivale
