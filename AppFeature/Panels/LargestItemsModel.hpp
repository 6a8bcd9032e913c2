#pragma once

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Text/TextLocale.hpp"
#include "AppFeature/Drawing/ChangeStep.hpp"
#include "OrmivaleCore/Comparison/ScanChanges.hpp"
#include "OrmivaleCore/FileKinds/FileKind.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"

#include <QString>

#include <optional>
#include <vector>

namespace ormivale {

// The largest-files list beside the map: the largest files under the shown folder, or, while the
// map is coloured by changes, the items that changed most; an empty state otherwise.
struct LargestItemsModel {
    enum class Content { list, noChangedFiles, noFiles };
    Content content = Content::noFiles;
    QString emptyTitle;       // "No files", "No changed files"
    QString emptyDescription; // "Scan a folder to list its largest files.", …
    QString header;           // "Largest in Music", "Changed most in Music"

    struct Row {
        IndexPath path; // from the root of the shown tree: what the row's actions name
        QString name;   // for display
        std::vector<QString> locationCandidates; // longest first; empty: directly in the folder
        FileKind kind = FileKind::other;
        std::optional<ChangeStep> step; // set in a list of changes
        QString sizeText;               // "1.2 GB", "+3 MB", "−1.8 GB"
        bool isNew = false;             // shows "New" under the size
        QString toolTip;                // the item's path
        QString accessibleName;         // "Take 3.wav, in Music › Live"
        QString accessibleValue;        // "shrank by 1.8 GB, now 1.2 GB, Audio"
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows;
    std::optional<IndexPath> selection; // the locked selection when it is listed

    bool operator==(const LargestItemsModel&) const = default;
};

inline constexpr const char* largestItemsAccessibleName = "Largest files";

LargestItemsModel largestItemsModel(const Explorer::State& state, const TextLocale& locale = {});

// The lines a location can be written as, longest first: "Music › Live › Takes",
// "… › Live › Takes", "… › Takes". No names give no lines.
std::vector<QString> locations(const std::vector<QString>& names);

// The size column of a row ("+" for growth and for 0, "−" for shrinking) and its spoken change.
QString largestItemSizeText(int64_t size, const std::optional<ScanChanges::Change>& change, const TextLocale& locale = {});
std::optional<QString> largestItemChangeDescription(int64_t size, const std::optional<ScanChanges::Change>& change,
                                                    const TextLocale& locale = {});

// The row menu: its titles and what each sends for a row.
struct LargestItemMenuEntry {
    QString title;
    QString iconName; // a freedesktop icon name
    // none: "Preview", which activates the row as a double-click does
    std::optional<Explorer::Command> command;
    bool isSeparatorBefore = false;
};
const std::vector<LargestItemMenuEntry>& largestItemMenu();
Explorer::Action largestItemMenuAction(const LargestItemMenuEntry& entry, const IndexPath& path);

} // namespace ormivale
