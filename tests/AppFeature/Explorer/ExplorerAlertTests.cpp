/*
 * Checks the explorer's alerts as plain values. A static function of ExplorerAlert takes an error,
 * a file node, a pair of folders or a misplacement and returns a title, an optional message and a
 * list of buttons, which the tests compare with the expected text. No button is pressed; what a
 * press stands for is read from the button's action. The last test covers trashSummary, whose
 * sentence the Trash confirmation adds to its message when the space to be freed has been
 * measured.
 */
#include "AppFeature/DiskSpace/SpaceBackTexts.hpp"
#include "AppFeature/Explorer/ExplorerAlert.hpp"
#include "ExplorerFixtures.hpp"
#include "OrmivaleCore/SavedScans/SavedScanError.hpp"
#include "OrmivaleCore/Scanning/ScanError.hpp"
#include "AppFeature/Support/EnglishLocale.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::makeTree;
using AlertRole = ExplorerAlert::Role;
using Button = ExplorerAlert::Button;

using testing::english;

// Keeps the order of the buttons, so a comparison with the result checks their order as well as
// their wording.
std::vector<std::string> labels(const ExplorerAlert& alert) {
    std::vector<std::string> result;
    for (const auto& button : alert.buttons) result.push_back(button.label);
    return result;
}

// The single button expected on alerts that merely report something. It has the cancel role and
// carries no action.
const Button ok{"OK", AlertRole::cancel, std::nullopt};

// Sets the freed size first and then lets the caller's function fill in further fields, so a case
// spells out just the fields it is about.
SpaceBack measuredSpaceBack(int64_t freed, const std::function<void(SpaceBack&)>& change = {}) {
    SpaceBack spaceBack;
    spaceBack.freedSize = freed;
    // The default argument is an empty std::function, and calling one throws
    // std::bad_function_call.
    if (change) change(spaceBack);
    return spaceBack;
}

TEST(ExplorerAlert, FailuresShowTheErrorUnderTheirTitle) {
    // One made-up error goes through all the functions in the table, so the cases differ in their
    // titles alone.
    const AnyError error = AnyError::described("The disk is full.");
    const struct {
        ExplorerAlert alert;
        const char* title;
    } cases[] = {
        {ExplorerAlert::clearKeptScansFailed(error), "Couldn\u2019t Delete Scans of Recent Folders"},
        {ExplorerAlert::moveToTrashFailed(error), "Couldn\u2019t Move to Trash"},
        {ExplorerAlert::moveToApplicationsFailed(error), "Couldn\u2019t Move Ormivale"},
        {ExplorerAlert::openScanFailed(error), "Couldn\u2019t Open Scan"},
        {ExplorerAlert::comparisonFailed(error), "Couldn\u2019t Compare Scans"},
        {ExplorerAlert::saveScanFailed(error), "Couldn\u2019t Save Scan"},
        {ExplorerAlert::savePortraitFailed(error), "Couldn\u2019t Save Image"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.title);
        EXPECT_EQ(example.alert.title, example.title);
        // The message is optional. Comparing it with a string also fails when it holds nothing, so
        // no separate check for its presence is needed.
        EXPECT_EQ(example.alert.message, "The disk is full.");
        EXPECT_EQ(example.alert.buttons, std::vector<Button>{ok});
    }
    // A typed error takes the same way as the made-up one: its message has to be the description
    // that AnyError gives for it.
    const ExplorerAlert damaged = ExplorerAlert::openScanFailed(SavedScanError::damaged);
    EXPECT_EQ(damaged.message, AnyError(SavedScanError::damaged).description());
    // The comparison above would also hold if both texts were empty, so this asks for some text.
    EXPECT_FALSE(damaged.message->empty());
}

