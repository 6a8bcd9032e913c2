/*
 * Checks the model behind the list of largest or most changed files. The state stores the listed
 * paths, and largestItemsModel turns them into a header, rows and texts for an empty list. Listing
 * is a separate step, so tests that change the zoom or the volume list again before reading the
 * model, while the test of stale entries leaves that out on purpose. With a comparison in the
 * state, the same path yields changes instead of sizes. Smaller tests cover the helper functions
 * for size texts, locations and the row menu.
 */
#include "AppFeature/Panels/LargestItemsModel.hpp"

#include "AppFeature/Map/MapViewFixtures.hpp"
#include "AppFeature/Support/EnglishLocale.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::makeTree;
using testing::mapSampleTree;
using testing::mapState;

using testing::english;

// Takes the state by value and returns the changed copy. Whatever the list depends on, such as a
// comparison, has to be set before this call, because the list is made here and stored.
Explorer::State listed(Explorer::State state) {
    state.isShowingLargestItems.set(true);
    state.listLargestItems();
    return state;
}

// Keeps the order of the rows, so comparing names checks the sorting too.
std::vector<QString> namesOf(const LargestItemsModel& model) {
    std::vector<QString> names;
    for (const auto& row : model.rows) names.push_back(row.name);
    return names;
}

// The last two cases both have a comparison, but just the first of them also sets
// largestItemsChanges. Without it the texts are those of a plain list, even though a comparison is
// present.
TEST(LargestItemsModel, EmptyStates) {
    // Its date is what the text of the third case quotes after "since".
    const FileNode older = makeTree("/data", folder("data", {}), testing::marchFifth());
    const struct {
        const char* name;
        Explorer::State state;
        std::function<void(Explorer::State&)> change;
        LargestItemsModel::Content content;
        QString description;
    } cases[] = {
        {"no scan yet", Explorer::State(), [](auto&) {}, LargestItemsModel::Content::noFiles,
         "Scan a folder to list its largest files."},
        {"an empty folder", listed(mapState(makeTree("/data", folder("data", {})))), [](auto&) {},
         LargestItemsModel::Content::noFiles, "Nothing here takes up space."},
        {"nothing changed since the older scan", mapState(makeTree("/data", folder("data", {}))),
         [older](Explorer::State& s) {
             // Both trees are empty, so the computed changes are empty too. The root must exist
             // here, which mapState has seen to.
             const ScanChanges changes(older, *s.root);
             s.comparison = Comparison{older, URL::fileURL("/saved.ormivale", false), changes};
             s.largestItemsChanges = changes;
         },
         LargestItemsModel::Content::noChangedFiles,
         "No file here is new, grew, or shrank since Mar 5, 2024, 3:04\u202FPM. The strip under the map counts files "
         "removed since then."},
        {"compared, but listed without changes", mapState(makeTree("/data", folder("data", {}))),
         [older](Explorer::State& s) { s.comparison = Comparison{older, URL::fileURL("/saved.ormivale", false), std::nullopt}; },
         LargestItemsModel::Content::noFiles, "Nothing here takes up space."},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // The table is const, so the change is applied to a copy.
        Explorer::State state = example.state;
        example.change(state);
        // A fixed locale keeps dates, sizes and separators the same on whatever machine runs the
        // test.
        const auto model = largestItemsModel(state, english);
        EXPECT_EQ(model.content, example.content);
        EXPECT_EQ(model.emptyDescription, example.description);
        EXPECT_EQ(model.emptyTitle, example.content == LargestItemsModel::Content::noChangedFiles ? "No changed files" : "No files");
        EXPECT_TRUE(model.rows.empty());
    }
}

