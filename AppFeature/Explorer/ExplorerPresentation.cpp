/*
 * Answers what the explorer window can present and what is known about the space the locked
 * selection would give back. The presentation queries read destination, which holds one feature at
 * a time. For measuring, spaceBackSubject names what to measure, isTooLargeToMeasure tells when
 * that isn't possible, and spaceBackOf hands out a result that still fits.
 */
#include "AppFeature/Explorer/ExplorerState.hpp"

namespace ormivale {

bool Explorer::State::canSharePortrait() const { return root && !isScanning(); }

bool Explorer::State::isShowingPortrait() const { return destination && destination->portrait(); }

bool Explorer::State::isShowingUnreadableFolders() const {
    return destination && destination->isUnreadableFolders();
}

void Explorer::State::closeScanPopovers() {
    // A portrait stays open, as it is neither of these two.
    if (destination && (destination->hiddenSpace() || destination->isUnreadableFolders())) destination = std::nullopt;
}

void Explorer::State::openFullDiskAccessGuide() {
    closeScanPopovers();
    std::optional<PendingScan> pendingScan;
    // The folder on show goes along with the guide as a pending scan; without a root there is none
    // to pass on.
    if (root) pendingScan = PendingScan{root->url(), true};
    fullDiskAccessGuide =
        ormivale::FullDiskAccessGuide::State(std::move(pendingScan), false, folderAwaitingFullDiskAccess);
}

std::optional<SpaceBackSubject> Explorer::State::spaceBackSubject() const {
    if (!isSelectionLocked || scanningFolder || isRefreshing) return std::nullopt;
    const auto node = selectedNode();
    // Nodes above the limit give no subject; isTooLargeToMeasure reports them instead.
    if (!node || node->itemCount() > spaceBackItemLimit) return std::nullopt;
    return SpaceBackSubject{node->url(), node->size(), node->itemCount()};
}

bool Explorer::State::isTooLargeToMeasure(const FileNode& node) const {
    if (!isSelectionLocked || scanningFolder || isRefreshing) return false;
    const auto selected = selectedNode();
    const URL url = node.url();
    if (!selected || selected->url() != url) return false;
    if (node.itemCount() > spaceBackItemLimit) return true;
    // A node within the limit still counts as too large if spaceBackTooLarge names its URL.
    return spaceBackTooLarge && spaceBackTooLarge->url == url;
}

std::optional<SpaceBack> Explorer::State::spaceBackOf(const FileNode& node) const {
    if (!isSelectionLocked || !spaceBack) return std::nullopt;
    // The size is compared too, so a result for the same folder at another size isn't returned.
    if (spaceBack->subject.url != node.url() || spaceBack->subject.size != node.size()) return std::nullopt;
    return spaceBack->spaceBack;
}

} // namespace ormivale