TEST(ExplorerAlert, OpenFailedNamesTheItem) {
    // The name has curly quotes of its own. The title puts another pair around it and leaves the
    // inner pair as it is.
    const OpenError error{URL::fileURL("/data/Report \u201Cfinal\u201D.pdf")};
    const ExplorerAlert alert = ExplorerAlert::openFailed(error);
    EXPECT_EQ(alert.title, "Couldn\u2019t Open \u201CReport \u201Cfinal\u201D.pdf\u201D");
    // With no reason given, the error's own description is the message. The table below spells the
    // messages out for the single reasons.
    EXPECT_EQ(alert.message, error.description());
    EXPECT_EQ(alert.buttons, std::vector<Button>{ok});

    // Names need not be UTF-8: the alert shows what can be read, never broken text.
    const ExplorerAlert unreadableName = ExplorerAlert::openFailed(OpenError{URL::fileURL("/data/caf\xE9.txt")});
    // The byte E9 followed by a dot is not valid UTF-8 and becomes one U+FFFD, while the rest of
    // the name stays readable. In the source, the hex escape ends at the dot, because a dot is not
    // a hex digit.
    EXPECT_EQ(unreadableName.title, "Couldn\u2019t Open \u201Ccaf\uFFFD.txt\u201D");

    // A folder with no application for it but Ormivale, and an item no file manager could show.
    const struct {
        // Holds the URL, the reason, the name of the app concerned and a flag for an attempt to
        // show the item in the file manager. With the flag set, the title changes from "Open" to
        // "Show … in the File Manager" and the message begins with the file manager that did not
        // answer. The reason noFileManager gives the "Show" title without the flag. Where no app
        // is concerned, empty braces fill the name's place so that the flag can follow.
        OpenError error;
        const char* title;
        // Written out in full for each reason, since the advice differs: install a file manager,
        // install a terminal, reinstall the app or choose another one. A change of wording in the
        // alert has to be repeated here.
        const char* message;
    } folders[] = {
        {OpenError{URL::fileURL("/data/Music", true), OpenError::Reason::noFolderApp}, "Couldn\u2019t Open \u201CMusic\u201D",
         "No app other than Ormivale opens folders, so \u201CMusic\u201D can\u2019t be opened. Install a file manager, "
         "or choose one as the app that opens folders, then try again."},
        {OpenError{URL::fileURL("/data/song.mp3"), OpenError::Reason::noFileManager},
         "Couldn\u2019t Show \u201Csong.mp3\u201D in the File Manager",
         "No file manager answered, and no app other than Ormivale opens folders, so \u201Csong.mp3\u201D can\u2019t "
         "be shown. Install a file manager, or choose one as the app that opens folders, then try again."},
        // The application chosen for folders runs in a terminal, and there is none; or it is
        // installed but does not start.
        {OpenError{URL::fileURL("/data/Music", true), OpenError::Reason::folderAppNeedsTerminal, "Ranger"},
         "Couldn\u2019t Open \u201CMusic\u201D",
         "\u201CRanger\u201D, the app chosen to open folders, needs a terminal, and none is installed, so "
         "\u201CMusic\u201D can\u2019t be opened. Install a terminal, or choose another app to open folders, then try "
         "again."},
        {OpenError{URL::fileURL("/data/song.mp3"), OpenError::Reason::folderAppNeedsTerminal, "Ranger", true},
         "Couldn\u2019t Show \u201Csong.mp3\u201D in the File Manager",
         "No file manager answered. \u201CRanger\u201D, the app chosen to open folders, needs a terminal, and none is "
         "installed, so \u201Csong.mp3\u201D can\u2019t be shown. Install a terminal, or choose another app to open "
         "folders, then try again."},
        {OpenError{URL::fileURL("/data/Music", true), OpenError::Reason::folderAppDidNotStart, "Files"},
         "Couldn\u2019t Open \u201CMusic\u201D",
         "\u201CFiles\u201D, the app that opens folders, couldn\u2019t be started, so \u201CMusic\u201D can\u2019t be "
         "opened. Reinstall it, or choose another app to open folders, then try again."},
        {OpenError{URL::fileURL("/data/song.mp3"), OpenError::Reason::folderAppDidNotStart, "Files", true},
         "Couldn\u2019t Show \u201Csong.mp3\u201D in the File Manager",
         "No file manager answered. \u201CFiles\u201D, the app that opens folders, couldn\u2019t be started, so "
         "\u201Csong.mp3\u201D can\u2019t be shown. Reinstall it, or choose another app to open folders, then try "
         "again."},
        // The application chosen for folders starts Ormivale; or nothing opens folders at all.
        {OpenError{URL::fileURL("/data/Music", true), OpenError::Reason::folderAppStartsOrmivale, "Disk Map"},
         "Couldn\u2019t Open \u201CMusic\u201D",
         "\u201CDisk Map\u201D, the app chosen to open folders, starts Ormivale, so \u201CMusic\u201D can\u2019t be "
         "opened. Choose another app to open folders, then try again."},
        {OpenError{URL::fileURL("/data/song.mp3"), OpenError::Reason::folderAppStartsOrmivale, "Disk Map", true},
         "Couldn\u2019t Show \u201Csong.mp3\u201D in the File Manager",
         "No file manager answered. \u201CDisk Map\u201D, the app chosen to open folders, starts Ormivale, so "
         "\u201Csong.mp3\u201D can\u2019t be shown. Choose another app to open folders, then try again."},
        {OpenError{URL::fileURL("/data/Music", true), OpenError::Reason::nothingOpensFolders},
         "Couldn\u2019t Open \u201CMusic\u201D",
         "No app opens folders, so \u201CMusic\u201D can\u2019t be opened. Install a file manager, then try again."},
        {OpenError{URL::fileURL("/data/song.mp3"), OpenError::Reason::nothingOpensFolders, {}, true},
         "Couldn\u2019t Show \u201Csong.mp3\u201D in the File Manager",
         "No file manager answered, and no app opens folders, so \u201Csong.mp3\u201D can\u2019t be shown. Install "
         "a file manager, then try again."},
        // The command of the application chosen for folders can't be read.
        {OpenError{URL::fileURL("/data/Music", true), OpenError::Reason::folderAppCommandUnreadable, "My FM"},
         "Couldn\u2019t Open \u201CMusic\u201D",
         "\u201CMy FM\u201D, the app chosen to open folders, has a command that can\u2019t be read, so \u201CMusic\u201D "
         "can\u2019t be opened. Reinstall it, or choose another app to open folders, then try again."},
        {OpenError{URL::fileURL("/data/song.mp3"), OpenError::Reason::folderAppCommandUnreadable, "My FM", true},
         "Couldn\u2019t Show \u201Csong.mp3\u201D in the File Manager",
         "No file manager answered. \u201CMy FM\u201D, the app chosen to open folders, has a command that can\u2019t "
         "be read, so \u201Csong.mp3\u201D can\u2019t be shown. Reinstall it, or choose another app to open folders, "
         "then try again."},
        // A file: no application is set for its kind, or the one set could not be started.
        {OpenError{URL::fileURL("/data/notes.odd"), OpenError::Reason::noAppForKind}, "Couldn\u2019t Open \u201Cnotes.odd\u201D",
         "No app is set to open files of the kind of \u201Cnotes.odd\u201D. To choose one, use Show in File Manager, "
         "then Open With."},
        {OpenError{URL::fileURL("/data/notes.odd"), OpenError::Reason::appDidNotStart}, "Couldn\u2019t Open \u201Cnotes.odd\u201D",
         "The app set to open \u201Cnotes.odd\u201D couldn\u2019t be started. Reinstall it, or choose another app with "
         "Show in File Manager, then Open With."},
    };
    for (const auto& example : folders) {
        const ExplorerAlert folderAlert = ExplorerAlert::openFailed(example.error);
        EXPECT_EQ(folderAlert.title, example.title);
        EXPECT_EQ(folderAlert.message, example.message);
        // Whatever the reason, the alert offers no way to act on it apart from closing; the advice
        // is in the message alone.
        EXPECT_EQ(folderAlert.buttons, std::vector<Button>{ok});
    }
}

