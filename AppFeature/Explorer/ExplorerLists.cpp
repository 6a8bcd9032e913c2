/*
 * Derives the lists and texts shown around the map: the search filter and status, accessible
 * items, largest items, recent folders and item descriptions. The const methods compute their
 * answers on demand from the state, while listLargestItems, keepChanges and addRecentFolder update
 * stored lists. Item paths in these lists start at the scan root, so zoomPath is put before any
 * path found inside the zoomed folder.
 */
#include "AppFeature/Explorer/ExplorerState.hpp"

#include "OrmivaleCore/Search/LargestItemsSearch.hpp"
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace ormivale {
namespace {

bool isTrimmed(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

// The text without space separators and tabs at either end; line breaks stay.
std::string trimmingBlanks(const std::string& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        // U8_NEXT yields a negative value for malformed UTF-8; trimming stops there, so such bytes
        // are kept. start moves on only after the character has proved to be a blank.
        if (c < 0 || !isTrimmed(c)) break;
        start = next;
    }
    int32_t end = length;
    // For text of blanks alone, start has already reached length, so this loop doesn't run and the
    // result is empty.
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !isTrimmed(c)) break;
        end = previous;
    }
    return text.substr(size_t(start), size_t(end - start));
}

} // namespace

bool Explorer::State::hasFilters() const {
    return sizeFilter != SizeFilter::any || ageFilter != AgeFilter::any || highlightedKind.has_value();
}

ItemFilter Explorer::State::itemFilter() const {
    ItemFilter filter;
    std::string name = trimmingBlanks(searchText);
    // A search text of blanks alone sets no name query.
    if (!name.empty()) filter.name = NameQuery(std::move(name));
    filter.kind = highlightedKind;
    filter.minimumSize = minimumSize(sizeFilter);
    return filter;
}

// Describes the zoomed folder's direct children in the order of the map's cells, up to
// accessibleItemLimit. The children that aren't listed are summed up in others.
AccessibleMapItems Explorer::State::accessibleItems(const TextLocale& locale) const {
    AccessibleMapItems result;
    const auto zoomed = zoomedNode();
    if (!geometry || !zoomed) return result;
    // The layout may have been made for another map size; the scale brings its frames to the
    // current one.
    const Size scale = geometryScale();
    const auto cells = (*geometry)->children({});
    const auto children = zoomed->children();
    const size_t listed = std::min(cells.size(), size_t(accessibleItemLimit));
    int64_t listedSize = 0;
    const FileSizeFormatStyle sizeStyle{false, locale.locale};
    for (size_t i = 0; i < listed; ++i) {
        const auto& cell = cells[i];
        // Indexes outside the child list are skipped, so they add neither an item nor a size.
        if (cell.index < 0 || cell.index >= children.size()) continue;
        const FileNode child = children[cell.index];
        std::string value = sizeStyle.format(child.size()) + ", " + kindDescription(child);
        if (auto change = changeDescription(child, locale)) value += ", " + *change;
        IndexPath path = zoomPath;
        path.push_back(cell.index);
        const Rect frame = cell.frame.standardized();
        result.items.push_back(MapItem{std::move(path), child.name(), std::move(value),
                                       Rect(frame.minX() * scale.width, frame.minY() * scale.height,
                                            frame.width() * scale.width, frame.height() * scale.height),
                                       !child.children().empty()});
        listedSize += child.size();
    }
    const int64_t childCount = children.size();
    const int64_t itemCount = static_cast<int64_t>(result.items.size());
    // With 300 children and 200 listed, others counts 100 items and holds the folder's size less
    // the listed sizes.
    if (itemCount < childCount) result.others = MapItemSummary{childCount - itemCount, zoomed->size() - listedSize};
    return result;
}

// Keeps largestItemPaths in step with the zoomed folder; layOutMap calls it at the end of each
// layout. With the list hidden or no zoomed folder, it clears the paths together with the folder
// and changes they were made for, so the next showing searches again.
void Explorer::State::listLargestItems() {
    const auto zoomed = zoomedNode();
    if (!isShowingLargestItems.get() || !zoomed) {
        largestItemPaths.clear();
        largestItemsFolder.reset();
        largestItemsChanges.reset();
        return;
    }
    auto changes = mapChanges();
    // The search runs again only when the folder or the changes differ from those of the last run.
    if (largestItemsFolder && largestItemsFolder->isIdentical(*zoomed) && largestItemsChanges == changes) return;
    largestItemsFolder = *zoomed;
    largestItemsChanges = changes;
    const auto relative =
        changes ? (*changes)->largestChanges(*zoomed, largestItemLimit) : largestItems(*zoomed, largestItemLimit);
    largestItemPaths.clear();
    largestItemPaths.reserve(relative.size());
    for (const auto& path : relative) {
        // Results are relative to the zoomed folder: with zoomPath {2}, a result {0, 4} is stored
        // as {2, 0, 4}.
        IndexPath full = zoomPath;
        full.insert(full.end(), path.begin(), path.end());
        largestItemPaths.push_back(std::move(full));
    }
}