TEST(LargestItemsModel, RowsOfTheLargestFiles) {
    Explorer::State state = listed(mapState(mapSampleTree()));
    // The path reads as child 0 of data (photos), its child 0 (2024), then a.jpg. The model hands
    // the selection back as the same path.
    state.select(IndexPath{0, 0, 0});
    const auto model = largestItemsModel(state, english);
    ASSERT_EQ(model.content, LargestItemsModel::Content::list);
    EXPECT_EQ(model.header, "Largest in data");
    // Largest first across all folders, which is why song.mp3 stands between two pictures.
    EXPECT_EQ(namesOf(model), (std::vector<QString>{"a.jpg", "song.mp3", "c.jpg", "b.jpg", "notes.txt"}));
    const auto& deep = model.rows[0];
    EXPECT_EQ(deep.path, (IndexPath{0, 0, 0}));
    // Candidates run from the full location to shorter ones, so that a view can take the first
    // that fits. The name of the scanned folder is left out, as the header already gives it.
    EXPECT_EQ(deep.locationCandidates, (std::vector<QString>{"photos \u203A 2024", "\u2026 \u203A 2024"}));
    EXPECT_EQ(deep.sizeText, "6 MB");
    EXPECT_EQ(deep.kind, FileKind::images);
    // A step describes a change, and nothing is compared here.
    EXPECT_FALSE(deep.step);
    EXPECT_EQ(deep.toolTip, "/data/photos/2024/a.jpg");
    EXPECT_EQ(deep.accessibleName, "a.jpg, in photos \u203A 2024");
    EXPECT_EQ(deep.accessibleValue, "6 MB, Images");
    const auto& direct = model.rows[4];
    // A file directly in the listed folder has no location to show, and its accessible name then
    // drops the ", in …" part.
    EXPECT_TRUE(direct.locationCandidates.empty());
    EXPECT_EQ(direct.accessibleName, "notes.txt");
    EXPECT_EQ(model.selection, (IndexPath{0, 0, 0}));

    // Zoomed into photos: locations start below it.
    state.zoomPath = {0};
    // The stored paths still cover the whole folder until they are listed again for the new zoom.
    state.listLargestItems();
    const auto zoomed = largestItemsModel(state, english);
    EXPECT_EQ(zoomed.header, "Largest in photos");
    EXPECT_EQ(zoomed.rows[0].locationCandidates, std::vector<QString>{"2024"});
    EXPECT_TRUE(zoomed.rows[1].locationCandidates.empty());
}

// A whole disk is named as Scan Disk lists it, as the title names it.
TEST(LargestItemsModel, TheHeaderOfAWholeDiskNamesTheVolume) {
    Explorer::State state = mapState(makeTree("/mnt", folder("mnt", {folder("in", {file("f", 10)})})));
    Volume disk;
    disk.url = URL::fileURL("/mnt", true);
    disk.name = "UX Label";
    state.volumes = {disk};
    // The volume's name is used because this URL matches that of a listed volume; the folder
    // itself is called "mnt".
    state.scannedVolumeURL = disk.url;
    state = listed(std::move(state));
    EXPECT_EQ(largestItemsModel(state, english).header, "Largest in UX Label");
    // One level down the header is back to the folder's own name, which here happens to be "in".
    state.zoomPath = {0};
    state.listLargestItems();
    EXPECT_EQ(largestItemsModel(state, english).header, "Largest in in");
}

TEST(LargestItemsModel, StaleEntriesShowNoWrongPlace) {
    Explorer::State state = listed(mapState(mapSampleTree()));
    // The sample tree gives five rows, and this sixth path adds none: a path that cannot be
    // followed is dropped without disturbing the others.
    state.largestItemPaths.push_back({7, 7}); // leads nowhere
    EXPECT_EQ(largestItemsModel(state, english).rows.size(), 5u);

    // The tree is replaced after the list was made: c.jpg grew past 2024, so the listed paths
    // now lead elsewhere, and song.mp3 is gone.
    state.root = makeTree("/data", folder("data", {folder("photos", {folder("2024", {file("a.jpg", 6'000'000), file("b.jpg", 2'000'000)}),
                                                                     file("c.jpg", 9'000'000)}),
                                                   folder("music", {}), file("notes.txt", 1'000'000)}));
    const auto model = largestItemsModel(state, english);
    // Rows stay in the order of the old list, so c.jpg remains behind a.jpg although it is now the
    // larger file. Paths and sizes come from the new tree.
    EXPECT_EQ(namesOf(model), (std::vector<QString>{"a.jpg", "c.jpg", "b.jpg", "notes.txt"}));
    EXPECT_EQ(model.rows[0].path, (IndexPath{0, 1, 0}));
    EXPECT_EQ(model.rows[1].path, (IndexPath{0, 0}));
    EXPECT_EQ(model.rows[1].sizeText, "9 MB");
}