// Two things decide the buttons: the kind of error and whether access can be granted. The set-up
// button needs both a protected folder and the flag; choosing another folder and cancelling are
// offered in each case.
TEST(ExplorerAlert, ScanFailed) {
    const URL mail = URL::fileURL("/home/me/Mail", true);
    const AnyError protectedError = ScanError::protectedByMacOS(mail);
    const AnyError deniedError = ScanError::permissionDenied(mail);
    // Has no role, unlike Cancel, but carries an action. The button lists are compared in order,
    // so this one comes right before Cancel and after the set-up button if there is one.
    const Button another{"Scan Another Folder\u2026", std::nullopt,
                         ExplorerAlert::Action(ExplorerAlert::ChooseAnotherFolderButtonTapped{})};
    const Button cancel{"Cancel", AlertRole::cancel, std::nullopt};
    // The action carries the URL of the folder that could not be scanned. The alert has to take it
    // from the error, as scanFailed is given no URL of its own.
    const Button setUp{"Set Up Full Disk Access\u2026", std::nullopt,
                       ExplorerAlert::Action(ExplorerAlert::SetUpFullDiskAccessButtonTapped{mail})};
    const struct {
        const char* name;
        AnyError error;
        // Matters for the protected folder alone. The case with permission denied passes true and
        // still expects no set-up button.
        bool canGrant;
        std::vector<Button> buttons;
        // Is the error's own description, except for a protected folder to which access cannot be
        // granted. There the text names the folder and the button that helps, because setting up
        // access is not on offer.
        std::string message;
    } cases[] = {
        {"protected, access can be granted", protectedError, true, {setUp, another, cancel},
         protectedError.description()},
        {"protected, access cannot be granted", protectedError, false, {another, cancel},
         "Ormivale doesn\u2019t have access to \u201CMail\u201D. Choose it with Scan Another Folder\u2026 so Ormivale "
         "can read it."},
        {"permission denied", deniedError, true, {another, cancel}, deniedError.description()},
        {"not a scan error", AnyError::described("No such folder."), false, {another, cancel}, "No such folder."},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        const ExplorerAlert alert = ExplorerAlert::scanFailed(example.error, example.canGrant);
        EXPECT_EQ(alert.title, "Couldn\u2019t Scan Folder");
        EXPECT_EQ(alert.buttons, example.buttons);
        EXPECT_EQ(alert.message, example.message);
    }
}

