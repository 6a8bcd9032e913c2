/*
 * Builds the client that measures one item: it picks the locations to skip and the way to tell
 * shared blocks, runs measureSpace, then turns the tally into a SpaceBack with the volume's
 * snapshots. An error, an empty result and a measured one stay distinct all the way to the caller.
 */
#include "OrmivaleCore/DiskSpace/SpaceBackClient.hpp"

#include "OrmivaleCore/DiskSpace/HiddenSpaceClient.hpp"
#include "OrmivaleCore/DiskSpace/SpaceWalk.hpp"
#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"
#include "OrmivaleCore/Home/HomeFolder.hpp"
#include "OrmivaleCore/Scanning/ProtectedLocations.hpp"
#include "OrmivaleCore/Volumes/MountTable.hpp"

#include <cerrno>

namespace ormivale {

SpaceBackClient SpaceBackClient::live(AppEdition edition) {
    const bool isSandboxed = edition.isSandboxed;
    // Captures only the flag. Access, home folder and mount are looked up on each call, so a
    // change between two measurements is seen.
    return SpaceBackClient{[isSandboxed](const URL& item, const Progress& progress,
                                         std::stop_token stop) -> Expected<std::optional<SpaceBack>, SpaceBackError> {
        const std::string path = item.standardized().path();
        const ProtectedLocations skipping = FullDiskAccessProbe::liveStatus() == FullDiskAccess::granted
                                                ? ProtectedLocations::none()
                                                : ProtectedLocations::forHome(HomeFolder::current().url());
        SpaceWalkOptions options;
        // Without a known mount, `sharing` keeps the default of SpaceWalkOptions.
        options.itemLimit = itemLimit;
        // The walk never leaves the item's mount, so one file system decides for all of it.
        if (const auto mount = MountTable::mountHolding(path)) options.sharing = blockSharingOf(mount->fileSystemType);
        auto tally = measureSpace(path, skipping, options, progress, stop);
        if (!tally) return Unexpected(tally.error());
        // Success without a tally is passed on as an empty optional, not as an error.
        if (!tally.value()) return std::optional<SpaceBack>();
        // Asked only after a successful walk. None tells spaceBack that the snapshots are unknown,
        // which differs from an empty list.
        const auto snapshots =
            isSandboxed ? std::nullopt : HiddenSpaceClient::snapshotsOfVolume(path);
        return std::optional<SpaceBack>(tally.value()->spaceBack(snapshots));
    }};
}

SpaceBackClient SpaceBackClient::unimplemented() {
    return SpaceBackClient{
        [](const URL&, const Progress&, std::stop_token) -> Expected<std::optional<SpaceBack>, SpaceBackError> {
            reportUnimplemented("SpaceBackClient", "measure");
            // ENOSYS gives callers an ordinary unreadable-item error to handle after the report.
            return Unexpected(SpaceBackError::unreadable(POSIXError{ENOSYS}));
        }};
}

} // namespace ormivale
