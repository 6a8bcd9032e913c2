/*
 * Checks the model behind the strip that tells how a folder changed since its last scan. The tests
 * build an explorer state around a tiny tree held in memory, pass it to sinceLastTimeModel with a
 * summary of changes, and compare the finished texts, places, steps and link. The summary is
 * either filled in by hand, to set one figure at a time, or made by comparing two trees, to see
 * how it follows the map. The locale and home folder are passed in as well, so the expected
 * strings can be exact.
 */
#include "AppFeature/Panels/SinceLastTimeModel.hpp"

#include "AppFeature/Explorer/ExplorerFixtures.hpp"
#include "AppFeature/Support/EnglishLocale.hpp"
#include "AppFeature/Window/WindowFixtures.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::home;
using testing::makeTree;

using testing::english;

FileNode homeTree() {
    return makeTree("/home/ada", folder("ada", {folder("Downloads", {file("big.iso", 5'000'000'000)}),
                                                folder("Music", {file("song.mp3", 4'000'000)})}));
}

// The name is the path's last component, so "/home/ada/Music" gives a place named "Music". A place
// counts as changed rather than new unless isNew is passed.
KeptScanChanges::Place place(const std::string& path, int64_t bytes, bool isNew = false) {
    const URL url = URL::fileURL(path, true);
    return {url, url.lastPathComponent(), bytes, isNew};
}

Explorer::State shownState() {
    Explorer::State state(std::make_shared<InMemorySharedStorage>(), homeTree(), Size{800, 600});
    // The link to show changes needs an earlier scan to compare with; a case below resets this
    // field and the link disappears. The earlier tree equals the shown one, so sizes expected in
    // the tests come from the changes passed in.
    state.previousScan = homeTree();
    return state;
}

TEST(SinceLastTimeModel, TotalAndHowTheNewerScanWasMade) {
    const struct {
        const char* name;
        std::optional<testing::Date> date;
        int64_t bytes;
        bool isFromFullScan;
        QString total;
        QString toolTip;
    } cases[] = {
        {"grew, full scan", testing::marchFifth(), 12'000'000, true, "Since Mar 5, 2024, 3:04\u202FPM: 12 MB more",
         "Measured by scanning the whole folder again."},
        {"shrank, recorded folders", testing::marchFifth(), -3'000'000, false,
         "Since Mar 5, 2024, 3:04\u202FPM: 3 MB less",
         "Measured by reading the folders the system recorded as changed since your last scan."},
        {"no date, no change", std::nullopt, 0, true, "Since your last scan: the same size",
         "Measured by scanning the whole folder again."},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        KeptScanChanges changes;
        changes.date = example.date;
        changes.bytes = example.bytes;
        changes.isFromFullScan = example.isFromFullScan;
        const auto model = sinceLastTimeModel(shownState(), changes, home, english);
        EXPECT_EQ(model.total, example.total);
        EXPECT_EQ(model.totalToolTip, example.toolTip);
    }
}

TEST(SinceLastTimeModel, PlacesTheTreeStillHolds) {
    KeptScanChanges changes;
    // The tree has no "Gone", so that place must drop out while the other two keep their order.
    changes.places = {place("/home/ada/Downloads", 5'000'000'000, true), place("/home/ada/Gone", -2'000'000),
                      place("/home/ada/Music", 999'999)};
    const auto model = sinceLastTimeModel(shownState(), changes, home, english);
    // Stops the test here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(model.places.size(), 2u);
    EXPECT_EQ(model.places[0].name, "Downloads");
    EXPECT_EQ(model.places[0].change, "new, 5 GB");
    EXPECT_EQ(model.places[0].step, ChangeStep::added);
    EXPECT_EQ(model.places[0].toolTip, "Show ~/Downloads on the map");
    EXPECT_EQ(model.places[0].accessibleName, "Downloads, new, 5 GB");
    // The text rounds and the step does not: 999'999 bytes read as "+1 MB", yet stay one byte
    // short of the first step at 1'000'000.
    EXPECT_EQ(model.places[1].change, "+1 MB");
    EXPECT_EQ(model.places[1].step, ChangeStep::unchanged);

    // Outside the home folder the whole path shows; without a tree no place remains.
    const auto elsewhere = sinceLastTimeModel(shownState(), changes, HomeFolder("/home/bob"), english);
    EXPECT_EQ(elsewhere.places[0].toolTip, "Show /home/ada/Downloads on the map");
    EXPECT_TRUE(sinceLastTimeModel(Explorer::State(), changes, home, english).places.empty());
}

TEST(SinceLastTimeModel, TheTotalAndItsPlacesFollowTheShownTree) {
    // The summary is made when the rescan ends; the map then follows the disk.
    const FileNode older = makeTree("/home/ada", folder("ada", {folder("Videos", {file("film.mp4", 500'000'000)}),
                                                                 folder("Music", {file("song.mp3", 4'000'000)})}),
                                    testing::marchFifth());
    const auto homeWith = [](bool extra, int64_t songBytes) {
        std::vector<testing::Item> videos{file("film.mp4", 500'000'000)};
        // 40 * 1024 * 1024 is 41'943'040 bytes, which the decimal units show as 41.9 MB.
        if (extra) videos.push_back(file("extra.mp4", 40 * 1024 * 1024));
        return makeTree("/home/ada", folder("ada", {folder("Videos", videos),
                                                    folder("Music", {file("song.mp3", songBytes)})}));
    };
    const FileNode rescanned = homeWith(true, 34'000'000);
    const KeptScanChanges summary = KeptScanChanges::comparing(older, rescanned, true);
    // The summary stays the same in each case and only the shown tree differs. As rescanned, the
    // total is 41.9 MB for the new file plus 30 MB for the song, 71.9 MB. Without extra.mp4 its
    // share leaves the total too, and a song of 44 MB raises its own change to 40 MB. A listed
    // file that is back at its old size stays listed with "Zero KB". film.mp4 is equal in both
    // scans and so is not listed.
    const struct {
        const char* name;
        FileNode shown;
        QString total;
        std::vector<QString> places;
        QString sentence;
    } cases[] = {
        {"as rescanned", rescanned, "Since Mar 5, 2024, 3:04\u202FPM: 71.9 MB more",
         {"extra.mp4, new, 41.9 MB", "song.mp3, +30 MB"}, "71.9 MB more than on Mar 5, 2024, 3:04\u202FPM."},
        {"a listed file deleted", homeWith(false, 34'000'000), "Since Mar 5, 2024, 3:04\u202FPM: 30 MB more",
         {"song.mp3, +30 MB"}, "30 MB more than on Mar 5, 2024, 3:04\u202FPM."},
        {"a listed file grew again", homeWith(true, 44'000'000), "Since Mar 5, 2024, 3:04\u202FPM: 81.9 MB more",
         {"extra.mp4, new, 41.9 MB", "song.mp3, +40 MB"}, "81.9 MB more than on Mar 5, 2024, 3:04\u202FPM."},
        {"back as it was", homeWith(false, 4'000'000), "Since Mar 5, 2024, 3:04\u202FPM: the same size",
         {"song.mp3, Zero KB"}, "The same size as on Mar 5, 2024, 3:04\u202FPM."},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        Explorer::State state(std::make_shared<InMemorySharedStorage>(), example.shown, Size{800, 600});
        state.previousScan = older;
        state.keptScanChanges = summary;
        const auto model = sinceLastTimeModel(state, summary, home, english);
        EXPECT_EQ(model.total, example.total);
        std::vector<QString> places;
        for (const auto& place : model.places) places.push_back(place.accessibleName);
        EXPECT_EQ(places, example.places);
        // The strip and the status bar's sentence read the same figures.
        const auto current = state.currentKeptScanChanges();
        // The optional is dereferenced below, so the test must stop here when it is empty.
        ASSERT_TRUE(current);
        EXPECT_EQ(QString::fromStdString(current->description(english)), example.sentence);
        // Passing in figures that are already current must give the same model, or the difference
        // to the shown tree would be counted twice.
        EXPECT_EQ(sinceLastTimeModel(state, *current, home, english), model);
    }
}

TEST(SinceLastTimeModel, StepsAtTheirThresholds) {
    // Each threshold belongs to the larger step: 99'999'999 is still a megabyte step and
    // 100'000'000 is the next one. Shrinking uses the same limits with the sign turned.
    const struct {
        int64_t bytes;
        ChangeStep step;
    } cases[] = {
        {999'999, ChangeStep::unchanged},
        {1'000'000, ChangeStep::grewByAMegabyte},
        {99'999'999, ChangeStep::grewByAMegabyte},
        {100'000'000, ChangeStep::grewBy100Megabytes},
        {1'000'000'000, ChangeStep::grewByAGigabyteOrMore},
        {-999'999, ChangeStep::unchanged},
        {-1'000'000, ChangeStep::shrankByAMegabyte},
        {-100'000'000, ChangeStep::shrankBy100Megabytes},
        {-1'000'000'000, ChangeStep::shrankByAGigabyteOrMore},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.bytes);
        EXPECT_EQ(changeStep(place("/x", example.bytes)), example.step);
    }
    // Being new wins over the size, even over a negative one that would otherwise be the largest
    // shrinking step.
    EXPECT_EQ(changeStep(place("/x", -5'000'000'000, true)), ChangeStep::added);
}

TEST(SinceLastTimeModel, TheShowChangesLink) {
    KeptScanChanges dated;
    dated.date = testing::marchFifth();
    // A comparison with a scan other than the kept one: its URL is not the shown root's, which is
    // what sets it apart from the "changes shown" case.
    const Comparison saved{homeTree(), URL::fileURL("/home/ada/saved.ormivale", false), std::nullopt};
    const struct {
        const char* name;
        // Applied to a fresh state before the model is made, so a comparison set by one case
        // cannot reach the next.
        std::function<void(Explorer::State&)> change;
        KeptScanChanges changes;
        std::optional<QString> title;
        QString toolTip;
    } cases[] = {
        {"kind colours, dated", [](auto&) {}, dated, "Show Changes",
         "Color what grew, shrank or is new since Mar 5, 2024, 3:04\u202FPM."},
        {"kind colours, no date", [](auto&) {}, KeptScanChanges{}, "Show Changes",
         "Color what grew, shrank or is new since your last scan."},
        {"changes shown",
         [](Explorer::State& s) { s.comparison = Comparison{*s.previousScan, s.root->url(), std::nullopt}; }, dated,
         "Hide Changes", "Color the map by kind again"},
        {"compared with a saved scan", [saved](Explorer::State& s) { s.comparison = saved; }, dated, std::nullopt, ""},
        {"no kept scan", [](Explorer::State& s) { s.previousScan.reset(); }, dated, std::nullopt, ""},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        Explorer::State state = shownState();
        example.change(state);
        const auto model = sinceLastTimeModel(state, example.changes, home, english);
        // No title means no link, and its tooltip is then empty as well.
        EXPECT_EQ(model.showChangesTitle, example.title);
        EXPECT_EQ(model.showChangesToolTip, example.toolTip);
    }
}

} // namespace
} // namespace ormivale