std::optional<IndexPath> Explorer::State::pathAt(const std::optional<Point>& point) const {
    auto found = hit(point);
    if (!found) return std::nullopt;
    return std::move(found->path);
}

std::optional<URL> Explorer::State::watchedFolder() const {
    // A saved scan has a root too, but its folder isn't watched.
    if (savedScanURL || !root) return std::nullopt;
    return root->url();
}

// Takes the count of the scan on show as the estimate when the same folder is being scanned again;
// a different folder gives none.
std::optional<int64_t> Explorer::State::expectedItemCount() const {
    if (!scanningFolder || !root) return std::nullopt;
    if (root->url().standardized().path() != scanningFolder->standardized().path()) return std::nullopt;
    return root->itemCount();
}

bool Explorer::State::canCompare() const { return root && !isScanning(); }
bool Explorer::State::canSaveScan() const { return root && !isScanning(); }
bool Explorer::State::canScanAgain() const { return root && !isScanning(); }

// Keeps the noted changes for which the predicate returns true, in both lists alike.
void Explorer::State::keepChanges(const std::function<bool(const URL&)>& where) {
    std::erase_if(changedFolders, [&](const URL& url) { return !where(url); });
    std::erase_if(changedSubtrees, [&](const URL& url) { return !where(url); });
}

// Puts the folder first and drops its older entry, matched by path. With A, B, C, adding B at
// limit 3 gives B, A, C; at limit 2 it gives B, A. A limit of zero or less leaves an empty list.
void Explorer::State::addRecentFolder(const URL& folder, int limit, const RecentFolder::DisplayName& displayName) {
    std::vector<URL> urls;
    urls.reserve(recentFolders.size() + 1);
    urls.push_back(folder);
    for (const auto& recent : recentFolders)
        if (recent.url.path() != folder.path()) urls.push_back(recent.url);
    if (urls.size() > size_t(std::max(limit, 0))) urls.resize(size_t(std::max(limit, 0)));
    const bool unchanged = std::equal(urls.begin(), urls.end(), recentFolders.begin(), recentFolders.end(),
                                      [](const URL& url, const RecentFolder& recent) { return url == recent.url; });
    // With the same URLs in the same order, the stored list and its titles stay untouched.
    if (unchanged) return;
    recentFolders = RecentFolder::titled(urls, displayName);
}

std::optional<std::string> Explorer::State::searchStatus(const TextLocale& locale) const {
    // A running search takes precedence over the summary of results already held.
    if (isSearching) return "Searching…";
    if (searchResults) return summary(**searchResults, locale);
    return std::nullopt;
}

std::string summary(const ItemSet& items, const TextLocale& locale) {
    const std::string size = FileSizeFormatStyle{false, locale.locale}.format(items.size());
    if (items.count() == 0) return "No items match";
    if (items.count() == 1) return "1 item matches, " + size;
    return locale.integer(items.count()) + " items match, " + size;
}

std::optional<std::string> formattedItemCount(const FileNode& node, const TextLocale& locale) {
    // Plain files get no count, and neither do unreadable, protected or mount-point folders, whose
    // number could be taken for their real contents.
    if (!node.isDirectory() || node.isUnreadable() || node.isProtected() || node.isMountPoint()) return std::nullopt;
    if (node.itemCount() == 1) return "1 item";
    return locale.integer(node.itemCount()) + " items";
}

std::string kindDescription(const FileNode& node) {
    if (node.isMountPoint()) return "Another disk. Scan it on its own to see what’s on it.";
    const FileKind kind = node.kind();
    const std::string kindName(name(kind));
    // Only a kind taken from the contents gets the "mostly" wording below.
    if (node.kindSource() != FileKindSource::contents) return kindName;
    // Two kinds have wording of their own. The others are lowercased letter by letter for A to Z
    // only, so any other byte passes unchanged.
    std::string lower;
    if (kind == FileKind::system) lower = "support files";
    else if (kind == FileKind::other) lower = "other files";
    else
        for (const char c : kindName) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const auto packageKind = node.packageKind();
    if (!packageKind) return "Mostly " + lower;
    const std::string label = *packageKind == FileKind::apps ? "App" : "Package";
    // When package and contents agree, the label says enough. An apps package with system contents
    // reads "App, mostly support files".
    if (*packageKind == kind) return label;
    return label + ", mostly " + lower;
}

} // namespace ormivale
