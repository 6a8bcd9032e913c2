#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/ServiceError.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Scanning/ProtectedLocations.hpp"

#include <functional>
#include <string_view>

namespace ormivale {

// What the explorer asks about privacy-protected places and access to them. Linux has no such
// permission: the live value answers that access is granted, so no offer or guide appears; the
// rules are still those a system with the permission needs, and tests drive them.
struct PrivacySettings {
    std::function<Expected<Done, ServiceError>()> openFullDiskAccess;
    std::function<bool(const URL& folder)> wouldMissProtectedFolders;
    std::function<bool()> canGrantFullDiskAccess;
    std::function<bool()> hasFullDiskAccess;
    std::function<void()> reopen;

    // The text shown when the system's privacy settings cannot be opened.
    static constexpr std::string_view openFailedDescription =
        "Ormivale couldn\u2019t open System Settings. Open it yourself, then choose Privacy & Security > Full Disk "
        "Access.";
    static ServiceError openFailed() { return {std::string(openFailedDescription), 0}; }

    // The rules over a home folder and an access probe (asked anew on every call); opening the
    // settings fails and reopening does nothing.
    static PrivacySettings deciding(bool isSandboxed, URL home, std::function<FullDiskAccess(const URL& home)> status);
    static PrivacySettings liveValue();
    static PrivacySettings previewValue() { return liveValue(); }
    // Every member reports that a test did not set it; then opening fails, the folder is not
    // missed, access can be granted but is not held, and reopening returns.
    static PrivacySettings unimplemented();
    // Answers without a report: nothing missed, access can be granted, access not held; opening
    // and reopening stay unimplemented.
    static PrivacySettings testValue();
};

} // namespace ormivale
