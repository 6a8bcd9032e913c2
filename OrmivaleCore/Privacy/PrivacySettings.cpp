#include "OrmivaleCore/Privacy/PrivacySettings.hpp"

#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"
#include "OrmivaleCore/Home/HomeFolder.hpp"
#include "OrmivaleCore/Settings/AppEdition.hpp"

namespace ormivale {

PrivacySettings PrivacySettings::deciding(bool isSandboxed, URL home,
                                          std::function<FullDiskAccess(const URL& home)> status) {
    PrivacySettings settings;
    settings.openFullDiskAccess = []() -> Expected<Done, ServiceError> { return Unexpected{openFailed()}; };
    settings.wouldMissProtectedFolders = [isSandboxed, home, status](const URL& folder) {
        if (isSandboxed) return false;
        const ProtectedLocations locations = ProtectedLocations::forHome(home);
        const auto resolved = resolvingSymlinks(folder.path());
        const URL target = resolved ? URL::fileURL(*resolved, folder.hasDirectoryPath()) : folder;
        // The probe touches the disk: ask only when the folder concerns a protected place.
        if (!locations.overlaps(target)) return false;
        return status(home) == FullDiskAccess::denied;
    };
    settings.canGrantFullDiskAccess = [isSandboxed] { return !isSandboxed; };
    settings.hasFullDiskAccess = [isSandboxed, home, status] {
        if (isSandboxed) return false;
        return status(home) != FullDiskAccess::denied;
    };
    settings.reopen = [] {};
    return settings;
}

PrivacySettings PrivacySettings::liveValue() {
    // Linux has no such permission: what the process cannot read it is simply refused. Inside a
    // Flatpak or Snap sandbox nothing can be granted either, so the explorer never offers it and
    // speaks of unreadable folders as it does everywhere else.
    PrivacySettings settings = deciding(AppEdition::live().isSandboxed, HomeFolder::current().url(),
                                        [](const URL&) { return FullDiskAccessProbe::liveStatus(); });
    settings.hasFullDiskAccess = [] { return true; };
    return settings;
}

PrivacySettings PrivacySettings::unimplemented() {
    return PrivacySettings{
        []() -> Expected<Done, ServiceError> {
            reportUnimplemented("PrivacySettings", "openFullDiskAccess");
            return Unexpected{ServiceError::unimplemented("PrivacySettings", "openFullDiskAccess")};
        },
        [](const URL&) {
            reportUnimplemented("PrivacySettings", "wouldMissProtectedFolders");
            return false;
        },
        [] {
            reportUnimplemented("PrivacySettings", "canGrantFullDiskAccess");
            return true;
        },
        [] {
            reportUnimplemented("PrivacySettings", "hasFullDiskAccess");
            return false;
        },
        [] { reportUnimplemented("PrivacySettings", "reopen"); },
    };
}

PrivacySettings PrivacySettings::testValue() {
    PrivacySettings settings = unimplemented();
    settings.wouldMissProtectedFolders = [](const URL&) { return false; };
    settings.canGrantFullDiskAccess = [] { return true; };
    settings.hasFullDiskAccess = [] { return false; };
    return settings;
}

} // namespace ormivale
