/*
 * Derives what the window says about changes since an older scan, along with its title and
 * subtitle. The comparison feeds the map's changes and the wording for a single item, while the
 * kept scan changes, measured again against the current root, feed the list since last time. Each
 * value is worked out from the state on every call, and none or an empty string means there is
 * nothing to show.
 */
#include "AppFeature/Explorer/ExplorerState.hpp"

#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

namespace ormivale {

std::optional<SharedConst<ScanChanges>> Explorer::State::mapChanges() const {
    if (!comparison || !comparison->changes || !root) return std::nullopt;
    // Holds back changes that belong to a different tree than the current root, so
    // changeDescription does not look up a node in them.
    if (!(*comparison->changes)->describes(*root)) return std::nullopt;
    return comparison->changes;
}

bool Explorer::State::isShowingKeptScanChanges() const {
    return comparison && previousScan && previousScan->isIdentical(comparison->older);
}

std::optional<std::string> Explorer::State::changeDescription(const FileNode& node, const TextLocale& locale) const {
    const auto changes = mapChanges();
    if (!changes || !comparison) return std::nullopt;
    const std::string since = "since " + comparison->olderScanTitle(locale);
    const ScanChanges::Change change = (*changes)->change(node);
    switch (change.kind) {
    case ScanChanges::Change::Case::unknown:
        return "not compared, because a scan couldn’t read its folder";
    case ScanChanges::Change::Case::added:
        return "new " + since;
    case ScanChanges::Change::Case::resized:
        // An equal size is worded apart, so it reads “unchanged since …” and not as a change of
        // zero bytes.
        if (change.bytes == 0) return "unchanged " + since;
        return FileSizeFormatStyle{true, locale.locale}.format(change.bytes) + " " + since;
    }
    return std::nullopt;
}

std::optional<KeptScanChanges> Explorer::State::currentKeptScanChanges() const {
    // Without a root there is nothing to measure against, so the stored value is returned as it
    // stands, possibly none.
    if (!keptScanChanges || !root) return keptScanChanges;
    return keptScanChanges->measuredAgainst(*root);
}

std::optional<KeptScanChanges> Explorer::State::sinceLastTime() const {
    if (isSinceLastTimeDismissed || isScanning() || savedScanURL || emptyMap() || !keptScanChanges)
        return std::nullopt;
    auto current = currentKeptScanChanges();
    // Tested after measuring, because the places that count are those against the current root,
    // not the stored ones.
    if (!current || current->places.empty()) return std::nullopt;
    return current;
}

std::string Explorer::State::windowTitle() const {
    return zoomedNode() ? zoomedName() : std::string("Ormivale");
}

std::string Explorer::State::windowSubtitle(const TextLocale& locale,
                                           const std::function<std::string(const std::string&)>& showName) const {
    const auto zoomed = zoomedNode();
    if (!root || !zoomed) return {};
    std::vector<std::string> parts;
    parts.push_back(FileSizeFormatStyle{false, locale.locale}.format(zoomed->size()));
    if (auto count = formattedItemCount(*zoomed, locale)) parts.push_back(std::move(*count));
    // An empty zoomPath means the root itself is shown, so “in” is left out. An empty showName
    // falls back to the plain root name.
    if (!zoomPath.empty()) parts.push_back("in " + (showName ? showName(rootName()) : rootName()));
    if (savedScanURL)
        if (const auto date = root->scanDate()) parts.push_back("scanned " + locale.dateAndTime(*date));
    std::string subtitle;
    // The separator goes before each part but the first, so an absent count or date leaves no
    // stray dot.
    for (size_t i = 0; i < parts.size(); ++i) subtitle += (i ? "  ·  " : "") + parts[i];
    return subtitle;
}

} // namespace ormivale
