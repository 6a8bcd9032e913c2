/*
 * Turns the explorer state into plain values for the welcome screen, with no widgets involved.
 * welcomeModel() gathers the screen's texts and offers and calls diskButtonModel() for each
 * volume, which builds on the capacity helpers; those give an empty result when the volume lacks
 * the figures they need. Two layout helpers serve the choice between the full and the compact
 * layout: one lists the facts to watch, the other compares heights.
 */
#include "AppFeature/Window/WelcomeModel.hpp"

#include "AppFeature/Map/PathBarModel.hpp"
#include "AppFeature/Text/DisplayText.hpp"
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

#include <algorithm>

namespace ormivale {
namespace {

std::string capacityText(int64_t bytes, const TextLocale& locale) { return FileSizeFormatStyle{false, locale.locale}.format(bytes); }

} // namespace

std::optional<std::string> availableSpace(const Volume& volume, const TextLocale& locale) {
    if (!volume.availableCapacity) return std::nullopt;
    return capacityText(*volume.availableCapacity, locale) + " available";
}

// With 500 in total and 125 available, 375 / 500 gives 0.75. More available than the total, say
// 120 of 100, counts as 0 used, and a total of 0 is turned away before the division.
std::optional<double> usedFraction(const Volume& volume) {
    if (!volume.totalCapacity || !volume.availableCapacity || *volume.totalCapacity <= 0) return std::nullopt;
    const int64_t used = std::max<int64_t>(0, *volume.totalCapacity - *volume.availableCapacity);
    return double(used) / double(*volume.totalCapacity);
}

// The empty string means that neither capacity is known; diskButtonModel() tests for it to leave
// the second sentence out of the help.
std::string availableSpaceSummary(const Volume& volume, const TextLocale& locale) {
    if (volume.totalCapacity && volume.availableCapacity)
        return capacityText(*volume.availableCapacity, locale) + " of " + capacityText(*volume.totalCapacity, locale) +
               " available";
    if (volume.availableCapacity) return capacityText(*volume.availableCapacity, locale) + " available";
    if (volume.totalCapacity) return capacityText(*volume.totalCapacity, locale);
    return {};
}

DiskButtonModel diskButtonModel(const Volume& volume, bool isProminent, const TextLocale& locale) {
    DiskButtonModel model;
    model.url = volume.url;
    model.iconName = volumeIconName(volume);
    model.name = displayText(volume.name);
    model.usedFraction = usedFraction(volume);
    // Strictly above: exactly 0.9 is not almost full, nor is a disk whose used fraction is
    // unknown.
    const bool almostFull = model.usedFraction && *model.usedFraction > 0.9;
    if (auto available = availableSpace(volume, locale))
        model.availableSpace = QString::fromStdString(*available + (almostFull ? ", almost full" : ""));
    model.isProminent = isProminent;
    // Prominence wins over the warning, so an almost full prominent disk says so only in its text.
    model.barTint = isProminent ? DiskButtonModel::BarTint::prominent
                    : almostFull ? DiskButtonModel::BarTint::warning
                                 : DiskButtonModel::BarTint::secondary;
    const std::string summary = availableSpaceSummary(volume, locale);
    model.help = displayText(summary.empty() ? "Scan all of " + volume.name
                                             : "Scan all of " + volume.name + ". " + summary + ".");
    return model;
}

double capacityFillWidth(double fraction, double trackWidth, double trackHeight) {
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    // On a track 96 wide and 6 high, a fraction of 0.01 would give 0.96 but becomes 6, while 0.5
    // gives 48.
    return std::max(trackWidth * clamped, trackHeight);
}

std::vector<int> welcomeLayoutInputs(const Explorer::State& state) {
    // Recent folders count up to 3, the limit of the loop in welcomeModel(), so a fourth one
    // changes nothing here. The two limits must change together.
    return {int(state.volumes.size()), int(std::min<size_t>(state.recentFolders.size(), 3)),
            state.hasFullDiskAccess ? 1 : 0};
}

bool isWelcomeCompact(std::optional<double> fullHeight, double offeredHeight) {
    // A height not yet measured gives false, so the full layout comes first; equal heights still
    // fit.
    return fullHeight && *fullHeight > offeredHeight;
}

WelcomeModel welcomeModel(const Explorer::State& state, bool isCompact, const TextLocale& locale) {
    WelcomeModel model;
    model.isCompact = isCompact;
    model.heading = QStringLiteral("See what’s taking up space");
    const QString choose = state.volumes.empty() ? QStringLiteral("Choose a folder") : QStringLiteral("Choose a disk or a folder");
    model.description = isCompact ? choose + QStringLiteral(", or drop a folder here.")
                                  : QStringLiteral("Ormivale draws a folder as a map: each rectangle is a file, sized "
                                                   "by the space it takes.\n") +
                                        choose + QStringLiteral(", or drop a folder here.");
    const auto startup = std::find_if(state.volumes.begin(), state.volumes.end(),
                                      [](const Volume& volume) { return volume.isStartupDisk; });
    // The end() test must come first: without a start-up disk there is no startup->url to compare.
    for (const Volume& volume : state.volumes)
        model.disks.push_back(diskButtonModel(volume, startup != state.volumes.end() && volume.url == startup->url, locale));
    // Set exactly when no start-up disk was found, so it never competes with a prominent disk.
    model.isScanFolderProminent = startup == state.volumes.end();
    for (const SuggestedFolder& folder : state.suggestedFolders)
        model.suggested.push_back({displayText(folder.title), QString::fromStdString(folder.systemImage),
                                   QStringLiteral("Scan ") + displayText(folder.url.path()), folder.url});
    for (size_t index = 0; index < state.recentFolders.size() && index < 3; ++index) {
        const RecentFolder& folder = state.recentFolders[index];
        model.recent.push_back({displayText(folder.title), QStringLiteral("folder"),
                                QStringLiteral("Scan ") + displayText(folder.url.path()), folder.url});
    }
    model.offersFullDiskAccess = !state.hasFullDiskAccess;
    model.fullDiskAccessText =
        QStringLiteral("The system keeps some folders private until you give Ormivale Full\u00A0Disk\u00A0Access.");
    return model;
}

} // namespace ormivale