TEST(ExplorerAlert, ConfirmMoveToTrash) {
    // The children keep the order given here: index 0 is the folder Tool.app and index 1 the file
    // a.txt. The index paths below rely on it.
    const FileNode root = makeTree("/data", folder("data", {folder("Tool.app", {file("tool", 5)}), file("a.txt", 3)}));
    const FileNode app = *root.nodeAt(IndexPath{0});
    const FileNode text = *root.nodeAt(IndexPath{1});
    // Without a measured space the message stops after the sentence about putting the item back,
    // and no summary follows.
    const ExplorerAlert forFile = ExplorerAlert::confirmMoveToTrash(text, std::nullopt);
    EXPECT_EQ(forFile.title, "Move \u201Ca.txt\u201D to the Trash?");
    EXPECT_EQ(forFile.message, "You can put it back from the Trash.");
    EXPECT_EQ(labels(forFile), (std::vector<std::string>{"Move to Trash", "Cancel"}));
    EXPECT_EQ(forFile.buttons[0].role, AlertRole::destructive);
    // The confirmation carries the URL of the item, so whatever handles it need not look up the
    // selection again.
    EXPECT_EQ(forFile.buttons[0].action, ExplorerAlert::Action(ExplorerAlert::MoveToTrashConfirmed{text.url(), std::nullopt}));
    EXPECT_EQ(forFile.buttons[1].role, AlertRole::cancel);
    EXPECT_EQ(forFile.buttons[1].action, std::nullopt);

    // A long name is cut in its middle, so that the question keeps its closing quote in view.
    const FileNode longNamed =
        *makeTree("/data", folder("data", {file(std::string(122, 'a') + std::string(122, 'z'), 3)})).nodeAt(IndexPath{0});
    // The name has 244 characters. The title keeps the first 30 and the last 29, which with the
    // ellipsis makes 60.
    EXPECT_EQ(ExplorerAlert::confirmMoveToTrash(longNamed, std::nullopt).title,
              "Move \u201C" + std::string(30, 'a') + "\u2026" + std::string(29, 'z') + "\u201D to the Trash?");

    // Less than the 5 bytes of the app, which is far below the megabyte from which a difference is
    // mentioned.
    const SpaceBack freed = measuredSpaceBack(3);
    const ExplorerAlert forApp = ExplorerAlert::confirmMoveToTrash(app, freed);
    // A folder gets the warning about items the map does not show, then the summary. The summary
    // is produced here by trashSummary itself, so this checks that it is appended, while its
    // wording is checked in the TrashSummary test.
    EXPECT_EQ(forApp.message,
              "Everything in this folder moves to the Trash, including files the map doesn\u2019t show: items too "
              "small to draw, folders Ormivale couldn\u2019t read, and anything added since the scan. " +
                  trashSummary(freed, app.size()));
}

TEST(ExplorerAlert, ComparedWithAnotherFolderAbbreviatesHomePaths) {
    // The home folder is handed in, so the result does not depend on the account that runs the
    // tests.
    const HomeFolder home("/home/me");
    // The order of the two URLs matters: the first is the folder of the saved scan, the second the
    // one on the map. Swapped, the message would name them the wrong way round.
    const ExplorerAlert alert = ExplorerAlert::comparedWithAnotherFolder(URL::fileURL("/home/me/Documents", true),
                                                                         URL::fileURL("/media/Backup/Documents", true),
                                                                         home);
    EXPECT_EQ(alert.title, "Couldn\u2019t Compare Scans");
    // Just the path inside the home folder is shortened to a tilde. The one under /media stays
    // whole, which keeps two folders called Documents apart.
    EXPECT_EQ(alert.message, "The saved scan is of \u201C~/Documents\u201D, and the map shows "
                             "\u201C/media/Backup/Documents\u201D. Choose a scan of the same folder.");
    EXPECT_EQ(alert.buttons, std::vector<Button>{ok});
}

