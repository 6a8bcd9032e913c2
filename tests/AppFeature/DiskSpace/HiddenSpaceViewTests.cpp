/*
 * Tests what a person sees of the hidden space: first the texts and rows HiddenSpaceViewModel
 * makes from a state, then the widgets HiddenSpaceView builds from that model. A recorder stands
 * in for the running feature: it hands the view a state, lets a test change it, and lists the
 * actions the view sends. The fixtures below build states directly, so no disk is read and no
 * reducer runs. The sizes are chosen so that headlines and rows come out as round figures.
 */
#include "AppFeature/DiskSpace/HiddenSpaceView.hpp"
#include "AppFeature/DiskSpace/HiddenSpaceViewModel.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Text/HeadingLabel.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "AppFeature/DiskSpace/DiskSpaceViewStores.hpp"
#include "ChildRecorder.hpp"
#include "DiskSpaceFixtures.hpp"

#include <QApplication>
#include <QLabel>
#include <QAbstractButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ormivale {
namespace {

using testing::adaHome;
using testing::file;
using testing::folder;
using testing::treeHolding;
using testing::unreadableFolder;
using Detail = HiddenSpaceDetail;
using DetailModel = HiddenSpaceViewModel;
using DetailRecorder = testing::ChildRecorder<Detail::State, Detail::Action, HiddenSpaceViewStore>;

// 600 GB are in use. The scan below finds 503.4 GB, which leaves 96.6 GB, close to the 96 GB that
// readState passes as unmapped.
Volume tank() {
    Volume volume;
    volume.url = URL::fileURL("/", true);
    volume.name = "tank";
    volume.totalCapacity = 1'000'000'000'000;
    volume.availableCapacity = 400'000'000'000;
    return volume;
}

FileNode scannedDiskWithHome() {
    return treeHolding({{"/home/ada/.cache", folder("", {file("blob", 3'400'000'000)})},
                        {"/var/log/journal", unreadableFolder(0)},
                        {"/srv/data", file("", 500'000'000'000)}});
}

// The two datasets name 53.5 GB, so of 96 GB unmapped 42.5 GB are left for the remaining row. The
// snapshots carry no size; their false means that they aren't purgeable.
HiddenSpace zfsPool() {
    HiddenSpace space;
    space.volumes = {HiddenSpace::Part{"tank/docker", 41'000'000'000},
                     HiddenSpace::Part{"tank/vm", 12'500'000'000}};
    space.snapshots = {HiddenSpace::Snapshot("daily-2024-03-04", false), HiddenSpace::Snapshot("daily-2024-03-05", false)};
    return space;
}

// The unreadable count is passed in and not taken from the tree, which has just one unreadable
// folder. Access isn't offered by default, so a test that wants those buttons must ask for them.
Detail::State readState(const HiddenSpace& space, int64_t unreadable = 3, bool offersAccess = false) {
    Detail::State state(scannedDiskWithHome(), 96'000'000'000, tank());
    const FileNode root = state.root;
    // The breakdown takes its total from state.unmapped, the figure the headline uses, so the two
    // can't drift apart when the fixture changes.
    state.status = Detail::State::Read{
        HiddenSpaceBreakdown(state.unmapped, space, unreadable, root, adaHome, {offersAccess, {}})};
    return state;
}

// Each section as its title (or "-") followed by its rows' ids and button titles.
std::vector<std::string> outline(const DetailModel& model) {
    std::vector<std::string> lines;
    for (const auto& section : model.sections) {
        lines.push_back(section.title.value_or("-") + (section.subtitle ? " / " + *section.subtitle : ""));
        // A row reads "  caches [Show in Map]", or "  volume 0" without a button. The two leading
        // spaces tell it from a section line. Values are left out, so this compares order and
        // buttons, not sizes.
        for (const auto& row : section.rows) lines.push_back("  " + row.row.id + (row.buttonTitle ? " [" + *row.buttonTitle + "]" : ""));
    }
    return lines;
}

TEST(HiddenSpaceViewModel, ShowsTheStatusAndTheListsInTheBreakdownsOrder) {
    Detail::State reading(scannedDiskWithHome(), 96'000'000'000, tank());
    // The later states are copies with another status, so the headline and explanation must be the
    // same in all of them.
    Detail::State unexplained = reading;
    unexplained.status = Detail::State::Unexplained{HiddenSpaceBreakdown::foldersInMap(reading.root, adaHome, {true, {}})};
    Detail::State unexplainedEmpty = reading;
    unexplainedEmpty.status = Detail::State::Unexplained{};
    Detail::State emptyBreakdown = reading;
    // A breakdown without rows still counts as read: it gives one untitled section and the closing
    // note, unlike Unexplained, which has neither when empty.
    emptyBreakdown.status = Detail::State::Read{};

    const std::string noAnswer = "The system didn’t say what this space holds. It’s usually space the file system keeps "
                                 "for itself, snapshots, and folders Ormivale couldn’t read.";
    const std::string inTheMap = "In the map / Folders that apps and the system fill on their own.";
    struct Case {
        std::string name;
        Detail::State state;
        DetailModel::Body body;
        std::string status;
        std::vector<std::string> outline;
        bool hasClosingNote;
    };
    // In the full breakdown the remaining 42.5 GB come before the datasets of 41 and 12.5 GB. That
    // row and the unreadable journal both offer Full Disk Access, while the readable cache offers
    // to show itself in the map.
    const std::vector<Case> cases = {
        {"reading", reading, DetailModel::Body::reading, "Reading the disk…", {}, false},
        {"no answer", unexplained, DetailModel::Body::unexplained, noAnswer,
         {inTheMap, "  caches [Show in Map]", "  journal [Set Up Full Disk Access…]"}, false},
        {"no answer and no folders", unexplainedEmpty, DetailModel::Body::unexplained, noAnswer, {}, false},
        {"an empty breakdown", emptyBreakdown, DetailModel::Body::read, "", {"-"}, true},
        {"a full breakdown", readState(zfsPool(), 3, true), DetailModel::Body::read, "",
         {"-", "  rest [Set Up Full Disk Access…]", "  volume 0", "  volume 1", inTheMap, "  caches [Show in Map]",
          "  journal [Set Up Full Disk Access…]"},
         true},
    };
    for (const auto& c : cases) {
        // A fixed locale keeps the expected texts independent of the machine's settings.
        const DetailModel model = DetailModel::make(c.state, TextLocale{"en_US", "UTC"});
        EXPECT_EQ(model.headline, "Not in this map: 96 GB") << c.name;
        EXPECT_EQ(model.explanation, "Space in use on tank that no folder in the map shows.") << c.name;
        EXPECT_EQ(model.body, c.body) << c.name;
        EXPECT_EQ(model.status, c.status) << c.name;
        EXPECT_EQ(outline(model), c.outline) << c.name;
        EXPECT_EQ(model.closingNote.has_value(), c.hasClosingNote) << c.name;
    }
}

// The labels of a widget in reading order, for what a person sees.
std::vector<std::string> visibleTexts(const QWidget& widget) {
    std::vector<std::string> texts;
    for (QWidget* child : widget.findChildren<QWidget*>()) {
        // isVisibleTo asks whether the child would show if the widget did, so this also works on a
        // view that isn't on screen, and still skips children hidden on purpose.
        if (!child->isVisibleTo(&widget)) continue;
        if (auto* label = qobject_cast<QLabel*>(child); label && !label->text().isEmpty())
            texts.push_back(label->text().toStdString());
        // The brackets keep a button apart from a label with the same words: "[Show in Map]"
        // against "Show in Map".
        if (auto* button = qobject_cast<QAbstractButton*>(child)) texts.push_back("[" + button->text().toStdString() + "]");
    }
    return texts;
}

// Matches a whole label, not a part of one.
bool contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

struct HiddenSpaceViewTest : ::testing::Test {
    void SetUp() override { testing::useTestStyle(); }
};

TEST_F(HiddenSpaceViewTest, ReadingShowsOnlyTheHeadlineExplanationAndProgress) {
    // The recorder is declared before the view, here and in the tests below, so that it is
    // destroyed after the view that uses its store.
    DetailRecorder recorder(Detail::State(scannedDiskWithHome(), 96'000'000'000, tank()));
    HiddenSpaceView view(recorder.viewStore());
    testing::renderWidget(view, Appearance::light, "HiddenSpaceView-reading");
    const auto texts = visibleTexts(view);
    EXPECT_TRUE(contains(texts, "Reading the disk…"));
    EXPECT_TRUE(view.buttons().empty());
    EXPECT_FALSE(view.model().closingNote);
    // QLabel is a QFrame, so the search for frames finds the labels too. Taking them away leaves
    // other frames, such as dividers or a scroll area, and there must be none.
    EXPECT_EQ(view.findChildren<QFrame*>().size() - view.findChildren<QLabel*>().size(), 0u) << "no divider";
}

TEST_F(HiddenSpaceViewTest, RowButtonsSendTheFeaturesActions) {
    DetailRecorder recorder(readState(zfsPool(), 3, true));
    HiddenSpaceView view(recorder.viewStore());
    view.show();
    std::vector<std::string> titles;
    for (QAbstractButton* button : view.buttons()) titles.push_back(button->text().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"Set Up Full Disk Access…", "Show in Map", "Set Up Full Disk Access…"}));
    // Clicked out of display order: the cache's button first, then the one on the remaining space.
    // The recorded actions must follow the clicks, and the first must carry the cache's own
    // folder.
    QTest::mouseClick(view.buttons()[1], Qt::LeftButton);
    QTest::mouseClick(view.buttons()[0], Qt::LeftButton);
    EXPECT_EQ(recorder.sent(),
              (std::vector<Detail::Action>{Detail::ShowInMapButtonTapped{URL::fileURL("/home/ada/.cache", true)},
                                           Detail::FullDiskAccessButtonTapped{}}));
}

TEST_F(HiddenSpaceViewTest, FollowsTheStatusFromReadingToTheBreakdown) {
    DetailRecorder recorder(Detail::State(scannedDiskWithHome(), 96'000'000'000, tank()));
    HiddenSpaceView view(recorder.viewStore());
    view.show();
    EXPECT_EQ(view.model().body, DetailModel::Body::reading);
    // The same view gets a new state, as when the answer arrives while the popover is open.
    // Pending events are run before the labels are read.
    recorder.change(readState(zfsPool()));
    QApplication::processEvents();
    EXPECT_EQ(view.model().body, DetailModel::Body::read);
    const auto texts = visibleTexts(view);
    EXPECT_FALSE(contains(texts, "Reading the disk…"));
    EXPECT_TRUE(contains(texts, "tank/docker"));
    EXPECT_TRUE(contains(texts, "What’s left"));
    // The presentation goes away: the closing popover keeps what it showed.
    recorder.change(std::nullopt);
    EXPECT_EQ(view.model().body, DetailModel::Body::read);
}

TEST_F(HiddenSpaceViewTest, OnlyATallListScrollsAndTheHeadlineStays) {
    HiddenSpace many;
    // 30 datasets of 3 GB make 90 GB, which stays below the 96 GB unmapped, so the fixture remains
    // consistent while the list grows tall.
    for (int i = 0; i < 30; ++i)
        many.volumes.push_back(HiddenSpace::Part{"tank/set" + std::to_string(i), 3'000'000'000});
    DetailRecorder shortList(readState(zfsPool()));
    HiddenSpaceView fits(shortList.viewStore());
    fits.show();
    // A list that fits gets no scroll area at all, not just one without a scroll bar.
    EXPECT_EQ(fits.scrollArea(), nullptr);

    DetailRecorder longList(readState(many));
    // The second argument limits the height of the list. The scroll area must take exactly that
    // height, and the heading must lie outside it to stay in place.
    HiddenSpaceView scrolls(longList.viewStore(), 300);
    scrolls.show();
    QApplication::processEvents();
    ASSERT_NE(scrolls.scrollArea(), nullptr);
    EXPECT_EQ(scrolls.scrollArea()->height(), 300);
    EXPECT_FALSE(scrolls.scrollArea()->isAncestorOf(scrolls.findChild<HeadingLabel*>()));

    // Without an answer the folder rows never scroll.
    Detail::State unexplained(scannedDiskWithHome(), 96'000'000'000, tank());
    unexplained.status = Detail::State::Unexplained{HiddenSpaceBreakdown::foldersInMap(unexplained.root, adaHome, {false, {}})};
    DetailRecorder noAnswer(unexplained);
    // The limit of 10 is far too low for the rows, so a scroll area would appear if the limit
    // applied in this state.
    HiddenSpaceView plain(noAnswer.viewStore(), 10);
    plain.show();
    EXPECT_EQ(plain.scrollArea(), nullptr);
}

TEST_F(HiddenSpaceViewTest, VolumeNamesAreShownAsPlainText) {
    Volume odd = tank();
    // A QLabel left to detect the format itself would render the tags as bold text. U+202E
    // reverses the direction of the text after it, so a name could display as something else; it
    // must not reach a label.
    odd.name = "<b>disk</b>\u202Eevil";
    DetailRecorder recorder(Detail::State(scannedDiskWithHome(), 1'000, odd));
    HiddenSpaceView view(recorder.viewStore());
    view.show();
    // Checks every label and not only the one with the name, so a label added later is held to the
    // same rule.
    for (QLabel* label : view.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_FALSE(label->text().contains(QChar(0x202E)));
    }
}

TEST_F(HiddenSpaceViewTest, Screenshots) {
    // What a Linux disk on a ZFS pool gives: other datasets, snapshots, caches in both places.
    const FileNode root = treeHolding({{"/home/ada/.cache", folder("", {file("blob", 3'400'000'000)})},
                                       {"/var/cache", folder("", {file("apt", 900'000'000)})},
                                       {"/srv/data", file("", 500'000'000'000)}});
    Detail::State pool(root, 96'000'000'000, tank());
    // The tree has no unreadable folder, but the count of 3 still goes into the breakdown, since
    // it is a separate input.
    pool.status = Detail::State::Read{HiddenSpaceBreakdown(pool.unmapped, zfsPool(), 3, root, adaHome, {false, {}})};
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        // Each state gets its own recorder and view for each appearance, so nothing carries over
        // from one picture to the next.
        DetailRecorder read(pool);
        HiddenSpaceView readView(read.viewStore());
        const QImage image = testing::renderWidget(readView, appearance, "HiddenSpaceView-read");
        // Expects one image pixel for each pixel of the view's width. The other pictures are
        // rendered without a check on the result.
        EXPECT_EQ(image.width(), readView.width());

        Detail::State unexplained(root, 96'000'000'000, tank());
        unexplained.status = Detail::State::Unexplained{HiddenSpaceBreakdown::foldersInMap(root, adaHome, {false, {}})};
        DetailRecorder noAnswer(unexplained);
        HiddenSpaceView unexplainedView(noAnswer.viewStore());
        testing::renderWidget(unexplainedView, appearance, "HiddenSpaceView-unexplained");

        // An ext4 disk: the blocks kept for root are most of what no folder shows.
        HiddenSpace ext4;
        // 80 of the 96 GB, which leaves 16 GB for the remaining row.
        ext4.reservedSize = 80'000'000'000;
        Detail::State reserved(root, 96'000'000'000, tank());
        reserved.status = Detail::State::Read{HiddenSpaceBreakdown(reserved.unmapped, ext4, 0, root, adaHome, {false, {}})};
        DetailRecorder reservedStore(reserved);
        HiddenSpaceView reservedView(reservedStore.viewStore());
        testing::renderWidget(reservedView, appearance, "HiddenSpaceView-reserved");
    }
}

} // namespace
} // namespace ormivale
