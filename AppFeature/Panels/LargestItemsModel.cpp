/*
 * Turns the explorer's state into plain values that the list view can draw and compare, and never
 * changes that state. largestItemsModel first decides between an empty state and a list. For a
 * list it resolves each listed path against the tree shown now, then builds the row's texts from
 * the item found there and, in a list of changes, from its recorded change. The menu functions at
 * the end pair titles with the actions the view sends back, so that the view itself decides none
 * of them.
 */
#include "AppFeature/Panels/LargestItemsModel.hpp"

#include "AppFeature/Text/DisplayText.hpp"
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

#include <QStringList>

namespace ormivale {
namespace {

const QString pathSeparator = QStringLiteral(" \u203A ");

QString sizeOf(int64_t bytes, const TextLocale& locale) {
    return QString::fromStdString(FileSizeFormatStyle{false, locale.locale}.format(bytes));
}

// The length is passed along because a string_view need not end in a null character.
QString utf8Text(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The names of the folders between the shown folder and the item, neither included.
std::vector<QString> locationNames(const FileNode& root, const IndexPath& path, size_t zoomDepth) {
    // A path one step longer than the zoom path names an item directly in the shown folder, which
    // has no location. An empty path also returns here, so `path.size() - 1` below cannot wrap.
    if (path.size() <= zoomDepth + 1) return {};
    // The last index is dropped, so the item itself is not among the nodes. With a zoom depth of 1
    // and a path of 4 indices, `along` holds the root, the shown folder and two folders below it,
    // and the loop takes those two, at 2 and 3.
    const std::vector<FileNode> along = root.nodesAlong(std::span<const int>(path.data(), path.size() - 1));
    std::vector<QString> names;
    for (size_t index = zoomDepth + 1; index < along.size(); ++index) names.push_back(displayText(along[index].name()));
    return names;
}

// The item a listed path names now. The list is made for one tree; when the shown tree was
// replaced since (a refresh, a move to the Trash), the same path may lead to another item, so
// the listed item is found again by its place, and left out once it is gone.
std::optional<std::pair<IndexPath, FileNode>> listedItem(const Explorer::State& state, const IndexPath& path) {
    // The root must be present; largestItemsModel returns its empty state before coming here
    // without one.
    const FileNode& root = *state.root;
    if (!state.largestItemsFolder || state.largestItemsFolder->tree() == root.tree()) {
        if (auto node = root.nodeAt(path)) return std::pair{path, *node};
        return std::nullopt;
    }
    // The path is read in the tree the list was made for, and the item's URL then leads to its
    // place in the present tree. The path returned can differ from the one passed in, so callers
    // must go on with the returned one.
    const auto listed = FileNode(state.largestItemsFolder->tree(), 0).nodeAt(path);
    if (!listed) return std::nullopt;
    auto now = root.pathTo(listed->url());
    if (!now) return std::nullopt;
    auto node = root.nodeAt(*now);
    if (!node) return std::nullopt;
    return std::pair{std::move(*now), *node};
}

} // namespace

std::vector<QString> locations(const std::vector<QString>& names) {
    std::vector<QString> candidates;
    // `kept` is how many names remain at the end. It is unsigned, so the loop stops at 1 instead
    // of counting below 0, and with no names it does not run at all.
    for (size_t kept = names.size(); kept >= 1; --kept) {
        QStringList last;
        for (size_t index = names.size() - kept; index < names.size(); ++index) last.append(names[index]);
        candidates.push_back(kept == names.size() ? last.join(pathSeparator)
                                                  : QStringLiteral("\u2026") + pathSeparator + last.join(pathSeparator));
    }
    return candidates;
}

QString largestItemSizeText(int64_t size, const std::optional<ScanChanges::Change>& change, const TextLocale& locale) {
    if (!change || change->kind == ScanChanges::Change::Case::unknown) return sizeOf(size, locale);
    if (change->kind == ScanChanges::Change::Case::added) return u'+' + sizeOf(size, locale);
    const int64_t by = change->bytes;
    // The sign is written here and the amount formatted without one, so a change of -1800000000
    // bytes gives one true minus sign and the text for 1800000000.
    return (by >= 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + sizeOf(by < 0 ? -by : by, locale);
}

std::optional<QString> largestItemChangeDescription(int64_t size, const std::optional<ScanChanges::Change>& change,
                                                    const TextLocale& locale) {
    // No value means there is no change to speak of, and the row then falls back to its plain
    // size.
    if (!change || change->kind == ScanChanges::Change::Case::unknown) return std::nullopt;
    if (change->kind == ScanChanges::Change::Case::added) return QStringLiteral("new, ") + sizeOf(size, locale);
    const int64_t by = change->bytes;
    return (by >= 0 ? QStringLiteral("grew") : QStringLiteral("shrank")) + QStringLiteral(" by ") +
           sizeOf(by < 0 ? -by : by, locale) + QStringLiteral(", now ") + sizeOf(size, locale);
}

LargestItemsModel largestItemsModel(const Explorer::State& state, const TextLocale& locale) {
    LargestItemsModel model;
    const auto zoomed = state.zoomedNode();
    if (!zoomed || state.largestItemPaths.empty() || !state.root) {
        model.content = LargestItemsModel::Content::noFiles;
        model.emptyTitle = QStringLiteral("No files");
        // Both are needed: the changes make this a list of changes, and the comparison supplies
        // the older scan's title for the sentence.
        if (state.comparison && state.largestItemsChanges) {
            model.content = LargestItemsModel::Content::noChangedFiles;
            model.emptyTitle = QStringLiteral("No changed files");
            model.emptyDescription = QStringLiteral("No file here is new, grew, or shrank since ") +
                                     QString::fromStdString(state.comparison->olderScanTitle(locale)) +
                                     QStringLiteral(". The strip under the map counts files removed since then.");
        } else {
            model.emptyDescription = zoomed ? QStringLiteral("Nothing here takes up space.")
                                            : QStringLiteral("Scan a folder to list its largest files.");
        }
        return model;
    }
    model.content = LargestItemsModel::Content::list;
    const QString folderName = displayText(state.zoomedName());
    model.header = (state.largestItemsChanges ? QStringLiteral("Changed most in ") : QStringLiteral("Largest in ")) +
                   folderName;
    for (const IndexPath& listed : state.largestItemPaths) {
        auto found = listedItem(state, listed);
        if (!found) continue;
        // From here on `path` is the item's place in the present tree, which the row's actions,
        // its location and the selection test below rely on.
        const auto& [path, item] = *found;
        LargestItemsModel::Row row;
        row.path = path;
        row.name = displayText(item.name());
        const std::vector<QString> names = locationNames(*state.root, path, state.zoomPath.size());
        row.locationCandidates = locations(names);
        row.kind = item.kind();
        std::optional<ScanChanges::Change> change;
        if (state.largestItemsChanges) {
            change = (*state.largestItemsChanges)->change(item);
            row.step = ormivale::changeStep(*change);
            row.isNew = change->kind == ScanChanges::Change::Case::added;
        }
        row.sizeText = largestItemSizeText(item.size(), change, locale);
        row.toolTip = displayText(item.url().path());
        // The spoken name carries the full location, unlike the painted one, which may be
        // shortened to fit.
        row.accessibleName = names.empty() ? row.name : row.name + QStringLiteral(", in ") + QStringList(names.begin(), names.end()).join(pathSeparator);
        row.accessibleValue = largestItemChangeDescription(item.size(), change, locale).value_or(sizeOf(item.size(), locale)) +
                              QStringLiteral(", ") + QString::fromStdString(kindDescription(item));
        model.rows.push_back(std::move(row));
    }
    // The selection is passed on only when a row carries its path, so a selected item that is not
    // listed leaves the model without one.
    if (const auto selected = state.largestItemsSelection()) {
        for (const auto& row : model.rows)
            if (row.path == *selected) model.selection = *selected;
    }
    return model;
}

const std::vector<LargestItemMenuEntry>& largestItemMenu() {
    using Command = Explorer::Command;
    // Built on the first call and kept, so the returned reference stays valid. Preview has no
    // command of its own, which largestItemMenuAction turns into an activation of the row.
    static const std::vector<LargestItemMenuEntry> entries = {
        {utf8Text(title(Command::quickLook)), QStringLiteral("document-preview"), std::nullopt, false},
        {utf8Text(title(Command::open)), QStringLiteral("document-open"), Command::open, false},
        {utf8Text(title(Command::reveal)), QStringLiteral("system-file-manager"), Command::reveal, false},
        {utf8Text(title(Command::copyPath)), QStringLiteral("edit-copy"), Command::copyPath, false},
        {utf8Text(title(Command::moveToTrash)), QStringLiteral("user-trash"), Command::moveToTrash, true},
    };
    return entries;
}

Explorer::Action largestItemMenuAction(const LargestItemMenuEntry& entry, const IndexPath& path) {
    if (!entry.command) return Explorer::LargestItemActivated{path};
    return Explorer::LargestItemMenuItemChosen{*entry.command, path};
}

} // namespace ormivale
