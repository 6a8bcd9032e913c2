/*
 * Turns the explorer's state into the texts, pixel widths and flags of a status bar, without
 * touching a widget. The main pass first books a width for the pieces beside the middle: progress
 * during a scan, otherwise search status, disk space and unreadable folders. What they leave goes
 * to the middle, and only then is its content chosen, because the line for a selected item is
 * fitted to that width by dropping details step by step. Nothing is kept between calls, so a
 * change of state, width or keyboard focus needs a new model.
 */
#include "AppFeature/Window/StatusBarModel.hpp"

#include "AppFeature/DiskSpace/SpaceBackTexts.hpp"
#include "AppFeature/Text/DisplayText.hpp"
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string_view>

namespace ormivale {
namespace {

// Shared by the code that joins phrases and by spokenStatusText, which searches for this exact
// string, double spaces included. A phrase joined with any other separator would not be turned
// into a comma there.
const std::string partSeparator = "  ·  ";

std::string statusSizeText(int64_t bytes, const TextLocale& locale) { return FileSizeFormatStyle{false, locale.locale}.format(bytes); }

// The separator goes in only once some text exists, so an empty first phrase leaves no separator
// in front. An empty phrase further on would still get one, so callers leave out absent phrases
// instead of passing them empty.
std::string joined(const std::vector<std::string>& phrases) {
    std::string text;
    for (const auto& phrase : phrases) {
        if (!text.empty()) text += partSeparator;
        text += phrase;
    }
    return text;
}

// The selected node, found by its index path alone (never a walk of the tree).
std::optional<FileNode> selectedNodeOf(const Explorer::State& state) {
    const auto selection = state.selection();
    if (!selection || !state.root) return std::nullopt;
    return state.root->nodeAt(*selection);
}

// One way to fill the selection line. The kind and counts flags are handed to selectionDetails,
// while selectionLine itself reads the location and spaceBack.
struct Arrangement {
    bool kind;
    bool counts;
    enum class Location { path, name, none } location;
    bool spaceBack;
};

// Ordered from fullest to shortest, each row giving up one thing more than the row before: kind,
// counts, full path, parent name, space-back part. selectionLine takes the first row that fits, so
// the order decides what is lost first, and the last row is what remains when none fits.
constexpr std::array<Arrangement, 6> arrangements{{
    {true, true, Arrangement::Location::path, true},
    {false, true, Arrangement::Location::path, true},
    {false, false, Arrangement::Location::path, true},
    {false, false, Arrangement::Location::name, true},
    {false, false, Arrangement::Location::none, true},
    {false, false, Arrangement::Location::none, false},
}};

// Adds up the dot in front, the text and whatever the kind draws beside it. The sum has to match
// what is really laid out, or selectionLine would pick a row that is too wide or drop details
// needlessly.
double spaceBackWidth(const StatusBarModel::SpaceBackPart& part, const StatusTextMeasurer& measurer) {
    const double dot = measurer.width(QStringLiteral("·"), StatusFont::caption) + StatusBarModel::lineSpacing;
    const double text = measurer.width(part.text, StatusFont::caption);
    switch (part.kind) {
    case StatusBarModel::SpaceBackPart::Kind::button:
        return dot + text + StatusBarModel::iconSpacing + measurer.buttonPadding() + StatusBarModel::iconWidth;
    case StatusBarModel::SpaceBackPart::Kind::measuring:
        return dot + StatusBarModel::spaceBackBarWidth + 6 + text;
    case StatusBarModel::SpaceBackPart::Kind::tooLarge:
        return dot + text;
    }
    // An enum class can hold a value outside its named cases, so the function still needs a result
    // after the switch.
    return dot + text;
}

// Tries the arrangements in turn and keeps the first whose ideal width fits. Say spacing is 10,
// the name 100, the details 120 and there is no space-back part: with a path of 90 the line needs
// 330, with a parent name of 50 it needs 290, so at a width of 300 the fourth arrangement wins.
StatusBarModel::SelectionLine selectionLine(const Explorer::State& state, const FileNode& node, double width,
                                            const StatusTextMeasurer& measurer, const TextLocale& locale,
                                            const HomeFolder& home) {
    const QString name = displayText(node.name());
    const URL parent = node.url().deletingLastPathComponent();
    const QString pathPlace = QStringLiteral("in ") + displayText(home.abbreviating(parent.path()));
    const QString namePlace = QStringLiteral("in ") + displayText(parent.lastPathComponent());
    const auto spaceBack = spaceBackPart(state, node, locale);
    // The name and the space-back part are the same in each arrangement that has them, so they are
    // measured once, outside the loop. The details and the location change from row to row and are
    // measured inside it.
    const double nameWidth = measurer.width(name, StatusFont::captionSemibold);
    const double spaceBackRoom = spaceBack ? StatusBarModel::lineSpacing + spaceBackWidth(*spaceBack, measurer) : 0;

    StatusBarModel::SelectionLine line;
    for (size_t index = 0; index < arrangements.size(); ++index) {
        const Arrangement& arrangement = arrangements[index];
        // Starting afresh matters because location and spaceBack are set only when the row asks
        // for them. Otherwise the path of an earlier, wider row would linger in a row that shows
        // no location.
        line = {};
        line.arrangement = int(index) + 1;
        line.name = name;
        line.details = QString::fromStdString(selectionDetails(state, node, arrangement.kind, arrangement.counts, locale));
        if (arrangement.location == Arrangement::Location::path) line.location = pathPlace;
        if (arrangement.location == Arrangement::Location::name) line.location = namePlace;
        if (arrangement.spaceBack) line.spaceBack = spaceBack;
        double ideal = nameWidth + StatusBarModel::lineSpacing + measurer.width(line.details, StatusFont::caption);
        if (line.location) ideal += StatusBarModel::lineSpacing + measurer.width(*line.location, StatusFont::caption);
        if (arrangement.spaceBack) ideal += spaceBackRoom;
        // If no row breaks the loop, the line stays as the sixth row built it, even though it is
        // wider than the width given.
        if (ideal <= width) break;
    }
    return line;
}

// What "in use" holds that no scan shows: the blocks reserved for the administrator (counted as
// used, since no one else may fill them), other users' files the account cannot read, and on
// file systems that keep them, snapshots.
std::string unseenSpace(const Volume& volume) {
    // The names are compared exactly, letter case included.
    static constexpr std::string_view withSnapshots[] = {"Btrfs", "ZFS", "bcachefs"};
    const bool keepsSnapshots = std::find(std::begin(withSnapshots), std::end(withSnapshots), volume.fileSystemName) !=
                                std::end(withSnapshots);
    if (!keepsSnapshots) return "space the file system reserves and other users’ files";
    return "space the file system reserves, other users’ files, and " + volume.fileSystemName + " snapshots";
}

} // namespace

// Gives a text with commas where the bar shows dots: “Scanning…  ·  12 items” becomes “Scanning…,
// 12 items”. The copy is needed because replace changes the string it is called on.
QString spokenStatusText(const QString& shown) {
    QString spoken = shown;
    return spoken.replace(QString::fromStdString(partSeparator), QStringLiteral(", "));
}

std::string unreadableFoldersSummary(int64_t count) {
    if (count == 1) return "Ormivale couldn’t read 1 folder";
    return "Ormivale couldn’t read " + std::to_string(count) + " folders";
}

// Gives a value only while the count is below the expected one, so the fraction stays under 1: 250
// of 1000 gives 0.25, but 1000 of 1000 gives none. An expected count of zero is caught by the same
// test, before the division.
std::optional<double> estimatedFraction(const Explorer::State& state, const ScanProgress& progress) {
    const auto expected = state.expectedItemCount();
    if (!expected || progress.itemCount >= *expected) return std::nullopt;
    return double(progress.itemCount) / double(*expected);
}

std::string progressSummary(const Explorer::State& state, const ScanProgress& progress, const TextLocale& locale) {
    std::string count = locale.integer(progress.itemCount);
    const auto expected = state.expectedItemCount();
    // The expected count is named only while the fraction exists. Once the scan passes the
    // estimate the text falls back to the plain count, so it doesn't read like “1200 of about 1000
    // items”.
    if (estimatedFraction(state, progress) && expected) count += " of about " + locale.integer(*expected);
    return "Scanning…" + partSeparator + count + " items" + partSeparator + statusSizeText(progress.byteCount, locale);
}

// Offers a hint only when a finished, non-empty map has nothing selected or locked. statusBarModel
// relies on the empty result to go on to the selection or the scanning text.
std::optional<std::string> statusHint(const Explorer::State& state, bool mapHasFocus) {
    if (state.hasLockedSelection.get() || !state.root || state.isScanning() || selectedNodeOf(state) ||
        state.emptyMap())
        return std::nullopt;
    if (mapHasFocus)
        return "Press Return to lock the selection on the largest item. The arrow keys move it to the neighboring "
               "item.";
    return "Move the pointer over a rectangle to see its size. Click to lock the selection.";
}

std::string scanningText(const Explorer::State& state, const TextLocale& locale, const HomeFolder& home) {
    // With no folder being scanned the middle has nothing to say. statusBarModel trims this space
    // away when it decides whether the search rule is shown.
    if (!state.scanningFolder) return " ";
    const URL& folder = *state.scanningFolder;
    // The paths are standardized first, so two spellings of one folder still count as the same.
    // Only a new scan of the folder scanned before gets the “catching up” or “scanning everything
    // again” wording; any other folder shows the path being read.
    if (state.previousScan && state.previousScan->url().standardized().path() == folder.standardized().path()) {
        const auto date = state.previousScan->scanDate();
        const std::string when = date ? locale.dateAndTime(*date) : std::string();
        if (!state.isKeptScanOutdated)
            return date ? "Catching up on what changed since " + when + "…"
                        : "Catching up on what changed since your last scan…";
        return date ? "Scanning everything again to update your scan from " + when + "…"
                    : "Scanning everything again to update your last scan…";
    }
    if (state.scanProgress && state.scanProgress->currentFolder)
        return home.abbreviating(state.scanProgress->currentFolder->path());
    return "Scanning “" + home.abbreviating(folder.path()) + "”…";
}

// Size comes first and, like the change and the unreadable folders' place in the order, doesn't
// move between arrangements. The change has no flag, so it stays even in the shortest arrangement;
// the note on unreadable folders goes along with the counts.
std::string selectionDetails(const Explorer::State& state, const FileNode& node, bool includingKind,
                             bool includingCounts, const TextLocale& locale) {
    std::vector<std::string> phrases{statusSizeText(node.size(), locale)};
    if (includingKind) phrases.push_back(kindDescription(node));
    if (includingCounts)
        if (auto count = formattedItemCount(node, locale)) phrases.push_back(*count);
    if (auto change = state.changeDescription(node, locale)) phrases.push_back(*change);
    if (includingCounts) {
        const int64_t unreadable = node.unreadableFolderCount();
        if (unreadable == 1) phrases.emplace_back("includes 1 folder Ormivale couldn’t read");
        else if (unreadable > 1)
            phrases.push_back("includes " + locale.integer(unreadable) + " folders Ormivale couldn’t read");
    }
    return joined(phrases);
}

// Checks in order for a finished measurement, one under way and an item too large to measure. A
// finished measurement with only a small shortfall doesn't return; it falls through to the later
// checks and usually ends with no part at all.
std::optional<StatusBarModel::SpaceBackPart> spaceBackPart(const Explorer::State& state, const FileNode& node,
                                                           const TextLocale& locale) {
    using Part = StatusBarModel::SpaceBackPart;
    if (const auto measured = state.spaceBackOf(node)) {
        const int64_t shortfall = node.size() - measured->freedSize;
        // Both limits must be passed: at least 1,000,000 bytes and more than a hundredth of the
        // size. For an item of 500,000,000 bytes, a shortfall of 4,000,000 shows nothing, since a
        // hundredth is 5,000,000; a shortfall of 10,000,000 shows the button.
        if (shortfall > 999'999 && shortfall > node.size() / 100)
            return Part{Part::Kind::button,
                        QStringLiteral("Deleting frees ") + displayText(freedDescription(*measured, locale)),
                        QStringLiteral("Show why deleting this frees less than its size"), 0, 1};
    }
    const auto subject = state.spaceBackSubject();
    // The progress must belong to the current subject, and that subject must be this node.
    // Otherwise the count of an item selected earlier could appear beside another name.
    if (state.spaceBackProgress && subject && state.spaceBackProgress->subject == *subject &&
        subject->url == node.url()) {
        // The total is at least 1, so the bar has a range even for an item count of zero, and the
        // read count is capped. With 200 items and 230 read, the bar gets 200 of 200.
        const double total = subject->itemCount < 2 ? 1 : double(subject->itemCount);
        const double read = std::min(double(state.spaceBackProgress->read), double(subject->itemCount));
        return Part{Part::Kind::measuring, QStringLiteral("Measuring what deleting frees"),
                    QStringLiteral("Ormivale is asking the file system how much of this item is its alone"),
                    std::min(read, total), total};
    }
    if (state.isTooLargeToMeasure(node))
        return Part{Part::Kind::tooLarge, QStringLiteral("Too many files to measure what deleting frees"),
                    QString::fromStdString("It holds more than " + locale.integer(Explorer::spaceBackItemLimit) +
                                           " files and folders. Lock a folder inside it to see what deleting that "
                                           "folder frees."),
                    0, 1};
    return std::nullopt;
}

// The text shows the capacity passed in, while the help compares the volume's own figures with the
// mapped size. With 500 GB in total and 200 GB available, 300 GB are in use: a map of 260 GB
// leaves a rest to explain, and one of 320 GB counts shared space more than once.
StatusBarModel::AvailableSpace availableSpaceText(const Volume& volume, int64_t availableCapacity,
                                                  std::optional<int64_t> mappedSize, const TextLocale& locale) {
    const std::string name = volume.name;
    StatusBarModel::AvailableSpace result;
    result.text = displayText(statusSizeText(availableCapacity, locale) + " available on " + name);
    std::string help;
    if (volume.totalCapacity && volume.availableCapacity) {
        int64_t used = *volume.totalCapacity - *volume.availableCapacity;
        // A volume that reports more available than its total would otherwise show a negative
        // size.
        if (used < 1) used = 0;
        help = statusSizeText(used, locale) + " of " + statusSizeText(*volume.totalCapacity, locale) + " in use on " + name + ".";
        if (mappedSize) {
            if (*mappedSize == used) help += " The map shows all of it.";
            else if (*mappedSize < used)
                help += " The map shows " + statusSizeText(*mappedSize, locale) +
                        " of it. The rest is space this scan can’t see, such as " + unseenSpace(volume) + ".";
            else
                help += " The map shows " + statusSizeText(*mappedSize, locale) +
                        ", more than is in use, because it counts copies that share space at their full size.";
        }
    } else {
        // Without both capacities the space in use can't be worked out, so the mapped size is left
        // unused here.
        help = statusSizeText(availableCapacity, locale) + " available on " + name + ".";
    }
    result.help = displayText(help);
    return result;
}

StatusBarModel::KeptChanges keptChangesText(const Explorer::State& state, const KeptScanChanges& changes,
                                            const TextLocale& locale) {
    StatusBarModel::KeptChanges result;
    result.description = displayText(changes.description(locale));
    const bool showing = state.isShowingKeptScanChanges();
    // The button needs an earlier scan. It is also left out while some other comparison is on, so
    // its title is set only when no comparison is active or the active one is the kept changes
    // themselves.
    if (state.previousScan && (!state.comparison || showing))
        result.buttonTitle = showing ? QStringLiteral("Hide Changes") : QStringLiteral("Show Changes");
    result.buttonHelp = changes.date ? QString::fromStdString("Color what grew, shrank or is new since " +
                                                              locale.dateAndTime(*changes.date) + ".")
                                     : QStringLiteral("Color what grew, shrank or is new since your last scan.");
    return result;
}

UnreadableFoldersModel unreadableFoldersModel(const Explorer::State& state, const std::vector<URL>& folders,
                                              const HomeFolder& home) {
    UnreadableFoldersModel model;
    model.headline = QString::fromStdString(unreadableFoldersSummary(int64_t(folders.size())));
    // Linux has no privacy permission: there the reason is the account's own rights.
    model.offersFullDiskAccess = !state.hasFullDiskAccess;
    model.explanation =
        model.offersFullDiskAccess
            ? QStringLiteral("The map and every size leave out what’s inside them. The system usually keeps folders "
                             "like these private. To include them, give Ormivale Full Disk Access, then scan again.")
            : QStringLiteral("The map and every size leave out what’s inside them. Your account isn’t allowed to read "
                             "them. To include them, get permission to read them, then scan again.");
    model.rows.reserve(folders.size());
    for (const URL& folder : folders) model.rows.push_back(displayText(home.abbreviating(folder.path())));
    // The list shows at most nine rows and gets a scroll bar from the tenth folder on. With 12
    // folders, nine are visible, but all 12 are in rows.
    model.visibleRows = int(std::min<size_t>(folders.size(), 9));
    model.showsScrollBar = folders.size() >= 10;
    model.canScanAgain = state.root.has_value() && !state.isScanning();
    return model;
}

// A running scan or a map with something in it is enough. Over an empty map the answer depends on
// what else there is to tell: unreadable folders, a search status, available space or kept
// changes.
bool statusBarHasContent(const Explorer::State& state) {
    if (state.isScanning()) return true;
    if (!state.root) return false;
    if (!state.emptyMap()) return true;
    if (state.root->unreadableFolderCount() >= 1) return true;
    if (state.searchStatus()) return true;
    if (const auto volume = state.scannedVolume(); volume && volume->availableCapacity) return true;
    return state.keptScanChanges.has_value();
}

// The order of steps matters: side pieces first, then the middle's width, then the middle's
// content, because selectionLine needs the final width.
StatusBarModel statusBarModel(const Explorer::State& state, double width, const StatusTextMeasurer& measurer,
                              const TextLocale& locale, const HomeFolder& home, bool mapHasFocus) {
    StatusBarModel model;
    const bool scanning = state.isScanning();
    double used = 2 * StatusBarModel::horizontalPadding;
    int slots = 0;
    // Whole pixels, as the bar lays its pieces out.
    const auto take = [&](double slotWidth) {
        // Rounding up keeps a text from losing its last fraction of a pixel: 80.2 books 81. The
        // slot count is needed later, as each piece brings one gap between itself and its
        // neighbor.
        slotWidth = std::ceil(slotWidth);
        used += slotWidth;
        ++slots;
        return slotWidth;
    };
    const double buttonChrome = StatusBarModel::iconSpacing + measurer.buttonPadding();

    if (scanning && state.scanProgress) {
        StatusBarModel::Progress progress;
        progress.fraction = estimatedFraction(state, *state.scanProgress);
        progress.summary = QString::fromStdString(progressSummary(state, *state.scanProgress, locale));
        // Without a fraction, 16 pixels stand in for the progress bar's width, so this piece
        // changes size when the estimate is passed.
        model.widths.progress = take((progress.fraction ? StatusBarModel::progressBarWidth : 16) + 4 +
                                     measurer.width(progress.summary, StatusFont::caption));
        model.progress = std::move(progress);
    }
    if (!scanning)
        if (auto status = state.searchStatus(locale)) {
            model.searchStatus = displayText(*status);
            // The extra spacing and 1 pixel are booked whether or not showsSearchRule turns out
            // true, since the middle it depends on isn't chosen yet.
            model.widths.searchStatus =
                take(measurer.width(*model.searchStatus, StatusFont::caption) + StatusBarModel::spacing + 1);
        }
    if (!scanning)
        if (const auto volume = state.scannedVolume(); volume && volume->availableCapacity) {
            model.availableSpace = availableSpaceText(*volume, *volume->availableCapacity, state.wholeDiskScanSize(), locale);
            model.widths.availableSpace = take(measurer.width(model.availableSpace->text, StatusFont::caption));
        }
    if (!scanning)
        if (const auto unmapped = state.unmappedSize()) {
            model.notInMap = QString::fromStdString("Not in this map: " + statusSizeText(*unmapped, locale));
            model.widths.notInMap =
                take(measurer.width(*model.notInMap, StatusFont::caption) + buttonChrome + StatusBarModel::iconWidth);
        }
    if (state.root && state.root->unreadableFolderCount() >= 1 && !scanning) {
        model.unreadable = QString::fromStdString(unreadableFoldersSummary(state.root->unreadableFolderCount()));
        model.widths.unreadable = take(measurer.width(*model.unreadable, StatusFont::caption) + buttonChrome + 16);
    }
    // The middle takes what the pieces beside it leave. When they leave nothing, the available
    // space, whose text says the least that cannot be read elsewhere, gives up its width.
    double room = width - used - StatusBarModel::spacing * slots;
    // Say the available space has 120, three ellipses need 36 and room is -50: it shrinks to 70
    // and room becomes 0. At -100 it stops at 36, room stays at -16 and the middle gets nothing.
    if (room < 0 && model.availableSpace) {
        // Taking the smaller of the two keeps a text already narrower than three ellipses from
        // being widened here.
        const double shortest =
            std::min(model.widths.availableSpace, std::ceil(3 * measurer.width(QStringLiteral("…"), StatusFont::caption)));
        const double given = std::max(shortest, model.widths.availableSpace + room);
        room += model.widths.availableSpace - given;
        model.isAvailableSpaceShortened = given < model.widths.availableSpace;
        model.widths.availableSpace = given;
    }
    // Rounded down, as the side pieces were rounded up, so that the middle doesn't claim a
    // fraction of a pixel that isn't there.
    model.widths.middle = std::max(0.0, std::floor(room));

    const auto node = selectedNodeOf(state);
    // Tested before the hint, because statusHint doesn't look at kept changes and would take the
    // middle in the same situation.
    if (!state.scanningFolder && !node && !state.sinceLastTime() && state.keptScanChanges) {
        model.middle = StatusBarModel::Middle::keptChanges;
        model.keptChanges = keptChangesText(state, *state.currentKeptScanChanges(), locale);
    } else if (auto hint = statusHint(state, mapHasFocus)) {
        model.middle = StatusBarModel::Middle::hint;
        model.middleText = QString::fromStdString(*hint);
    } else if (node && !state.scanningFolder) {
        model.middle = StatusBarModel::Middle::selection;
        model.selection = selectionLine(state, *node, model.widths.middle, measurer, locale, home);
    } else {
        // Reached while a folder is being scanned, even with an item selected, and also when there
        // is neither a hint nor a selection, where the text is a single space.
        model.middle = StatusBarModel::Middle::text;
        model.middleText = displayText(scanningText(state, locale, home));
    }
    // The rule is left out when the middle is blank, as there is then nothing for it to separate
    // from the search status.
    model.showsSearchRule =
        model.searchStatus && !(model.middle == StatusBarModel::Middle::text && model.middleText.trimmed().isEmpty());

    model.isShowingSpaceBack = state.isShowingSpaceBack;
    model.isShowingUnreadableFolders = state.isShowingUnreadableFolders();
    model.isShowingHiddenSpace = state.destination && state.destination->hiddenSpace();
    return model;
}

} // namespace ormivale