TEST(ExplorerAlert, OfferToMoveTheApplication) {
    for (const auto misplacement :
         {AppMisplacement::diskImage, AppMisplacement::downloads, AppMisplacement::translocated}) {
        const ExplorerAlert alert = ExplorerAlert::offerMoveToApplications(misplacement);
        EXPECT_EQ(alert.title, "Move Ormivale to the Applications Folder?");
        // Must be an ASSERT: the next line looks into the optional message, which is undefined
        // when it holds nothing.
        ASSERT_TRUE(alert.message);
        // Looks for the end of the text alone, so the three misplacements may each explain
        // themselves in their own words.
        EXPECT_NE(alert.message->find("reopens it from there."), std::string::npos);
        // Declining is an action here too: "Don’t Move" has the cancel role but, unlike the Cancel
        // buttons above, sends something.
        EXPECT_EQ(alert.buttons,
                  (std::vector<Button>{
                      {"Move to Applications", std::nullopt,
                       ExplorerAlert::Action(ExplorerAlert::MoveToApplicationsButtonTapped{})},
                      {"Don\u2019t Move", AlertRole::cancel,
                       ExplorerAlert::Action(ExplorerAlert::KeepInPlaceButtonTapped{})}}));
    }
}

// The cases pin down when the summary also names the size on the map and which reasons it gives
// for a difference. The limits are tested from both sides, so a change to them shows up here.
TEST(SpaceBackTexts, TrashSummary) {
    const struct {
        const char* name;
        // The size the map shows for the item. The summary adds "not 50 MB" when the freed size
        // falls short by enough: 999,999 bytes less is passed over, and so is 1,000,000 less of
        // 100 MB (1%), while 1,000,000 less of 50 MB (2%) is mentioned. More space than the map
        // shows is reported without comment.
        int64_t size;
        SpaceBack spaceBack;
        std::string expected;
    } cases[] = {
        {"all of it comes back", 5'000'000, measuredSpaceBack(5'000'000),
         "Emptying the Trash afterward gives back 5 MB."},
        {"more than the map shows", 5'000'000, measuredSpaceBack(6'000'000),
         "Emptying the Trash afterward gives back 6 MB."},
        {"999,999 bytes less", 5'000'000, measuredSpaceBack(4'000'001),
         "Emptying the Trash afterward gives back 4 MB."},
        {"a megabyte less of a small item", 50'000'000, measuredSpaceBack(49'000'000),
         "Emptying the Trash afterward gives back 49 MB, not 50 MB."},
        {"a megabyte less of a large item", 100'000'000, measuredSpaceBack(99'000'000),
         "Emptying the Trash afterward gives back 99 MB."},
        {"partly unreadable, kept by hard links", 50'000'000,
         measuredSpaceBack(10'000'000,
                  [](auto& s) {
                      // Accounts for all of the missing 40 MB, and so is the one reason the text
                      // gives.
                      s.keptByHardLinksSize = 40'000'000;
                      // One unreadable folder is enough to turn the amount into "at least 10 MB",
                      // since its contents could not be measured.
                      s.unreadableFolderCount = 1;
                  }),
         "Emptying the Trash afterward gives back at least 10 MB, not 50 MB. The rest is files with hard links "
         "elsewhere."},
        {"two reasons", 50'000'000,
         measuredSpaceBack(10'000'000,
                  [](auto& s) {
                      // A single byte is enough for a reason to be listed. The two reasons need
                      // not add up to the 40 MB that are missing, and the text joins them with
                      // "or".
                      s.countedAgainSize = 1;
                      s.keptBySnapshotsSize = 1;
                  }),
         "Emptying the Trash afterward gives back 10 MB, not 50 MB. The rest is copies the map counts more than "
         "once or data a snapshot keeps."},
        {"three reasons and shared data inside", 50'000'000,
         measuredSpaceBack(10'000'000,
                  [](auto& s) {
                      // The reasons come out in a fixed order: copies counted again, shared data,
                      // then snapshots.
                      s.countedAgainSize = 1;
                      // Is not listed as a reason of its own but gives the closing sentence its
                      // amount: 2,000,000 bytes become "Up to 2 MB more".
                      s.sharedInsideSize = 2'000'000;
                      s.sharedWithClonesSize = 1;
                      s.keptBySnapshotsSize = 1;
                  }),
         "Emptying the Trash afterward gives back 10 MB, not 50 MB. The rest is copies the map counts more than "
         "once, data shared with other files or a snapshot, or data a snapshot keeps. Up to 2 MB more comes back "
         "unless a backup snapshot also keeps it."},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // Passes the locale explicitly, as the expected texts contain formatted sizes that would
        // differ on a machine set to another language.
        EXPECT_EQ(trashSummary(example.spaceBack, example.size, english), example.expected);
    }
}

} // namespace
} // namespace ormivale