// The movie went from 3 GB to 1.2 GB, a change of −1.8 GB, and new.zip brought 7 MB. The order
// goes by the amount of change whatever its sign, so the shrunken file leads. The unchanged
// same.txt is not listed at all.
TEST(LargestItemsModel, RowsOfTheLargestChanges) {
    const FileNode older =
        makeTree("/data", folder("data", {file("movie.mov", 3'000'000'000), file("same.txt", 5)}), testing::marchFifth());
    const FileNode newer = makeTree("/data", folder("data", {file("movie.mov", 1'200'000'000), file("new.zip", 7'000'000),
                                                             file("same.txt", 5)}));
    Explorer::State state = mapState(newer);
    state.comparison = Comparison{older, URL::fileURL("/saved.ormivale", false), ScanChanges(older, newer)};
    // Listed after the comparison is in place, since that decides whether sizes or changes are
    // ranked.
    state = listed(state);
    const auto model = largestItemsModel(state, english);
    EXPECT_EQ(model.header, "Changed most in data");
    ASSERT_EQ(namesOf(model), (std::vector<QString>{"movie.mov", "new.zip"}));
    EXPECT_EQ(model.rows[0].step, ChangeStep::shrankByAGigabyteOrMore);
    EXPECT_EQ(model.rows[0].sizeText, "\u22121.8 GB");
    // The first 30 characters end with the comma and space after the current size; what follows is
    // left unchecked.
    EXPECT_EQ(model.rows[0].accessibleValue.left(30), "shrank by 1.8 GB, now 1.2 GB, ");
    EXPECT_EQ(model.rows[1].step, ChangeStep::added);
    EXPECT_TRUE(model.rows[1].isNew);
    EXPECT_EQ(model.rows[1].sizeText, "+7 MB");
    EXPECT_TRUE(model.rows[1].accessibleValue.startsWith("new, 7 MB, "));
}

// The file is 1.2 GB in all cases; just the change varies. A new file counts with its whole size,
// a resized one with the difference. An absent or unknown change falls back to the plain size and
// has no description. A difference of zero is treated as growth.
TEST(LargestItemsModel, SizeTextsAndDescriptionsOfChanges) {
    using Change = ScanChanges::Change;
    const struct {
        const char* name;
        std::optional<Change> change;
        QString sizeText;
        std::optional<QString> description;
    } cases[] = {
        {"not a list of changes", std::nullopt, "1.2 GB", std::nullopt},
        {"unknown", Change::unknown(), "1.2 GB", std::nullopt},
        {"new", Change::added(), "+1.2 GB", "new, 1.2 GB"},
        {"grew", Change::resized(300'000'000), "+300 MB", "grew by 300 MB, now 1.2 GB"},
        {"unchanged", Change::resized(0), "+Zero KB", "grew by Zero KB, now 1.2 GB"},
        {"shrank", Change::resized(-1'800'000'000), "\u22121.8 GB", "shrank by 1.8 GB, now 1.2 GB"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        EXPECT_EQ(largestItemSizeText(1'200'000'000, example.change, english), example.sizeText);
        EXPECT_EQ(largestItemChangeDescription(1'200'000'000, example.change, english), example.description);
    }
}

// Names are dropped from the front and replaced by one ellipsis, so three names give three
// candidates and the innermost folder stays in all of them. A single name cannot be shortened, and
// no names give no candidates.
TEST(LargestItemsModel, LocationsShortenFromTheFront) {
    EXPECT_EQ(locations({"Music", "Live", "Takes"}),
              (std::vector<QString>{"Music \u203A Live \u203A Takes", "\u2026 \u203A Live \u203A Takes", "\u2026 \u203A Takes"}));
    EXPECT_EQ(locations({"A"}), std::vector<QString>{"A"});
    EXPECT_TRUE(locations({}).empty());
}

TEST(LargestItemsModel, TheRowMenuNamesTheCommandsAsTheMenuBarDoes) {
    const IndexPath path{0, 1};
    std::vector<QString> titles;
    std::vector<Explorer::Action> actions;
    for (const auto& entry : largestItemMenu()) {
        titles.push_back(entry.title);
        // The menu entries carry no path; it is added when the action is made, so one menu serves
        // whichever row was clicked.
        actions.push_back(largestItemMenuAction(entry, path));
    }
    EXPECT_EQ(titles, (std::vector<QString>{"Preview", "Open", "Show in File Manager", "Copy Path", "Move to Trash"}));
    using Command = Explorer::Command;
    // Preview sends the same action as activating the row, while the other four name a command
    // together with the path.
    EXPECT_EQ(actions, (std::vector<Explorer::Action>{
                           Explorer::LargestItemActivated{path}, Explorer::LargestItemMenuItemChosen{Command::open, path},
                           Explorer::LargestItemMenuItemChosen{Command::reveal, path},
                           Explorer::LargestItemMenuItemChosen{Command::copyPath, path},
                           Explorer::LargestItemMenuItemChosen{Command::moveToTrash, path}}));
    // The separator keeps the command that removes the file apart from the harmless ones.
    EXPECT_TRUE(largestItemMenu().back().isSeparatorBefore);
}

} // namespace
} // namespace ormivale
