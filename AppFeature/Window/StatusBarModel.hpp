#pragma once

#include "AppFeature/DiskSpace/SpaceBackSubject.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Text/TextLocale.hpp"
#include "AppFeature/Window/StatusTextMeasurer.hpp"
#include "OrmivaleCore/Home/HomeFolder.hpp"

#include <QString>

#include <optional>

namespace ormivale {

// The strip under the map: what a scan is doing, the search status, one line in the middle, the
// space available on the scanned disk and the buttons for hidden space and unreadable folders.
// Texts are plain text, ready for a label.
struct StatusBarModel {
    static constexpr double horizontalPadding = 16;
    static constexpr double verticalPadding = 6;
    static constexpr double spacing = 12;
    static constexpr double lineSpacing = 8;        // between the pieces of the selected item's line
    static constexpr double progressBarWidth = 64;  // the scan's determinate bar
    static constexpr double spaceBackBarWidth = 48; // the measuring bar
    static constexpr double iconWidth = 12;         // a small symbol beside a button's text
    static constexpr double iconSpacing = 3;

    struct Progress {
        std::optional<double> fraction; // none: an indeterminate indicator
        QString summary;
        bool operator==(const Progress&) const = default;
    };

    struct KeptChanges {
        QString description;
        std::optional<QString> buttonTitle; // "Show Changes" / "Hide Changes"; none: no button
        QString buttonHelp;
        bool operator==(const KeptChanges&) const = default;
    };

    // What deleting the selected item frees, when there is something to say.
    struct SpaceBackPart {
        enum class Kind { button, measuring, tooLarge };
        Kind kind = Kind::button;
        QString text;
        QString help;
        double read = 0;  // the measuring bar's value
        double total = 1; // and its total
        bool operator==(const SpaceBackPart&) const = default;
    };

    // The selected item's line in the first of its six arrangements that fits (the last when
    // none does): 1 is the fullest, 6 only the name and the size.
    struct SelectionLine {
        int arrangement = 1;
        QString name;
        QString details;
        std::optional<QString> location; // "in ~/Projects"
        std::optional<SpaceBackPart> spaceBack;
        bool operator==(const SelectionLine&) const = default;
    };

    enum class Middle { keptChanges, hint, selection, text };

    struct AvailableSpace {
        QString text;
        QString help;
        bool operator==(const AvailableSpace&) const = default;
    };

    std::optional<Progress> progress;
    std::optional<QString> searchStatus;
    bool showsSearchRule = false; // the rule between the search status and a middle that shows something
    Middle middle = Middle::text;
    QString middleText; // the hint or the scanning text
    std::optional<KeptChanges> keptChanges;
    std::optional<SelectionLine> selection;
    std::optional<AvailableSpace> availableSpace;
    std::optional<QString> notInMap; // the "Not in this map" button's text
    std::optional<QString> unreadable; // the unreadable-folders button's text

    // The width each piece gets, as measured here: the bar lays its pieces out at exactly these
    // widths, so a text kept whole here is shown whole. The middle takes what the others leave;
    // of the others only the available space shortens, and only when they leave the middle nothing.
    struct Widths {
        double progress = 0;
        double searchStatus = 0; // the text, and the rule after it
        double availableSpace = 0;
        double notInMap = 0;
        double unreadable = 0;
        double middle = 0;
        bool operator==(const Widths&) const = default;
    };
    Widths widths;
    bool isAvailableSpaceShortened = false;
    bool isShowingSpaceBack = false;
    bool isShowingUnreadableFolders = false;
    bool isShowingHiddenSpace = false;

    static inline const QString accessibleName = QStringLiteral("Status");
    static inline const QString notInMapHelp =
        QStringLiteral("Show what holds the space in use that no folder in the map shows");
    static inline const QString unreadableHelp = QStringLiteral("Show the folders Ormivale couldn’t read");

    bool operator==(const StatusBarModel&) const = default;
};

// Reads only values the state keeps or computes in constant time: it never walks the tree.
// `width` is the bar's whole width; the selected item's line gets what the other slots leave.
// `mapHasFocus`: the map has the keyboard focus, however it came, so the hint tells the keys.
StatusBarModel statusBarModel(const Explorer::State& state, double width, const StatusTextMeasurer& measurer,
                              const TextLocale& locale = {}, const HomeFolder& home = HomeFolder::current(),
                              bool mapHasFocus = false);

// A text of the bar as a screen reader should read it: the dots between its phrases are drawn
// to be seen, so they are read as the pauses of commas.
QString spokenStatusText(const QString& shown);

// Whether the bar has anything to show; without it the window leaves the bar and its divider out.
bool statusBarHasContent(const Explorer::State& state);

// "Ormivale couldn’t read 1 folder", "Ormivale couldn’t read 1500 folders" (never grouped).
std::string unreadableFoldersSummary(int64_t count);

// The popover listing the folders a scan could not read.
struct UnreadableFoldersModel {
    QString headline;
    QString explanation;
    std::vector<QString> rows; // paths, with the home folder as "~"
    int visibleRows = 0;       // up to nine show without scrolling
    bool showsScrollBar = false;
    bool offersFullDiskAccess = false;
    bool canScanAgain = false;
    bool operator==(const UnreadableFoldersModel&) const = default;
};
UnreadableFoldersModel unreadableFoldersModel(const Explorer::State& state, const std::vector<URL>& folders,
                                              const HomeFolder& home = HomeFolder::current());

// --- The pieces, for their own tests ---

// Of the running scan: the fraction done when the size of the earlier tree is known.
std::optional<double> estimatedFraction(const Explorer::State& state, const ScanProgress& progress);
std::string progressSummary(const Explorer::State& state, const ScanProgress& progress, const TextLocale& locale = {});
std::optional<std::string> statusHint(const Explorer::State& state, bool mapHasFocus = false);
std::string scanningText(const Explorer::State& state, const TextLocale& locale = {},
                         const HomeFolder& home = HomeFolder::current());

// The selected item's summary: size, kind, item count, change, unreadable folders.
std::string selectionDetails(const Explorer::State& state, const FileNode& node, bool includingKind,
                             bool includingCounts, const TextLocale& locale = {});
std::optional<StatusBarModel::SpaceBackPart> spaceBackPart(const Explorer::State& state, const FileNode& node,
                                                           const TextLocale& locale = {});

// "120 GB available on Data" and its tooltip, which sets the map's total beside the space in use.
StatusBarModel::AvailableSpace availableSpaceText(const Volume& volume, int64_t availableCapacity,
                                                  std::optional<int64_t> mappedSize, const TextLocale& locale = {});
StatusBarModel::KeptChanges keptChangesText(const Explorer::State& state, const KeptScanChanges& changes,
                                            const TextLocale& locale = {});

} // namespace ormivale
