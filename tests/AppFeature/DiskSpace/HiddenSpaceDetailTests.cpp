/*
 * Drives the HiddenSpaceDetail reducer from opening to answer, with a fake client in place of the
 * system. The TestStore tests send an action, then receive what the feature sends back, and a
 * lambda beside a step edits the state into the one expected. The others call reduce directly and
 * look at the status or the returned effect. Expected breakdowns are built with
 * HiddenSpaceBreakdown itself, so these tests mostly check which inputs reach it; the ZFS test
 * also checks the literal text a person sees.
 */
#include "AppFeature/DiskSpace/HiddenSpaceDetail.hpp"
#include "AppFeature/DiskSpace/HiddenSpaceViewModel.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "DiskSpaceFixtures.hpp"

#include <gtest/gtest.h>

#include <memory>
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

// Both capacities are optional so that a test can leave one out. The path "/" is also what the
// fake client records when the feature asks about this volume.
Volume tankVolume(std::optional<int64_t> total, std::optional<int64_t> available) {
    Volume volume;
    volume.url = URL::fileURL("/", true);
    volume.name = "tank";
    volume.totalCapacity = total;
    volume.availableCapacity = available;
    return volume;
}

// Adds up to 200,001,000 bytes: a 200,000,000-byte cache, a journal that couldn't be read and
// counts 0, and 1,000 bytes of ordinary data. The cache and the journal get rows in the breakdown;
// /srv/data doesn't.
FileNode scannedDisk() {
    return treeHolding({{"/home/ada/.cache", folder("", {file("blob", 200'000'000)})},
                        {"/var/log/journal", unreadableFolder(0)},
                        {"/srv/data", file("", 1'000)}});
}

// The feature with a client that answers `answer` for any volume, and records what it was asked.
struct DetailTest : ::testing::Test {
    std::shared_ptr<std::vector<std::string>> asked = std::make_shared<std::vector<std::string>>();
    std::optional<HiddenSpace> answer;
    Detail feature{HiddenSpaceClient::testValue(), [] { return HomeFolder(adaHome.path()); }, PrivacySettings::testValue()};

    void SetUp() override {
        // `answer` is read through `this` when the client is called, so a test may set it after
        // SetUp. `asked` is a shared pointer, so a copy of this lambda still records into the
        // vector the test inspects.
        feature.hiddenSpaceClient.read = [asked = asked, this](const URL& volume) {
            asked->push_back(volume.path());
            return answer;
        };
    }
    // The default matches the test privacy settings, under which the feature offers Full Disk
    // Access. A test that changes those settings has to pass the matching value.
    HiddenSpaceBreakdown::Context context(bool offersAccess = true) const { return {offersAccess, {}}; }
};

TEST_F(DetailTest, OpeningReadsTheVolumeAndShowsTheBreakdown) {
    HiddenSpace space;
    space.volumes = {HiddenSpace::Part{"tank/home", 3'000'000'000}};
    answer = space;
    const FileNode root = scannedDisk();
    Detail::State initial(root, 4'000'000'000, tankVolume(10'000'000'000, 2'000'000'000));
    initial.status = Detail::State::Unexplained{{}}; // a breakdown shown before: opening reads anew
    TestStore<Detail> store(initial, feature);

    store.send(Detail::Opened{}, [](Detail::State& s) { s.status = Detail::State::Reading{}; });
    // Built from the unmapped size the state began with, 4,000,000,000, because this answer leaves
    // that figure alone. The ZFS test below covers an answer that replaces it.
    const HiddenSpaceBreakdown expected(4'000'000'000, space, root.unreadableFolderCount(), root, adaHome,
                                        context());
    store.receive(Detail::HiddenSpaceResponse{space}, [&](Detail::State& s) { s.status = Detail::State::Read{expected}; });
    store.finish();
    // One entry proves that opening asked once, and for the state's own volume.
    EXPECT_EQ(*asked, std::vector<std::string>{"/"});
    // The row of the unreadable journal offers the permission, which the test settings lack.
    ASSERT_EQ(expected.inMap.size(), 2u);
    EXPECT_EQ(expected.inMap[1].action, HiddenSpaceBreakdown::RowAction::fullDiskAccess());
}

// A ZFS dataset's capacities count that dataset alone, while the pool's other datasets and the
// dataset's snapshots take space from the pool: the headline and the rows must both be the pool's.
TEST_F(DetailTest, OnAZFSPoolTheHeadlineIsWhatTheRowsAddUpTo) {
    // The first number is a dataset's own data, the second also includes its children and
    // snapshots. For tank that is 98,304 + 1,300,098,304 + 4,000,000,000 = 5,300,196,608. For
    // tank/ROOT/debian the two differ by 1,000,000,000, which is its snapshot.
    const char* zfsList = "tank\t98304\t5300196608\n"
                          "tank/ROOT\t98304\t1300098304\n"
                          "tank/ROOT/debian\t300000000\t1300000000\n"
                          "tank/home\t4000000000\t4000000000\n";
    answer = HiddenSpace::fromZFS(zfsList, std::string("tank/ROOT/debian@before-upgrade\n"), "tank/ROOT/debian");
    // Parsing gives an optional, and the expected state below dereferences it, so the test must
    // stop here if it is empty.
    ASSERT_TRUE(answer.has_value());
    const FileNode root = scannedDisk(); // 200,001,000 bytes
    // What the dataset's statvfs says: 300 MB in use, so 99,999,000 bytes the scan missed.
    Detail::State initial(root, 99'999'000, tankVolume(10'000'000'000, 9'700'000'000));
    TestStore<Detail> store(initial, feature);
    store.send(Detail::Opened{}, [](Detail::State& s) { s.status = Detail::State::Reading{}; });
    // The pool's total less the scan: 5,100,195,608 bytes, which the headline rounds to 5.1 GB.
    const int64_t unmapped = 5'300'196'608 - 200'001'000;
    store.receive(Detail::HiddenSpaceResponse{answer}, [&](Detail::State& s) {
        // The answer replaces the 99,999,000 the state began with. The breakdown must be built
        // from the new figure too, or the rows would add up to something other than the headline.
        s.unmapped = unmapped;
        s.status = Detail::State::Read{
            HiddenSpaceBreakdown(unmapped, *answer, root.unreadableFolderCount(), root, adaHome, context())};
    });
    store.finish();

    const auto model = HiddenSpaceViewModel::make(store.state());
    EXPECT_EQ(model.headline, "Not in this map: 5.1 GB");
    ASSERT_FALSE(model.sections.empty());
    // Only title and value are compared. Taking the 4,000,000,000 of tank/home from 5,100,195,608
    // leaves 1,100,195,608, shown as 1.1 GB.
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& row : model.sections[0].rows) rows.emplace_back(row.row.title, row.row.value);
    // The pool's own datasets hold too little to list; the snapshot's gigabyte is in what's left.
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{{"tank/home", "4 GB"}, {"What’s left", "1.1 GB"}}));
}

TEST_F(DetailTest, WithoutAnAnswerOrACapacityOnlyTheFoldersInTheMapAreExplained) {
    struct Case {
        std::string name;
        std::optional<HiddenSpace> answer;
        Volume volume;
        FileNode root;
    };
    // An answer alone isn't enough: the last two cases have one, but lack one of the two
    // capacities, and must end up like the cases without an answer.
    const std::vector<Case> cases = {
        {"no answer", std::nullopt, tankVolume(100, 10), scannedDisk()},
        {"no answer and nothing probed in the map", std::nullopt, tankVolume(100, 10), treeHolding({{"/srv/a", file("", 1)}})},
        {"no total capacity", HiddenSpace{}, tankVolume(std::nullopt, 10), scannedDisk()},
        {"no available capacity", HiddenSpace{}, tankVolume(100, std::nullopt), scannedDisk()},
    };
    for (const auto& c : cases) {
        Detail::State state(c.root, 50, c.volume);
        (void)feature.reduce(state, Detail::HiddenSpaceResponse{c.answer});
        // The expected value is wrapped in Status because state.status is a variant, and a variant
        // compares only with its own type.
        EXPECT_EQ(state.status, Detail::State::Status(Detail::State::Unexplained{
                                    HiddenSpaceBreakdown::foldersInMap(c.root, adaHome, context())}))
            << c.name;
    }
}

// Linux has no Full Disk Access: with access held, no row offers it.
TEST_F(DetailTest, RowsOfferFullDiskAccessOnlyWhileItCanBeGrantedAndIsMissing) {
    struct Case {
        bool canGrant;
        bool has;
        bool offers;
    };
    // The values are canGrant, has and offers. Access is offered only for the first: it can be
    // granted and isn't held yet.
    for (const auto& c : std::vector<Case>{{true, false, true}, {true, true, false}, {false, false, false}}) {
        // Each closure holds its own copy of the case, and both are replaced before reduce runs,
        // since the feature consults them while handling the response.
        feature.privacySettings.canGrantFullDiskAccess = [c] { return c.canGrant; };
        feature.privacySettings.hasFullDiskAccess = [c] { return c.has; };
        const FileNode root = scannedDisk();
        Detail::State state(root, 50, tankVolume(100, 10));
        (void)feature.reduce(state, Detail::HiddenSpaceResponse{std::nullopt});
        EXPECT_EQ(state.status, Detail::State::Status(Detail::State::Unexplained{
                                    HiddenSpaceBreakdown::foldersInMap(root, adaHome, context(c.offers))}))
            << c.canGrant << c.has;
    }
}

// The effect is inspected, not run. It has to cancel under the same ID it runs under: then a
// second opening stops the first read, and a late answer can't overwrite the newer one.
TEST_F(DetailTest, ASecondOpeningCancelsTheReadInFlight) {
    Detail::State state(scannedDisk(), 50, tankVolume(100, 10));
    const auto first = feature.reduce(state, Detail::Opened{});
    EXPECT_TRUE(first.runsUnder(Detail::CancelID::read));
    EXPECT_TRUE(first.cancels(Detail::CancelID::read));

    EXPECT_EQ(std::get_if<Detail::State::Reading>(&state.status) != nullptr, true);
}

TEST_F(DetailTest, RowButtonsBecomeDelegateActionsAndDelegatesDoNothing) {
    const Detail::State initial(scannedDisk(), 50, tankVolume(100, 10));
    TestStore<Detail> store(initial, feature);
    // This folder isn't in the scanned tree, so the delegate action can only have it from the
    // button's action.
    const URL cache = URL::fileURL("/var/cache", true);
    store.send(Detail::ShowInMapButtonTapped{cache});
    store.receive(Detail::Delegate{Detail::ShowInMap{cache}});
    store.send(Detail::FullDiskAccessButtonTapped{});
    store.receive(Detail::Delegate{Detail::SetUpFullDiskAccess{}});
    // Sent from outside, a delegate action must change no state and lead to no further action; it
    // is there for the parent to handle.
    store.send(Detail::Delegate{Detail::ShowInMap{cache}});
    store.send(Detail::Delegate{Detail::SetUpFullDiskAccess{}});
    store.finish();
    EXPECT_TRUE(asked->empty());
}

} // namespace
} // namespace ormivale
